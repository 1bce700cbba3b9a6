#include "GifFileChoice.h"

#include <QFileInfo>

#include "GenerateRules.h"
#include "UserDialogs.h"

QString ChooseGifFile(QWidget* parent, UserDialogs& dialogs) {
  const QString title = QStringLiteral("保存动态展示图片");
  for (;;) {
    const QString chosen = dialogs.SaveFile(parent, title, GenerateText::kGifFilter);
    if (chosen.isEmpty()) return {};
    const QString gif = WithGifExtension(chosen);
    // QFileInfo::exists is false for a dangling link, which names no file to lose.
    if (gif == chosen || !QFileInfo::exists(gif) || dialogs.ConfirmReplace(parent, title, gif)) return gif;
  }
}
