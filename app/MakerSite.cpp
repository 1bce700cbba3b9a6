#include "MakerSite.h"

#include <QFileInfo>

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
  QString path = HelpFolder(language) + name;
  if (!QFileInfo(path).isFile()) path = HelpFolder() + name;
  return QUrl::fromLocalFile(path);
}

}  // namespace MakerSite
