/*
 * Splits the source path at its last '/' to derive the output's base name and its extension.
 */
#include "OutputName.h"

namespace {
constexpr qsizetype kMaxBaseName = 1023;
}  // namespace

QString OutputBaseName(const QString& sourcePath) {
  QString name = sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // "a.b.png" becomes "a.b"; a name like ".png" becomes empty.
  if (dot >= 0) name.truncate(dot);
  return name.left(kMaxBaseName);
}

QString OutputExtension(const QString& sourcePath, bool pkvToJpg) {
  const QString name = sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
  const bool pkv = name.endsWith(QStringLiteral(".pkv"), Qt::CaseSensitive);
  return pkv && !pkvToJpg ? QStringLiteral(".pkv") : QStringLiteral(".jpg");
}
