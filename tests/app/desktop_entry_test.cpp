// The desktop entry: "Open With Gallivo" offers exactly the picture types the program reads
// (derived from its one extension table through the desktop's MIME database) and hands the
// files over as arguments. desktop-file-validate judges the whole file (ctest
// app_desktop_entry_validates).
#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QSet>

#include "PictureFiles.h"
#include "TestEnv.h"

namespace {

// Reads the whole file as UTF-8 and splits it at newlines. A file that cannot be opened gives an
// empty list, so every later Value lookup returns an empty string and the test fails on a
// comparison instead of crashing.
QStringList EntryLines(const std::filesystem::path& file) {
  QFile f(QString::fromStdString(file.string()));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))
                                     : QStringList();
}

// Only the first line that begins with "key=" counts, and later duplicates are ignored. The key
// must sit at the very start of the line. For "Exec=Gallivo %F" and the key "Exec", this returns
// "Gallivo %F". A missing key gives an empty string.
QString Value(const QStringList& lines, const QString& key) {
  for (const QString& line : lines)
    if (line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1);
  return {};
}

}  // namespace

TEST(DesktopEntry, DeclaresThePictureTypesOfTheExtensionTable) {
  const QMimeDatabase mime;
  QStringList expected;
  // Each extension is put into a made-up name "x.<ext>", and every type the MIME database matches
  // to that name is kept once. The database's default type is skipped: it is what unmatched names
  // get, so it is not a picture type.
  for (const QString& ext : SupportedExtensions())
    for (const QMimeType& type : mime.mimeTypesForFileName(QStringLiteral("x.") + ext))
      if (!type.isDefault() && !expected.contains(type.name())) expected << type.name();
  expected.sort();
  // Twenty is a floor, so that a thin MIME database cannot make the check pass with a near-empty
  // list.
  ASSERT_GE(expected.size(), 20);
  for (const char* common :
       {"image/jpeg", "image/png", "image/webp", "image/heif", "image/avif", "image/tiff"})
    EXPECT_TRUE(expected.contains(QLatin1String(common))) << common;

  const QStringList lines = EntryLines(gallivo::test::sourceDir() / "app" / "gallivo.desktop.in");
  // SkipEmptyParts drops the empty piece after the closing ';'.
  QStringList declared = Value(lines, QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  declared.sort();
  EXPECT_EQ(declared, expected) << "the line the table gives: MimeType=" << expected.join(';').toStdString()
                                << ';';
}

TEST(DesktopEntry, TheBuildFolderEntryStartsTheProgramOnTheFiles) {
  const QStringList lines =
      EntryLines(gallivo::test::buildDir() / "share" / "applications" / "gallivo.desktop");
  const QString exec = Value(lines, QStringLiteral("Exec"));
  // %F hands every selected file to the program as a separate local path argument.
  EXPECT_EQ(exec,
            QString::fromStdString((gallivo::test::buildDir() / "Gallivo").string()) + QStringLiteral(" %F"));
  EXPECT_FALSE(Value(lines, QStringLiteral("MimeType")).isEmpty());
}
