// The pages the program links to: its own help pages, shipped in "help/" of the program folder
// (Chinese) and "help/<language>/" (translations with the same file names).
#pragma once

#include <QString>
#include <QUrl>

namespace MakerSite {

// The folder of the pages in `language` ("en", "en_GB", ...), ending in "/"; Chinese (the
// top folder) for an empty or unknown language.
QString HelpFolder(const QString& language = {});
// A page by file name ("vd-faq.html", or with a section: "vd-faq.html#fonts") as a file://
// address, in the interface's language unless `language` says. A page missing from a translation falls back to
// the Chinese one, so a link never leads nowhere while the Chinese pages are there.
QUrl LocalPage(const QString& name, const QString& language = {});

// The project page (the "泽沃官网" link and the about box).
inline QUrl Home(const QString& language = {}) { return LocalPage(QStringLiteral("index.html"), language); }
// Opened when the updater reports a newer version.
inline QUrl UpdatePage(const QString& language = {}) {
  return LocalPage(QStringLiteral("vd-update.html"), language);
}

}  // namespace MakerSite
