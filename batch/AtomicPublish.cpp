#include "AtomicPublish.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Far more names than any folder holds: the search for a free name always ends.
constexpr int kMaxSuffix = 10'000'000;
constexpr char kPrefix[] = ".gallivo-";
constexpr char kSuffix[] = ".part";

QString withSlash(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QByteArray fileName(const QString& path) { return QFile::encodeName(path); }

QString reason(const QString& path, int error) {
  return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// The file system cannot do this way at all (as opposed to: the name is taken, the disk is full).
bool unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EPERM || error == EXDEV || error == ENOTSUP;
}

int renameNoReplace(const QByteArray& from, const QByteArray& to) {
  return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int linkThenUnlink(const QByteArray& from, const QByteArray& to) {
  if (::link(from.constData(), to.constData()) != 0) return errno;
  // The name is published; a temporary left here by a kill is only a second link.
  ::unlink(from.constData());
  return 0;
}

// Holds the name with an empty file, then renames over that file, which is ours.
int reserveThenRename(const QByteArray& from, const QByteArray& to) {
  const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  if (::rename(from.constData(), to.constData()) == 0) return 0;
  const int error = errno;
  ::unlink(to.constData());
  return error;
}

// The pid in ".gallivo-<pid>-<n>.part"; -1 for other names.
qint64 pidOfTemporary(const char* name) {
  const size_t length = std::strlen(name);
  const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
  if (length <= prefix + suffix || std::strncmp(name, kPrefix, prefix) != 0 ||
      std::strcmp(name + length - suffix, kSuffix) != 0)
    return -1;
  qint64 pid = 0;
  size_t at = prefix;
  for (; at < length && name[at] >= '0' && name[at] <= '9'; ++at) {
    pid = pid * 10 + (name[at] - '0');
    if (pid > INT32_MAX) return -1;
  }
  if (at == prefix || name[at] != '-' || pid <= 0) return -1;
  for (++at; at < length - suffix; ++at)
    if (name[at] < '0' || name[at] > '9') return -1;
  return pid;
}

bool processGone(qint64 pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

int PublishNoReplace(const QString& from, const QString& to, PublishWay first) {
  const QByteArray source = fileName(from), target = fileName(to);
  using Way = int (*)(const QByteArray&, const QByteArray&);
  constexpr Way kWays[] = {renameNoReplace, linkThenUnlink, reserveThenRename};
  int error = ENOSYS;
  for (size_t way = size_t(first); way < std::size(kWays); ++way) {
    error = kWays[way](source, target);
    if (!unsupported(error)) return error;
  }
  return error;
}

QString PublishNewFile(const QString& temporary, const QString& folder, const QString& base,
                       const QString& extension, QString* error) {
  const QString dir = withSlash(folder);
  auto fail = [&](const QString& why) {
    ::unlink(fileName(temporary).constData());
    if (error) *error = why;
    return QString();
  };
  QString candidate = dir + base + extension;
  for (int n = 1; n <= kMaxSuffix; ++n) {
    const int e = PublishNoReplace(temporary, candidate);
    if (e == 0) return candidate;
    if (e != EEXIST) return fail(reason(candidate, e));
    candidate = QStringLiteral("%1%2[%3]%4").arg(dir, base).arg(n).arg(extension);
  }
  return fail(QStringLiteral("no free name for %1%2%3").arg(dir, base, extension));
}

HiddenTemporary::HiddenTemporary(const QString& folder) : folder_(withSlash(folder)) {
  static std::atomic<quint64> counter{0};
  const QString stem = folder_ + QLatin1String(kPrefix) + QString::number(::getpid()) + QLatin1Char('-');
  // The counter makes the name unique within this process, the pid across processes; a
  // clash can only be a leftover of an earlier process with the same pid.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = stem + QString::number(counter.fetch_add(1)) + QLatin1String(kSuffix);
    // 0666: the kernel applies the umask, as for any new file.
    fd_ = ::open(fileName(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST) break;
  }
  error_ = QString::fromLocal8Bit(std::strerror(errno));
  path_.clear();
}

HiddenTemporary::~HiddenTemporary() {
  Close();
  if (!path_.isEmpty()) ::unlink(fileName(path_).constData());
}

bool HiddenTemporary::Close() {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0 && errno != EINTR) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  return true;
}

bool HiddenTemporary::Write(QByteArrayView bytes) {
  if (fd_ < 0) return false;
  const char* data = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
      return false;
    }
    data += n;
    left -= n;
  }
  // On disk before the name appears: after a power cut a published name holds the whole file.
  if (::fdatasync(fd_) != 0 && errno != EINVAL) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  return true;
}

QString HiddenTemporary::Publish(const QString& base, const QString& extension) {
  if (path_.isEmpty() || !Close()) return {};
  const QString published = PublishNewFile(path_, folder_, base, extension, &error_);
  path_.clear();  // published or removed
  return published;
}

QString WriteNewFile(const QString& folder, const QString& base, const QString& extension,
                     QByteArrayView bytes, QString* error) {
  HiddenTemporary file(folder);
  if (!file.IsOpen() || !file.Write(bytes)) {
    // Named by the file the seller expects, not by the hidden temporary.
    if (error) *error = QStringLiteral("%1: %2").arg(withSlash(folder) + base + extension, file.Error());
    return {};
  }
  const QString published = file.Publish(base, extension);
  if (published.isEmpty() && error) *error = file.Error();
  return published;
}

bool IsOurTemporaryName(const QString& name, qint64* pid) {
  const qint64 found = pidOfTemporary(fileName(name).constData());
  if (pid) *pid = found;
  return found > 0;
}

int RemoveDeadTemporaries(const QString& folder) {
  const QByteArray dirName = fileName(folder);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(dirName.constData()), ::closedir);
  if (!dir) return 0;
  const int dirFd = ::dirfd(dir.get());
  const qint64 self = ::getpid();
  int removed = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const qint64 pid = pidOfTemporary(entry->d_name);
    if (pid <= 0 || pid == self || !processGone(pid)) continue;
    if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
  }
  return removed;
}
