#include "ExportFolder.h"

#include <sys/stat.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace {

bool isFolder(const QByteArray& path) {
  struct stat st {};
  return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool MakeExportFolder(const QString& folder, QString* why) {
  const QByteArray path = QFile::encodeName(folder);
  if (path.isEmpty()) {
    if (why) *why = QStringLiteral("no export folder chosen");
    return false;
  }
  // Each missing level in turn, from the top; one made meanwhile by someone else is fine.
  for (qsizetype end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    const QByteArray level = path.left(end);
    if (level.endsWith('/') || isFolder(level)) continue;
    if (::mkdir(level.constData(), 0777) != 0 && !(errno == EEXIST && isFolder(level))) {
      // EEXIST on something that is not a folder reads better as what it is.
      const int error = errno == EEXIST ? ENOTDIR : errno;
      if (why) *why = QString::fromLocal8Bit(std::strerror(error));
      return false;
    }
  }
  return true;
}
