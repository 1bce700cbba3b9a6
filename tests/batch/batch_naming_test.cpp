// Output names: base name and extension rules, "[n]" for a taken name, and the saving step's
// publishing that keeps two workers from choosing the same name or overwriting anything.
#include <QFile>
#include <set>
#include <thread>

#include "OutputName.h"
#include "PictureFiles.h"
#include "SaveStep.h"
#include "batch_support.h"

namespace {

using namespace batchtest;

// Every naming case below runs on this fixture, so each test starts from whatever state BatchTest
// sets up.
class NamingTest : public BatchTest {};

// The file the saving step writes for a picture from `source` into `folder`; empty when it
// cannot, with the reason in *error.
QString SavedName(const QString& folder, const QString& source, QString* error = nullptr) {
  // The 4 by 4 pattern is only there so the step has a picture to save; what matters is the name
  // Process picks, or the reason it gives when it refuses.
  SaveStep step(folder, false);
  ImageSlot slot;
  slot.image = EngineImage(Pattern(4, 4));
  if (step.Process(PictureItemFor(source), slot)) return slot.outputPath;
  if (error) *error = slot.detail;
  return {};
}

// Only the last dot starts the extension, and every kept picture becomes .jpg except a .pkv source
// while pkvToJpg is 0.
TEST_F(NamingTest, BaseNameAndExtension) {
  struct Case {
    const char* listed;  // as the list holds it (lower-cased)
    int pkvToJpg;
    const char* base;
    const char* extension;
  };
  // "a.b.c.png" keeps "a.b.c" as its base, and "x.pkv.png" counts as a .png, so it is written as
  // "x.pkv.jpg".
  const Case cases[] = {
      {"/p/photo.jpg", 0, "photo", ".jpg"},
      {"/p/a.b.c.png", 0, "a.b.c", ".jpg"},
      {"/p/x.pkv", 0, "x", ".pkv"},
      {"/p/x.pkv", 1, "x", ".jpg"},
      {"/p/x.pkv.png", 0, "x.pkv", ".jpg"},
      {"/p/noext", 0, "noext", ".jpg"},
      {"/deep/nested/folder/y.tif", 0, "y", ".jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    EXPECT_EQ(OutputBaseName(QString::fromUtf8(c.listed)).toStdString(), c.base);
    EXPECT_EQ(OutputExtension(QString::fromUtf8(c.listed), c.pkvToJpg).toStdString(), c.extension);
  }
  // The list lower-cases what it adds: Photo.JPG is written as photo.jpg, X.PKV counts as .pkv.
  EXPECT_EQ(PictureItemFor(QStringLiteral("/p/Photo.JPG")).path, QStringLiteral("/p/photo.jpg"));
  // PictureItemFor has already lower-cased the path to /p/x.pkv, so the .pkv rule matches it.
  EXPECT_EQ(OutputExtension(PictureItemFor(QStringLiteral("/p/X.PKV")).path, false),
            QStringLiteral(".pkv"));
  // Base names are cut to 1023 characters.
  EXPECT_EQ(OutputBaseName(QString(2000, QLatin1Char('n')) + QStringLiteral(".jpg")).size(), 1023);
}

// The three sources share the base name "a" but differ in folder and extension, so they compete
// for the same output name.
TEST_F(NamingTest, TakenNamesGetANumberAndStayUntouched) {
  const fs::path out = gallivo::test::freshDir("taken");
  CSetMgr::Instance().set_strExportDir(Q(out));  // no trailing slash: added
  {
    QFile keep(Q(out / "a[1].jpg"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep me");
  }
  QString error;
  // a.jpg is free for the first save; the second finds a.jpg and a[1].jpg taken and gets a[2].jpg;
  // the third gets a[3].jpg.
  EXPECT_EQ(SavedName(Settings().strExportDir, QStringLiteral("/src/a.png"), &error), Q(out / "a.jpg"));
  EXPECT_EQ(SavedName(Settings().strExportDir, QStringLiteral("/src/a.jpg"), &error), Q(out / "a[2].jpg"));
  EXPECT_EQ(SavedName(Settings().strExportDir, QStringLiteral("/other/a.bmp"), &error), Q(out / "a[3].jpg"));
  // The file made beforehand still holds its bytes, so a taken name is skipped rather than
  // overwritten.
  QFile keep(Q(out / "a[1].jpg"));
  ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
  EXPECT_EQ(keep.readAll(), QByteArray("keep me"));
}

// The link points into a folder that does not exist, so the name exists only as a link.
TEST_F(NamingTest, DanglingLinkIsATakenName) {
  const fs::path out = gallivo::test::freshDir("links");
  fs::create_symlink(out / "nowhere" / "target.jpg", out / "a.jpg");
  CSetMgr::Instance().set_strExportDir(Q(out) + QLatin1Char('/'));
  EXPECT_EQ(SavedName(Settings().strExportDir, QStringLiteral("/src/a.png")), Q(out / "a[1].jpg"));
  // The save went to a[1].jpg and did not write through the link, so the link's target folder was
  // never created.
  EXPECT_FALSE(fs::exists(out / "nowhere"));
}

TEST_F(NamingTest, FolderProblemsAreReasonsNotCrashes) {
  const fs::path out = gallivo::test::freshDir("problems");
  struct Case {
    const char* what;
    QString folder;
  };
  const Case cases[] = {
      {"missing folder", Q(out / "missing")},
      {"a file instead of a folder", Q(out / "file")},
      {"no folder chosen", QString()},
  };
  // The plain file named "file" has to exist before the loop reaches the case that expects a file
  // where a folder should be.
  QFile(Q(out / "file")).open(QIODevice::WriteOnly);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSetMgr::Instance().set_strExportDir(c.folder);
    QString error;
    // Each bad folder gives an empty name and a reason, not a crash.
    EXPECT_TRUE(SavedName(Settings().strExportDir, QStringLiteral("/src/a.png"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
  }
}

// Both threads ask for the same source's name 300 times each, so every pick races with the other
// thread.
TEST_F(NamingTest, TwoThreadsNeverTakeTheSameName) {
  const fs::path out = gallivo::test::freshDir("race");
  CSetMgr::Instance().set_strExportDir(Q(out) + QLatin1Char('/'));
  constexpr int kEach = 300;
  std::vector<QString> names[2];
  auto reserve = [&](int t) {
    for (int i = 0; i < kEach; ++i) names[t].push_back(SavedName(Settings().strExportDir, QStringLiteral("/src/same.png")));
  };
  std::thread a(reserve, 0), b(reserve, 1);
  a.join();
  b.join();
  std::set<QString> all;
  for (const auto& list : names)
    for (const QString& n : list) {
      EXPECT_FALSE(n.isEmpty());
      all.insert(n);
    }
  // 600 distinct names and 600 files on disk show that no name was handed out twice and no file
  // replaced another.
  EXPECT_EQ(all.size(), size_t(2 * kEach));
  EXPECT_EQ(FileNames(out).size(), size_t(2 * kEach));
}

TEST_F(NamingTest, SupportedPicturesByLowerCasedExtension) {
  struct Case {
    const char* name;
    bool picture;
  };
  // Only a final extension from the list counts: "jpg" has no dot, "e." is empty, and
  // "/x.jpg/readme" ends in a name without one.
  const Case cases[] = {{"a.JPG", true}, {"b.jpeg", true}, {"c.Pkv", true}, {"d.txt", false},
                        {"jpg", false},  {"e.", false},    {"f.jp", false}, {"g.3fr", true},
                        {"/x.jpg/readme", false}};
  for (const Case& c : cases) EXPECT_EQ(IsSupportedPicture(QString::fromUtf8(c.name)), c.picture) << c.name;
  // The pattern keeps its 43 separators.
  EXPECT_EQ(SupportedPattern().count(QLatin1Char(';')), 43);
}

// The loop link points back at the root, so the scan must not list the root's pictures a second
// time.
TEST_F(NamingTest, FolderScanIsBreadthFirstAndHonoursSubFolders) {
  const fs::path root = gallivo::test::freshDir("scan");
  fs::create_directories(root / "sub" / "deeper");
  for (const fs::path& f : {root / "B.JPG", root / "a.png", root / "notes.txt", root / "sub" / "c.bmp",
                            root / "sub" / "deeper" / "d.gif"})
    QFile(Q(f)).open(QIODevice::WriteOnly);
  fs::create_directory_symlink(root, root / "sub" / "loop");  // the root, already read
  auto names = [&](bool sub) {
    QStringList out;
    // mid cuts the root folder and its slash, which leaves paths relative to the root.
    for (const QString& p : ScanFolder(Q(root), sub)) out << p.mid(Q(root).size() + 1);
    return out.join(QLatin1Char(' ')).toStdString();
  };
  // Root files come before the subfolders, in the order a.png then B.JPG, which ignores case;
  // notes.txt is left out.
  EXPECT_EQ(names(true), "a.png B.JPG sub/c.bmp sub/deeper/d.gif");
  EXPECT_EQ(names(false), "a.png B.JPG");
}

}  // namespace
