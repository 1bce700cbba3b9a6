// Presets through gallivo-batch: the list, several presets in one run (each sub-folder what a
// run of that preset alone writes), precedence with --set, and refusals.
#include <fstream>
#include <sstream>

#include "batch_support.h"

namespace {

using namespace batchtest;

// Photographs from the Debian package mate-backgrounds; only the multi-preset test checks that
// they are installed before it starts.
const fs::path kPhotos = "/usr/share/backgrounds/mate/nature";

// Exit status and combined output of one gallivo-batch run; the status stays -1 until the run
// fills it in.
struct Outcome {
  int status = -1;
  std::string said;
};

Outcome Batch(const std::string& args) {
  Outcome o;
  // The binary path is single-quoted so the shell keeps it as one word, and 2>&1 folds standard
  // error into the captured text, so tests can search one string for whatever the runner prints on
  // either stream.
  o.status = gallivo::test::run("'" + (gallivo::test::buildDir() / "gallivo-batch").string() + "' " + args + " 2>&1", &o.said);
  return o;
}

// Reads a whole file as raw bytes, so that outputs of two runs can be compared byte for byte.
std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The two photographs passed at the end of every run; their outputs are expected as the lower-case
// names aqua.jpg and wood.jpg.
std::string Photos() { return "'" + (kPhotos / "Wood.jpg").string() + "' '" + (kPhotos / "Aqua.jpg").string() + "'"; }

class PresetRunTest : public BatchTest {};

TEST_F(PresetRunTest, ListsTheShippedPresets) {
  const Outcome o = Batch("--list-presets");
  ASSERT_EQ(o.status, 0) << o.said;
  // Each entry is a preset name, a tab, then the start of its description; the last two entries
  // check only the name and the tab.
  for (const char* line : {"eBay\teBay：宽 1600 像素", "Vendaro主图\tVendaro 主图：800 × 800", "亚马逊主图\t", "美客多主图\t"})
    EXPECT_NE(o.said.find(line), std::string::npos) << line << "\n" << o.said;
}

TEST_F(PresetRunTest, SeveralPresetsInOneRunWriteWhatEachWritesAlone) {
  ASSERT_TRUE(fs::exists(kPhotos / "Wood.jpg")) << "photographs missing: install the Debian package mate-backgrounds";
  // Three presets share one full-size decode; the small one needs a reduced decode of its own.
  const fs::path small = gallivo::test::freshDir("presets-file") / "小图.xml";
  // A preset from a file: resize type 3 with width 300, expected below as a 300-pixel-wide output,
  // in a sub-folder named after the file's stem.
  std::ofstream(small) << "<settings><bPhotoResize>1</bPhotoResize><nResizeSimpleType>3</nResizeSimpleType>"
                          "<nResizeWidth>300</nResizeWidth><bPhotoCanvas>0</bPhotoCanvas></settings>";
  // Each pair holds the --preset argument and the sub-folder name it is expected to write under
  // -o; a file preset takes its stem, so 小图.xml gives 小图.
  const std::pair<std::string, std::string> presets[] = {
      {"Vendaro主图", "Vendaro主图"}, {"'" + small.string() + "'", "小图"}, {"eBay", "eBay"}, {"Etsy", "Etsy"}};
  const fs::path together = gallivo::test::freshDir("presets-together");
  std::string args = "-q -o '" + together.string() + "'";
  for (const auto& [arg, name] : presets) args += " --preset " + arg;
  const Outcome o = Batch(args + " " + Photos());
  ASSERT_EQ(o.status, 0) << o.said;
  for (const auto& [arg, name] : presets) {
    SCOPED_TRACE(name);
    // A new empty folder for each preset, so one preset's solo output never mixes with another's.
    const fs::path alone = gallivo::test::freshDir("presets-alone");
    const Outcome a = Batch("-q -o '" + alone.string() + "' --preset " + arg + " " + Photos());
    ASSERT_EQ(a.status, 0) << a.said;
    // The name lists are compared first because the byte loop below walks only the names found in
    // the solo folder.
    EXPECT_EQ(FileNames(together / name), FileNames(alone));
    for (const std::string& file : FileNames(alone)) EXPECT_EQ(Bytes(together / name / file), Bytes(alone / file)) << file;
  }
  // The sizes each preset asks for.
  EXPECT_EQ(QImage(Q(together / "Vendaro主图" / "wood.jpg")).size(), QSize(800, 800));
  // eBay fixes the width alone, while Vendaro主图 fixes both sides at 800.
  EXPECT_EQ(QImage(Q(together / "eBay" / "wood.jpg")).width(), 1600);
  EXPECT_EQ(QImage(Q(together / "小图" / "wood.jpg")).width(), 300);
}

TEST_F(PresetRunTest, APictureThatFailsIsNamedForEachPresetAndTheOthersAreWritten) {
  const fs::path in = gallivo::test::freshDir("presets-broken-in");
  // A file with a picture extension but text content, so decoding fails once for each preset.
  std::ofstream(in / "broken.jpg") << "not a picture";
  const fs::path out = gallivo::test::freshDir("presets-broken-out");
  const Outcome o = Batch("-q -o '" + out.string() + "' --preset eBay --preset Etsy '" + (in / "broken.jpg").string() +
                          "' " + Photos());
  // Status 1 means the run went through with some pictures failed; the refusal tests below expect
  // 2.
  EXPECT_EQ(o.status, 1) << o.said;
  for (const char* tag : {"[eBay] ", "[Etsy] "}) {
    const size_t at = o.said.find(std::string(tag) + (in / "broken.jpg").string());
    EXPECT_NE(at, std::string::npos) << tag << "\n" << o.said;
  }
  // Two good photographs times two presets gives 4 written; the one broken file times two presets
  // gives 2 failed.
  EXPECT_NE(o.said.find("written 4, failed 2"), std::string::npos) << o.said;
  for (const char* p : {"eBay", "Etsy"}) EXPECT_EQ(FileNames(out / p), (std::vector<std::string>{"aqua.jpg", "wood.jpg"}));
}

// A settings file last used for a showcase: the presets still write their folders, and the run
// says nothing of a showcase it was never asked for.
TEST_F(PresetRunTest, SeveralPresetsWithShowcaseSettingsWriteFilesOnly) {
  const fs::path settings = gallivo::test::freshDir("presets-gif-settings") / "settings.xml";
  std::ofstream(settings) << "<settings><bPhotoGIF>1</bPhotoGIF></settings>";
  const fs::path out = gallivo::test::freshDir("presets-gif-out");
  const Outcome o =
      Batch("-q --settings '" + settings.string() + "' -o '" + out.string() + "' --preset eBay --preset Etsy " + Photos());
  EXPECT_EQ(o.status, 0) << o.said;
  // Not even a mention of GIF is allowed in the output.
  EXPECT_EQ(o.said.find("GIF"), std::string::npos) << o.said;
  for (const char* p : {"eBay", "Etsy"}) EXPECT_EQ(FileNames(out / p), (std::vector<std::string>{"aqua.jpg", "wood.jpg"}));
}

// The second preset does nothing: the run is refused before any preset's folder is made.
TEST_F(PresetRunTest, ARefusedPresetLeavesNoFolders) {
  const fs::path idle = gallivo::test::freshDir("presets-idle") / "无效果.xml";
  // Every effect is off and there is no file-size limit, so this preset changes nothing and is
  // refused.
  std::ofstream(idle) << "<settings><bPhotoResize>0</bPhotoResize><bPhotoMark>0</bPhotoMark><bPhotoFrames>0</bPhotoFrames>"
                         "<bPhotoCanvas>0</bPhotoCanvas><nMaxFileKB>0</nMaxFileKB></settings>";
  const fs::path out = gallivo::test::freshDir("presets-idle-out");
  const Outcome o = Batch("-q -o '" + out.string() + "' --preset eBay --preset '" + idle.string() + "' " + Photos());
  EXPECT_EQ(o.status, 2) << o.said;
  EXPECT_NE(o.said.find("无效果: "), std::string::npos) << o.said;
  // Even the folder for eBay, the valid first preset, must be missing, so every preset is checked
  // before any folder is made.
  EXPECT_TRUE(fs::is_empty(out)) << "a folder was made for a run that never started";
}

TEST_F(PresetRunTest, SetWinsOverThePresetAndRefusalsEndTheRun) {
  const fs::path out = gallivo::test::freshDir("presets-set");
  // With a single preset the files go straight into -o, and the --set width of 640 replaces eBay's
  // 1600.
  Outcome o = Batch("-q -o '" + out.string() + "' --preset eBay --set nResizeWidth=640 " + Photos());
  ASSERT_EQ(o.status, 0) << o.said;
  EXPECT_EQ(QImage(Q(out / "aqua.jpg")).width(), 640);

  const fs::path broken = gallivo::test::freshDir("presets-broken") / "坏.xml";
  std::ofstream(broken) << "<settings><nCanvasFill>5</nCanvasFill></settings>";
  const struct {
    std::string args;
    const char* said;
  } refusals[] = {
      {"--preset 没有这个", "preset 没有这个: no such preset"},
      {"--preset '" + broken.string() + "'", "cannot be applied: nCanvasFill"},
      {"--gif '" + (out / "s.gif").string() + "' --preset eBay --preset Etsy", "several presets"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.args);
    // rfind with position 0 tests for a prefix: the --gif case runs without -o, and every other
    // case writes into the same folder as above.
    o = Batch((r.args.rfind("--gif", 0) == 0 ? "-q " : "-q -o '" + out.string() + "' ") + r.args + " " + Photos());
    EXPECT_EQ(o.status, 2) << o.said;
    EXPECT_NE(o.said.find(r.said), std::string::npos) << o.said;
  }
}

}  // namespace
