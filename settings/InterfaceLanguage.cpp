/*
 * Chooses Chinese or English from environment variables and installs the matching Qt translators.
 * A fixed table ties each language tag to the program's translation resource and to Qt's base
 * translation file. InstallTranslators first removes the translators it installed before. It then
 * records the decided language in a file-level variable that CurrentInterfaceLanguage reports, and
 * loads Qt's file and, for English only, the program's file.
 */
#include "InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>
#include <memory>
#include <vector>

namespace {

struct LanguageRow {
  const char* tag;  // what the environment's value starts with
  InterfaceLanguage language;
  const char* programFile;  // the program's translation (resource); null: the source texts
  const char* qtFile;       // Qt's own, in Qt's translations folder
};
const LanguageRow kLanguages[] = {
    {"zh", InterfaceLanguage::Chinese, nullptr, "qtbase_zh_CN"},
    {"en", InterfaceLanguage::English, ":/i18n/gallivo_en", "qtbase_en"},
};
const LanguageRow& rowOf(InterfaceLanguage language) {
  for (const LanguageRow& row : kLanguages)
    if (row.language == language) return row;
  // Both enum values are in the table; the fallback only keeps the returned reference valid.
  return kLanguages[0];
}

// "en_US.UTF-8", "en@latin", "en" -> "en"; "C.UTF-8" -> "c".
QString languagePart(const QString& value) {
  qsizetype end = 0;
  // Stops at the first separator, so "zh-CN" and "zh_TW.UTF-8" both give "zh".
  while (end < value.size() && value[end] != u'_' && value[end] != u'.' && value[end] != u'@' &&
         value[end] != u'-')
    ++end;
  return value.left(end).toLower();
}

InterfaceLanguage languageOf(const QString& value) {
  const QString part = languagePart(value);
  for (const LanguageRow& row : kLanguages)
    if (part == QLatin1String(row.tag)) return row.language;
  // Any tag without a row, such as "fr" or "c", gives Chinese.
  return InterfaceLanguage::Chinese;
}

InterfaceLanguage current = InterfaceLanguage::Chinese;
// Removed from the application when replaced; outlive it otherwise (harmless at exit).
std::vector<std::unique_ptr<QTranslator>> installed;

}  // namespace

InterfaceLanguage DecideInterfaceLanguage(const EnvironmentLookup& environment) {
  // Trimmed and lowercased, so " EN " forces English; any other value falls through to the locale
  // variables.
  const QString forced = environment("GALLIVO_LANG").trimmed().toLower();
  for (const LanguageRow& row : kLanguages)
    if (forced == QLatin1String(row.tag)) return row.language;
  constexpr std::array kVariables = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : kVariables) {
    QString value = environment(name);
    // Only LANGUAGE's first entry counts: "en:zh" gives English, while ":en" yields an empty entry
    // and moves on to LC_ALL.
    if (name == kVariables[0]) value = value.section(u':', 0, 0);
    // The first non-empty variable decides, even when it names a language without a translation.
    if (!value.isEmpty()) return languageOf(value);
  }
  return InterfaceLanguage::Chinese;
}

InterfaceLanguage DecideInterfaceLanguage() {
  return DecideInterfaceLanguage([](const char* name) { return qEnvironmentVariable(name); });
}

InterfaceLanguage InstallTranslators(QCoreApplication&) {
  for (const std::unique_ptr<QTranslator>& t : installed) QCoreApplication::removeTranslator(t.get());
  installed.clear();
  current = DecideInterfaceLanguage();
  const LanguageRow& row = rowOf(current);
  auto load = [&](const QString& file, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    // A translator is kept only when both load and install succeed; otherwise the unique_ptr
    // deletes it as the lambda returns.
    if (translator->load(file, folder) && QCoreApplication::installTranslator(translator.get()))
      installed.push_back(std::move(translator));
  };
  load(QLatin1String(row.qtFile), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  // An empty folder makes load take the ":/" resource path as given.
  if (row.programFile) load(QLatin1String(row.programFile), QString());
  return current;
}

InterfaceLanguage CurrentInterfaceLanguage() { return current; }

QString LanguageTag(InterfaceLanguage language) { return QLatin1String(rowOf(language).tag); }
