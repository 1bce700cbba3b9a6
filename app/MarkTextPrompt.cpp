/*
 * Hides the stored default watermark text behind a placeholder outside a Chinese interface, and
 * keeps that default when the field stays empty.
 */
#include "MarkTextPrompt.h"

#include <QCoreApplication>

#include "InterfaceLanguage.h"
#include "SetMgr.h"

namespace markTextPrompt {
namespace {

bool promptReplaced(const QString& stored) {
  // A stored text equal to the default-constructed settings' text counts as the prompt.
  return CurrentInterfaceLanguage() != InterfaceLanguage::Chinese && stored == SettingsData().strMarkText;
}

}  // namespace

QString Shown(const QString& stored) { return promptReplaced(stored) ? QString() : stored; }

QString ToStore(const QString& shown, const QString& stored) {
  // Typed text always replaces the stored text; an empty field keeps it only when it is the hidden
  // default.
  return shown.isEmpty() && promptReplaced(stored) ? stored : shown;
}

QString Placeholder() {
  return CurrentInterfaceLanguage() == InterfaceLanguage::Chinese
             ? QString()
             : QCoreApplication::translate("MarkTextPrompt", "请在此处输入水印文字");
}

}  // namespace markTextPrompt
