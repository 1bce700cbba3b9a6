#include "EditorLauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "ProgramPaths.h"
#include "Shell.h"
#include "UserDialogs.h"

bool LaunchEditor(const QString& picturePath) {
  const QString folder = EditorFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  const QString editor = folder + QStringLiteral("zelvo");
  if (!QFileInfo(editor).isExecutable()) return false;
  return QProcess::startDetached(editor, {picturePath}, folder);
}

bool EditPictureFile(QWidget* parent, const QString& picturePath) {
  // The list may hold a picture deleted or replaced by a folder since it was added; a pipe
  // would block the viewer that opens it.
  const QFileInfo file(picturePath);
  if (!file.isFile()) {
    UserDialogs::Current().Inform(parent, QCoreApplication::translate("EditorLauncher", "图片文件不存在，无法编辑：\n%1").arg(picturePath));
    return false;
  }
  if (LaunchEditor(picturePath)) return true;
  if (OpenUrlWithDesktop(QUrl::fromLocalFile(file.absoluteFilePath()))) return true;
  UserDialogs::Current().Inform(parent,
                                QCoreApplication::translate("EditorLauncher", "没有找到可以打开这张图片的程序：\n%1").arg(picturePath));
  return false;
}
