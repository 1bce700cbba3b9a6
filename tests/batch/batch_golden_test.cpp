// A fixed set of exports on real photographs (Debian's mate-backgrounds), run through
// gallivo-batch: every output file's SHA-256 must equal the one recorded in kExpected. A
// change that moves output bytes on purpose records them again (GALLIVO_RECORD_HASHES=1
// prints the table) and says why in its commit.
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <map>
#include <string>

#include "batch_support.h"

namespace {

using namespace batchtest;

const fs::path kNature = "/usr/share/backgrounds/mate/nature";
const fs::path kTransparent = "/usr/share/backgrounds/mate/abstract/Arc-Colors-Transparent-Wallpaper.png";

struct Job {
  const char* name;
  const char* sets;    // --set options (the logo's path is appended for the picture mark)
  bool gif = false;    // one showcase GIF instead of a file per picture
  bool exact = false;  // --exact
};

const Job kJobs[] = {
    {"slim310", "--set bPhotoResize=1 --set nResizeSimpleType=0"},
    {"slim500", "--set bPhotoResize=1 --set nResizeSimpleType=1"},
    {"slim700", "--set bPhotoResize=1 --set nResizeSimpleType=2"},
    {"slim640q65",
     "--set bPhotoResize=1 --set nResizeSimpleType=3 --set nResizeWidth=640 --set nResizeQuality=2"},
    {"slim500exact", "--set bPhotoResize=1 --set nResizeSimpleType=1", false, true},
    {"frameSkin",
     "--set bPhotoResize=1 --set nResizeSimpleType=1 --set bPhotoFrames=1 --set nFrameType=1 "
     "--set nFrameFileIndex=2"},
    {"frameMulti",
     "--set bPhotoResize=1 --set nResizeSimpleType=2 --set bPhotoFrames=1 --set nFrameType=1 "
     "--set nFrameFileIndex=5"},
    {"corners",
     "--set bPhotoResize=1 --set nResizeSimpleType=1 --set bPhotoFrames=1 --set nFrameType=0 "
     "--set nFrameRoundRize=2 --set nFrameRoundPos=0"},
    {"textTiles",
     "--set bPhotoResize=1 --set nResizeSimpleType=2 --set bPhotoMark=1 --set nMarkStyle=0 "
     "--set strMarkText=Gallivo样品 --set nMarkPosStyle=1 --set nMarkRotate=30 "
     "--set nMarkColor=0x2040E0 --set nMarkTransparent=40"},
    {"logo",
     "--set bPhotoMark=1 --set nMarkStyle=1 --set nMarkPosSimple=8 --set nMarkTransparent=30 "
     "--set nMarkRotate=15"},
    {"showcase", "--set bPhotoResize=1 --set nResizeSimpleType=1 --set nGIFSpeed=500", true},
};

// job/file -> SHA-256 of the output, recorded on the code as it was before the export
// became one plan.
const std::map<std::string, std::string> kExpected = {
#include "batch_golden_hashes.inc"
};

std::string Sha256(const fs::path& file) {
  QFile in(Q(file));
  if (!in.open(QIODevice::ReadOnly)) return "unreadable";
  return QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
}

// A small logo with soft alpha, the same bytes on every run.
fs::path WriteLogo(const fs::path& dir) {
  QImage logo(120, 60, QImage::Format_ARGB32);
  for (int y = 0; y < logo.height(); ++y)
    for (int x = 0; x < logo.width(); ++x)
      logo.setPixel(x, y, qRgba(255 - 2 * x, 40 + 3 * y, 90, std::clamp(255 - (x + y), 0, 255)));
  const fs::path path = dir / "logo.png";
  EXPECT_TRUE(logo.save(Q(path), "PNG"));
  return path;
}

class GoldenOutputTest : public BatchTest {};

TEST_F(GoldenOutputTest, OutputBytesMatchTheRecordedOnes) {
  for (const char* photo : {"Wood.jpg", "Dune.jpg", "FreshFlower.jpg"})
    ASSERT_TRUE(fs::exists(kNature / photo))
        << "photographs missing: install the Debian package mate-backgrounds";
  ASSERT_TRUE(fs::exists(kTransparent)) << "install the Debian package mate-backgrounds";
  const fs::path work = gallivo::test::freshDir("golden");
  const fs::path logo = WriteLogo(work);
  const std::string inputs = "'" + (kNature / "Wood.jpg").string() + "' '" + (kNature / "Dune.jpg").string() +
                             "' '" + (kNature / "FreshFlower.jpg").string() + "' '" + kTransparent.string() +
                             "'";
  const bool record = qEnvironmentVariableIsSet("GALLIVO_RECORD_HASHES");
  std::string table;
  size_t compared = 0;
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.name);
    const fs::path out = work / job.name;
    fs::create_directories(out);
    std::string args = std::string(job.sets);
    if (std::string(job.name) == "logo") args += " --set strMarkPicPath='" + logo.string() + "'";
    args += job.exact ? " --exact" : "";
    args += job.gif ? " --gif '" + (out / "showcase.gif").string() + "'" : " -o '" + out.string() + "'";
    // An empty settings file: the defaults, whatever the user's own file says.
    const fs::path settings = work / "settings.xml";
    {
      QFile empty(Q(settings));
      ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
      empty.write("<settings></settings>");
    }
    std::string output;
    const std::string command = "'" + (gallivo::test::buildDir() / "gallivo-batch").string() +
                                "' -q --settings '" + settings.string() + "' " + args + " " + inputs +
                                " 2>&1";
    ASSERT_EQ(gallivo::test::run(command, &output), 0) << output;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(out)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files.size(), job.gif ? 1u : 4u);
    for (const std::string& file : files) {
      const std::string key = std::string(job.name) + "/" + file;
      const std::string hash = Sha256(out / file);
      table += "    {\"" + key + "\", \"" + hash + "\"},\n";
      const auto expected = kExpected.find(key);
      if (record) continue;
      ASSERT_NE(expected, kExpected.end()) << key << " is not in the recorded table";
      EXPECT_EQ(hash, expected->second) << key << ": the output bytes moved";
      ++compared;
    }
  }
  if (record) {
    std::printf("%s", table.c_str());
    return;
  }
  EXPECT_EQ(compared, kExpected.size());
}

}  // namespace
