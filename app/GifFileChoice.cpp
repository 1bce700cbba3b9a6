#include "GifFileChoice.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "GenerateRules.h"
#include "UserDialogs.h"

QString ChooseGifFile(QWidget* parent, UserDialogs& dialogs) {
  const QString title = QCoreApplication::translate("GifFileChoice", "保存动态展示图片");
  for (;;) {
    const QString chosen = dialogs.SaveFile(parent, title, GenerateText::GifFilter());
    if (chosen.isEmpty()) return {};
    const QString gif = WithGifExtension(chosen);
    // QFileInfo::exists is false for a dangling link, which names no file to lose.
    if (gif == chosen || !QFileInfo::exists(gif) || dialogs.ConfirmReplace(parent, title, gif)) return gif;
  }
}
