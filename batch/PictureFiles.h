// Which files are pictures, and the one folder scan of the program: the window's "添加文件夹..."
// and gallivo-batch list the same pictures in the same order.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// "*.bmp;*.gif;...;*.pkv;": the 43 supported extensions in their fixed order (a ";" after
// every entry).
const QString& SupportedPattern();
// The caption of the "添加图片..." dialog's filter, followed by the patterns in the form the
// platform's file dialog reads ("(*.bmp *.gif *.jpg *.jpeg *.png *.webp *.heic *.heif *.hif
// *.avif *.tif ... *.pkv)").
QString PictureFileFilter();
// Every extension IsSupportedPicture takes, lower-case without the dot: the 43, then webp,
// heic, heif, hif and avif (the desktop entry's picture types are derived from these).
QStringList SupportedExtensions();
// True when the lower-cased extension of the file name (the part after its last ".") is one of
// the supported ones, or webp, heic, heif, hif or avif. A name without an extension never
// matches.
bool IsSupportedPicture(const QString& path);
// True when the extension is exactly ".pkv" (case-sensitive: the path is already lower-cased).
bool IsPkvPath(const QString& path);

// A file found by a route (dialog, drop, scan): the lower-cased path and the path on disk.
struct FoundPicture {
  QString path;
  QString filePath;
  QString subFolder;  // below the scanned folder, as on disk ("" at its top)
};

// The folder of `filePath` below `root` ("a/b"), as found by a scan of root; "" at its top.
QString SubFolderOf(const QString& root, const QString& filePath);

// Told the path on disk of each picture found; returns false to stop the scan.
using PictureFound = std::function<bool(const QString& filePath)>;

// Scans a folder breadth-first. Within a folder, names are sorted case-insensitively (ties
// case-sensitively, so the order is total). Names beginning with "." are skipped, files and
// folders alike; a folder is never taken for a picture whatever its name, nor a pipe, socket
// or device. Sub-folders only
// when asked; links to folders are followed, each real folder read once, so a link loop ends.
// Stops between entries once `cancel` is set or the callback returns false. Returns true when
// the scan ran to its end.
bool ScanFolder(const QString& folder, bool subFolders, const PictureFound& found,
                const std::atomic<bool>* cancel = nullptr);
// The pictures under a folder by the same rule, as found on disk (not lower-cased).
QStringList ScanFolder(const QString& folder, bool subFolders);
