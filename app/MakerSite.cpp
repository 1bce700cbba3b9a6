#include "MakerSite.h"

#include <QFileInfo>

#include "InterfaceLanguage.h"
#include "ProgramPaths.h"

namespace MakerSite {

namespace {
// The translated page sets shipped beside the Chinese one.
constexpr const char* kTranslations[] = {"en"};
}  // namespace

QString HelpFolder(const QString& language) {
  const QString top = ProgramFolder() + QStringLiteral("help/");
  // "en_GB" and "en-GB" use the "en" pages.
  const QString base = language.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
  for (const char* shipped : kTranslations)
    if (base == QLatin1String(shipped)) return top + base + QLatin1Char('/');
  return top;
}

QUrl LocalPage(const QString& name, const QString& language) {
  const QString file = name.section(QLatin1Char('#'), 0, 0);
  // No language asked: the pages of the language the window shows.
  const QString shown = language.isEmpty() ? LanguageTag(CurrentInterfaceLanguage()) : language;
  QString path = HelpFolder(shown) + file;
  if (!QFileInfo(path).isFile()) path = HelpFolder() + file;
  QUrl url = QUrl::fromLocalFile(path);
  if (name.contains(QLatin1Char('#'))) url.setFragment(name.section(QLatin1Char('#'), 1));
  return url;
}

}  // namespace MakerSite
