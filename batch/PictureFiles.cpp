#include "PictureFiles.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr const char* kExtensions[] = {"bmp",  "gif", "jpg", "jpeg", "png", "tif", "tiff", "tga", "pcx",
                                       "wbmp", "wmf", "emf", "j2k",  "jp2", "jbg", "j2c",  "jpc", "pgx",
                                       "pnm",  "pgm", "ppm", "ras",  "mng", "jng", "ska",  "nef", "crw",
                                       "cr2",  "mrw", "raf", "erf",  "3fr", "dcr", "raw",  "dng", "pef",
                                       "x3f",  "arw", "sr2", "mef",  "orf", "pdd", "pkv"};
static_assert(std::size(kExtensions) == 43);
// Formats read since: phones save HEIC, suppliers' pages serve WebP and AVIF. The file dialog
// shows them after png; they obey the same rule as the 43.
constexpr const char* kLaterExtensions[] = {"webp", "heic", "heif", "hif", "avif"};

// The extension of the last path component, or an empty string when it has none.
QStringView extensionOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot < slash) return {};
  return QStringView(path).mid(dot + 1);
}

QString withSlash(QString folder) {
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

struct Entry {
  QString name;
  bool isFolder = false;  // also a link to a folder
};

// Case-insensitive, then case-sensitive: "A.png" < "a.png" < "b.jpg", whatever the locale.
bool namedBefore(const Entry& a, const Entry& b) {
  const int folded = QString::compare(a.name, b.name, Qt::CaseInsensitive);
  if (folded != 0) return folded < 0;
  return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
}

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

}  // namespace

const QString& SupportedPattern() {
  static const QString pattern = [] {
    QString text;
    for (const char* ext : kExtensions) text += QStringLiteral("*.") + QLatin1String(ext) + QLatin1Char(';');
    return text;
  }();
  return pattern;
}

QString PictureFileFilter() {
  QStringList patterns;
  for (const char* ext : kExtensions) {
    patterns << QStringLiteral("*.") + QLatin1String(ext);
    // The later formats sit with the other everyday ones; the list keeps its first and last.
    if (QLatin1String(ext) == QLatin1String("png"))
      for (const char* later : kLaterExtensions) patterns << QStringLiteral("*.") + QLatin1String(later);
  }
  return QCoreApplication::translate("PictureFiles",
                                     "支持的图片格式(*.png;*.gif;*.bmp;*.tiff;*.wmf;*.jpg;*.jpeg;*.pkv) (") +
         patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QStringList SupportedExtensions() {
  QStringList all;
  for (const char* ext : kExtensions) all << QLatin1String(ext);
  for (const char* ext : kLaterExtensions) all << QLatin1String(ext);
  return all;
}

bool IsSupportedPicture(const QString& path) {
  const QString ext = extensionOf(path).toString().toLower();
  if (ext.isEmpty()) return false;
  if (std::any_of(std::begin(kLaterExtensions), std::end(kLaterExtensions),
                  [&](const char* later) { return ext == QLatin1String(later); }))
    return true;
  return SupportedPattern().contains(QLatin1Char('.') + ext + QLatin1Char(';'));
}

bool IsPkvPath(const QString& path) { return extensionOf(path) == QLatin1String("pkv"); }

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// The folder a path leads to, links followed; nothing when it cannot be read.
std::optional<FolderId> folderId(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

}  // namespace

bool ScanFolder(const QString& folder, bool subFolders, const PictureFound& found,
                const std::atomic<bool>* cancel) {
  // Folders are remembered by device and inode, so a link back up the tree, or a bind mount
  // of a folder inside itself, is read once.
  std::set<FolderId> seen;
  if (const auto root = folderId(folder)) seen.insert(*root);
  std::deque<QString> folders{withSlash(folder)};
  while (!folders.empty()) {
    const QString current = folders.front();
    folders.pop_front();
    std::vector<Entry> entries;
    QDirIterator it(current, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
      if (cancelled(cancel)) return false;
      const QFileInfo info = it.nextFileInfo();
      QString name = info.fileName();
      if (name.startsWith(QLatin1Char('.'))) continue;
      const bool isFolder = info.isDir();
      // Only regular files (and links to them) are pictures: opening a pipe would hang. A
      // dangling link stays, to fail by name like any missing file.
      if (!isFolder && info.exists() && !info.isFile()) continue;
      entries.push_back({std::move(name), isFolder});
    }
    std::sort(entries.begin(), entries.end(), namedBefore);
    for (const Entry& entry : entries) {
      if (cancelled(cancel)) return false;
      const QString full = current + entry.name;
      if (entry.isFolder) {
        if (!subFolders) continue;
        const auto id = folderId(full);
        if (!id || !seen.insert(*id).second) continue;
        folders.push_back(full + QLatin1Char('/'));
      } else if (IsSupportedPicture(entry.name) && !found(full)) {
        return false;
      }
    }
  }
  return true;
}

QStringList ScanFolder(const QString& folder, bool subFolders) {
  QStringList pictures;
  ScanFolder(folder, subFolders, [&](const QString& file) {
    pictures << file;
    return true;
  });
  return pictures;
}

QString SubFolderOf(const QString& root, const QString& filePath) {
  const QString relative = QDir(root).relativeFilePath(QFileInfo(filePath).path());
  // Only a folder the scan went down into: never above the root.
  if (relative == QLatin1String(".") || relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
    return {};
  return relative;
}
