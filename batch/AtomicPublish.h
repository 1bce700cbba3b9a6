// Files that appear in the export folder only when they are complete. A file is written under
// a hidden name of this process (".gallivo-<pid>-<n>.part") and then published by a rename
// that never replaces: a killed run (or a power cut) leaves no empty or half-written picture
// behind, only hidden temporaries, which the next run into the folder removes once the process
// that made them is gone. Failures carry the system's own words ("No space left on device").
#pragma once

#include <QByteArrayView>
#include <QString>

// How a finished temporary gets its name, best first. Each later way stands in when the file
// system refuses the one before it (no renameat2 flags, no hard links: vfat, some network
// folders); the last one shows an empty file under the name for a moment.
enum class PublishWay { RenameNoReplace, LinkThenUnlink, ReserveThenRename };

// Gives `from` the name `to` unless `to` exists, trying the ways from `first` on. Returns 0,
// EEXIST when the name is taken (nothing changed), or another errno.
int PublishNoReplace(const QString& from, const QString& to, PublishWay first = PublishWay::RenameNoReplace);

// Publishes the finished file `temporary` (in `folder`) as folder + base + extension, or as the
// first free folder + base + "[n]" + extension when that is taken. Never replaces a file.
// Returns the published path; on failure an empty string with the reason in *error, and the
// temporary is removed.
QString PublishNewFile(const QString& temporary, const QString& folder, const QString& base,
                       const QString& extension, QString* error = nullptr);

// A new hidden temporary in a folder, removed again unless it was published.
class HiddenTemporary {
 public:
  explicit HiddenTemporary(const QString& folder);
  ~HiddenTemporary();
  HiddenTemporary(const HiddenTemporary&) = delete;
  HiddenTemporary& operator=(const HiddenTemporary&) = delete;

  // False (with Error()) when the folder takes no new file.
  bool IsOpen() const { return fd_ >= 0; }
  const QString& Path() const { return path_; }
  const QString& Error() const { return error_; }
  // Writes all of `bytes` and makes them durable; false with Error() otherwise.
  bool Write(QByteArrayView bytes);
  // Closes the file and publishes it as PublishNewFile does.
  QString Publish(const QString& base, const QString& extension);

 private:
  bool Close();
  QString folder_, path_, error_;
  int fd_ = -1;
};

// Writes `bytes` as a new file folder + base + extension (or its first free "[n]" name) through
// a hidden temporary. Returns the published path, or an empty string with the reason.
QString WriteNewFile(const QString& folder, const QString& base, const QString& extension,
                     QByteArrayView bytes, QString* error = nullptr);

// Removes the hidden temporaries that runs of processes no longer alive left in `folder`; those
// of live processes (another run into the same folder) stay. Returns how many were removed.
int RemoveDeadTemporaries(const QString& folder);
// True for a name made by HiddenTemporary; *pid gets the process that made it.
bool IsOurTemporaryName(const QString& fileName, qint64* pid = nullptr);
