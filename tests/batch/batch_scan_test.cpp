// The one folder scan of the window and gallivo-batch: order, sub-folders, links and their
// loops, hidden names, and stopping part way.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "PictureFiles.h"
#include "TestEnv.h"

namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

TEST(FolderScan, RuleTable) {
  const fs::path base = gallivo::test::freshDir("scan-rule");
  const fs::path root = base / "root";
  for (const fs::path& dir : {root / ".secret", root / "pics.jpg", root / "sub" / "deeper", base / "outside"})
    fs::create_directories(dir);
  for (const char* name : {"b.JPG", "a.png", "A.png", "C.bmp", "notes.txt", ".hidden.jpg", ".secret/s.jpg",
                           "pics.jpg/inner.gif", "sub/c.bmp", "sub/deeper/d.gif"})
    std::ofstream(root / name).put('x');
  std::ofstream(base / "outside" / "o.png").put('x');
  fs::create_directory_symlink(root, root / "sub" / "up");  // a loop through the parent
  fs::create_directory_symlink(root / "sub", root / "sub" / "self");
  fs::create_directory_symlink(base / "outside", root / "out");

  const std::string all = "A.png a.png b.JPG C.bmp out/o.png pics.jpg/inner.gif sub/c.bmp sub/deeper/d.gif";
  struct Case {
    const char* what;
    bool subFolders;
    int stopAt;    // the callback says stop at this picture (0: never)
    int cancelAt;  // the cancel flag is set at this picture, 0 before the scan (-1: never)
    std::string expected;
  };
  const Case cases[] = {
      {"everything, each real folder once", true, 0, -1, all},
      {"sub-folders off", false, 0, -1, "A.png a.png b.JPG C.bmp"},
      {"the callback stops", true, 2, -1, "A.png a.png"},
      {"cancelled part way", true, 0, 3, "A.png a.png b.JPG"},
      {"cancelled before it starts", true, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> cancel{c.cancelAt == 0};
    QStringList got;
    const bool ended = ScanFolder(
        Q(root), c.subFolders,
        [&](const QString& file) {
          got << file.mid(Q(root).size() + 1);
          if (got.size() == c.cancelAt) cancel = true;
          return got.size() != c.stopAt;
        },
        &cancel);
    EXPECT_EQ(got.join(QLatin1Char(' ')).toStdString(), c.expected);
    EXPECT_EQ(ended, c.stopAt == 0 && c.cancelAt < 0);
  }
  // The list form runs the same scan to its end.
  EXPECT_EQ(ScanFolder(Q(root), true).join(QLatin1Char(' ')).remove(Q(root) + "/").toStdString(), all);
}

TEST(FolderScan, MissingOrPlainFileFindsNothing) {
  const fs::path dir = gallivo::test::freshDir("scan-missing");
  std::ofstream(dir / "photo.jpg").put('x');
  for (const fs::path& p : {dir / "absent", dir / "photo.jpg"}) {
    int calls = 0;
    EXPECT_TRUE(ScanFolder(Q(p), true, [&](const QString&) {
      ++calls;
      return true;
    }));
    EXPECT_EQ(calls, 0) << p;
  }
}

// A folder bind-mounted inside itself has a path of its own at every level: only its device
// and inode show it is the same folder. Run through gallivo-batch in a mount namespace of its
// own, the scan must list the one picture once and end.
TEST(FolderScan, BindMountOfAFolderInsideItselfIsReadOnce) {
  const fs::path base = gallivo::test::freshDir("scan-bind");
  const fs::path root = base / "root", out = base / "out";
  fs::create_directories(root / "inner");
  fs::create_directories(out);
  std::ofstream(root / "only.jpg").put('x');
  std::ofstream(base / "settings.xml") << "<settings></settings>";
  const std::string command =
      "unshare -m sh -c \"mount --bind '" + root.string() + "' '" + (root / "inner").string() +
      "' && exec '" + (gallivo::test::buildDir() / "gallivo-batch").string() + "' -q --settings '" +
      (base / "settings.xml").string() + "' --set bSubDir=1 --set bPhotoResize=1 -o '" + out.string() +
      "' '" + root.string() + "'\" 2>&1";
  std::string output;
  gallivo::test::run(command, &output);
  ASSERT_EQ(output.find("mount:"), std::string::npos) << "no mount namespace here: " << output;
  // The file is no picture: it is listed, fails, and is named once.
  EXPECT_NE(output.find("written 0, failed 1,"), std::string::npos) << output;
}

}  // namespace
