/*
 * Hands files, folders and web addresses to the desktop's default application, or to an opener
 * that a ScopedDesktopOpener installs for as long as it lives, which lets a caller see the URLs
 * without opening anything.
 */
#include "Shell.h"

#include <QDesktopServices>

namespace {
ScopedDesktopOpener::Opener& CurrentOpener() {
  static ScopedDesktopOpener::Opener opener;
  return opener;
}
}  // namespace

bool OpenUrlWithDesktop(const QUrl& url) {
  if (!url.isValid()) return false;
  if (const auto& opener = CurrentOpener()) return opener(url);
  return QDesktopServices::openUrl(url);
}

ScopedDesktopOpener::ScopedDesktopOpener(Opener opener) : previous_(std::move(CurrentOpener())) {
  CurrentOpener() = std::move(opener);
}

ScopedDesktopOpener::~ScopedDesktopOpener() { CurrentOpener() = std::move(previous_); }

bool OpenWithShell(const QString& pathOrAddress) {
  if (pathOrAddress.isEmpty()) return false;
  // Addresses carry a scheme; anything else is a local path (which may hold a colon).
  const QUrl asUrl(pathOrAddress, QUrl::StrictMode);
  // A one-letter scheme is taken as a drive letter, so "C:/photos" opens as a local file, and
  // anything starting with a slash is always a path.
  const bool isAddress = asUrl.isValid() && asUrl.scheme().size() > 1 &&
                         !pathOrAddress.startsWith(QLatin1Char('/'));
  return OpenUrlWithDesktop(isAddress ? asUrl : QUrl::fromLocalFile(pathOrAddress));
}
