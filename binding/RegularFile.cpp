/*
 * Opens a path only when it proves to be a regular file, and otherwise names what stands there.
 * OpenRegularFile opens the path non-blocking, so a named pipe with no writer cannot stall the
 * open. It checks the type with fstat on that same descriptor, clears O_NONBLOCK, then hands the
 * descriptor to QFile, which closes it from then on. NotAFileKind stats the path itself and serves
 * only to word a message.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool OpenRegularFile(QFile& file, const QString& path, QString* why) {
  auto fail = [&](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  // A failure in any step closes the descriptor here, since QFile does not own it yet; clearing
  // O_NONBLOCK lets later reads on the file behave normally.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return fail(QStringLiteral("not a regular file"));
  }
  file.setFileName(path);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return fail(file.errorString());
  }
  return true;
}

QString NotAFileKind(const QString& path) {
  struct stat st {};
  // Links followed: a link to a photo is a photo; a dangling link is a missing file.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  struct Kind {
    mode_t type;
    const char* text;
  };
  static constexpr Kind kKinds[] = {{S_IFIFO, "a named pipe"},
                                    {S_IFSOCK, "a socket"},
                                    {S_IFCHR, "a device"},
                                    {S_IFBLK, "a device"},
                                    {S_IFDIR, "a folder"}};
  // S_IFMT keeps only the type bits: a directory matches S_IFDIR and gives "a folder", while a
  // type missing from the table falls through to the generic text.
  for (const Kind& k : kKinds)
    if ((st.st_mode & S_IFMT) == k.type) return QLatin1String(k.text);
  return QStringLiteral("not a regular file");
}
