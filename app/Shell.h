// Handing files, folders and web pages to the desktop.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Opens a file, a folder or a web address with the desktop's default application.
bool OpenWithShell(const QString& pathOrAddress);

// Every hand-over to the desktop goes through here: QDesktopServices::openUrl, or the opener a
// test put in its place.
bool OpenUrlWithDesktop(const QUrl& url);

// While alive, the desktop is not asked: urls go to `opener` (tests check them without
// starting a browser or a viewer). Not nested across threads: the user interface thread only.
class ScopedDesktopOpener {
 public:
  using Opener = std::function<bool(const QUrl&)>;
  explicit ScopedDesktopOpener(Opener opener);
  ~ScopedDesktopOpener();
  ScopedDesktopOpener(const ScopedDesktopOpener&) = delete;
  ScopedDesktopOpener& operator=(const ScopedDesktopOpener&) = delete;

 private:
  Opener previous_;
};
