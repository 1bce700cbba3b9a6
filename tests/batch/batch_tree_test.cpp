// Keeping the folder tree: pictures found below an added folder go into the same sub-folders
// of the export folder, through gallivo-batch and through the job.
#include <fstream>

#include "batch_support.h"

namespace {

using namespace batchtest;

std::string Runner() { return "'" + (gallivo::test::buildDir() / "gallivo-batch").string() + "'"; }

// Every file under `dir`, relative, sorted.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir).string());
  std::sort(files.begin(), files.end());
  return files;
}

class TreeTest : public BatchTest {};

// Seeds come from each path's length, so pictures with names of different lengths get different
// content.
TEST_F(TreeTest, SubFoldersAreKeptLowerCasedAndReportedWhenTheyCannotBeMade) {
  const fs::path shop = gallivo::test::freshDir("tree-shop");
  for (const char* file : {"a/x.jpg", "B_Dir/x.jpg", "B_Dir/Deep/y.jpg", "top.jpg", "c/z.jpg"}) {
    fs::create_directories((shop / file).parent_path());
    WritePicture(shop / file, Pattern(64, 48, int(std::string(file).size())));
  }
  // With bKeepTree=1, sub-folders come out lower-cased and z.jpg fails because "c" is already a
  // file, so the run exits with 1. With bKeepTree=0, everything lands at the top, the second x.jpg
  // becomes x[1].jpg, and the run succeeds. "c" is listed in both cases because the test itself
  // writes it.
  const struct {
    const char* sets;
    std::vector<std::string> files;
    int status;
  } cases[] = {
      {"--set bKeepTree=1", {"a/x.jpg", "b_dir/deep/y.jpg", "b_dir/x.jpg", "c", "top.jpg"}, 1},
      {"--set bKeepTree=0", {"c", "top.jpg", "x.jpg", "x[1].jpg", "y.jpg", "z.jpg"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    const fs::path out = gallivo::test::freshDir("tree-out");
    // A file where the folder "c" would go: its picture cannot be written there.
    std::ofstream(out / "c") << "not a folder";
    std::string said;
    // 2>&1 puts stderr into `said`, so the folder error can be found in it.
    const int status = gallivo::test::run(Runner() + " -q -o '" + out.string() + "' --set bSubDir=1 --set bPhotoResize=1 " +
                                              c.sets + " '" + shop.string() + "' 2>&1",
                                          &said);
    EXPECT_EQ(status, c.status) << said;
    EXPECT_EQ(Tree(out), c.files) << said;
    if (c.status) {
      EXPECT_NE(said.find("cannot create the folder"), std::string::npos) << said;
    }
  }
}

TEST_F(TreeTest, PicturesAddedOneByOneGoToTheTop) {
  const fs::path src = gallivo::test::freshDir("tree-single");
  fs::create_directories(src / "sub");
  WritePicture(src / "sub" / "one.jpg", Pattern(40, 30));
  const fs::path out = gallivo::test::freshDir("tree-single-out");
  std::string said;
  ASSERT_EQ(gallivo::test::run(Runner() + " -q -o '" + out.string() + "' --set bKeepTree=1 --set bPhotoResize=1 '" +
                                   (src / "sub" / "one.jpg").string() + "' 2>&1",
                               &said),
            0)
      << said;
  // A picture named on the command line keeps no folder: bKeepTree=1 does not recreate "sub".
  EXPECT_EQ(Tree(out), std::vector<std::string>{"one.jpg"});
}

}  // namespace
