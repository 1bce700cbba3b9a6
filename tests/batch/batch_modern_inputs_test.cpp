// gallivo-batch end to end on WebP, HEIC and AVIF files made at test time from a real
// photograph (Debian's mate-backgrounds) by cwebp, heif-enc, avifenc and libheif's encoder:
// each exports as JPEG named after its source, upright, and ImageMagick agrees on the picture.
#include <fstream>
#include <sstream>

#include "HeifWriter.h"
#include "PictureFiles.h"
#include "TestFiles.h"
#include "ThumbnailMaker.h"
#include "batch_support.h"

namespace {

using namespace batchtest;

const fs::path kPhoto = "/usr/share/backgrounds/mate/nature/LadyBird.jpg";  // 2560 x 1600

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  const int s = gallivo::test::run(command + " 2>&1", &out);
  if (status)
    *status = s;
  else
    EXPECT_EQ(s, 0) << command << "\n" << out;
  return out;
}

TEST(ModernInputFiles, RuleTakesTheNewExtensions) {
  const struct {
    const char* name;
    bool picture;
  } cases[] = {
      {"a.webp", true}, {"IMG_0001.HEIC", true}, {"b.heif", true},   {"c.hif", true},    {"d.AVIF", true},
      {"e.avi", false}, {"f.web", false},        {"g.heics", false}, {"h.avifs", false}, {"i.hei", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSupportedPicture(QString::fromUtf8(c.name)), c.picture) << c.name;
  EXPECT_EQ(SupportedPattern().count(QLatin1Char(';')), 43);  // the dialog's stored pattern stays
  const QString filter = PictureFileFilter();
  EXPECT_TRUE(filter.startsWith(
      QStringLiteral("支持的图片格式(*.png;*.gif;*.bmp;*.tiff;*.wmf;*.jpg;*.jpeg;*.pkv) (")));
  for (const char* ext : {"*.webp", "*.heic", "*.heif", "*.hif", "*.avif"})
    EXPECT_TRUE(filter.contains(QLatin1String(ext))) << ext;
}

// ReadPicture decodes the results through the engine.
class ModernInputs : public BatchTest {};

TEST_F(ModernInputs, GallivoBatchExportsThemAsUprightJpegs) {
  for (const auto& [tool, package] : {std::pair{"cwebp", "webp"},
                                      {"heif-enc", "libheif-examples"},
                                      {"avifenc", "libavif-bin"},
                                      {"identify", "imagemagick"},
                                      {"djpeg", "libjpeg-turbo-progs"}})
    ASSERT_TRUE(gallivo::test::needTool(tool, package));
  ASSERT_TRUE(fs::exists(kPhoto)) << "install the Debian package mate-backgrounds";
  const fs::path src = gallivo::test::freshDir("modern-src");
  const fs::path png = src / "photo.png";
  Shell("convert " + Quote(kPhoto) + " -resize 1280x800! " + Quote(png));
  Shell("cwebp -quiet -q 85 " + Quote(png) + " -o " + Quote(src / "Shop.webp"));
  Shell("heif-enc -q 85 " + Quote(png) + " -o " + Quote(src / "IMG_0001.HEIC"));
  Shell("avifenc -s 8 " + Quote(png) + " " + Quote(src / "item.avif"));
  // As a phone stores a portrait: the picture lying on its side (the landscape photograph),
  // an irot and an EXIF orientation that both say "turn a quarter clockwise to show".
  Shell("convert " + Quote(png) + " -depth 8 rgb:" + Quote(src / "stored.rgb"));
  std::ifstream in(src / "stored.rgb", std::ios::binary);
  const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), {});
  ASSERT_TRUE(gallivo::test::writeTurnedHeic(src / "portrait.heic", stored, 1280, 800,
                                             heif_orientation_rotate_90_cw, false, true));
  fs::copy_file(src / "IMG_0001.HEIC", src / "misnamed.jpg");

  const struct {
    const char* source;
    const char* output;
    const char* size;   // identify: width height quality
    const char* judge;  // ImageMagick's arguments making the expected picture
  } cases[] = {
      {"Shop.webp", "shop.jpg", "500 312 80", "-resize '500x312!'"},
      {"IMG_0001.HEIC", "img_0001.jpg", "500 312 80", "-resize '500x312!'"},
      {"item.avif", "item.jpg", "500 312 80", "-resize '500x312!'"},
      {"portrait.heic", "portrait.jpg", "500 800 80", "-rotate 90 -resize '500x800!'"},
      {"misnamed.jpg", "misnamed.jpg", "500 312 80", "-resize '500x312!'"},
  };
  const fs::path out = gallivo::test::freshDir("modern-out");
  std::string args;
  for (const auto& c : cases) args += " " + Quote(src / c.source);
  int status = -1;
  const std::string log = Shell(Quote(gallivo::test::buildDir() / "gallivo-batch") + " -q -o " + Quote(out) +
                                    " --set bPhotoResize=1 --set nResizeSimpleType=1" + args,
                                &status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_NE(log.find("written 5, failed 0"), std::string::npos) << log;

  // Each is ImageMagick's idea of the photograph at the output's size; the portrait is the
  // photograph turned a quarter clockwise, once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const fs::path result = out / c.output;
    ASSERT_TRUE(fs::exists(result));
    EXPECT_EQ(Shell("identify -format '%w %h %Q' " + Quote(result)), c.size);
    EXPECT_EQ(gallivo::test::run("djpeg -outfile /dev/null " + Quote(result)), 0);
    const fs::path judge = src / (std::string(c.output) + ".judge.png");
    Shell("convert " + Quote(png) + " " + c.judge + " " + Quote(judge));
    const double difference = MeanDifference(ReadPicture(result), QImage(Q(judge)));
    EXPECT_GE(difference, 0.0);  // same size
    EXPECT_LT(difference, 6.0);
  }

  // The list's thumbnails come out upright too, also from a file's own small picture.
  Shell("heif-enc -q 85 -t 240 " + Quote(png) + " -o " + Quote(src / "thumbed.heic"));
  const struct {
    const char* source;
    int w, h;
    const char* judge;
  } thumbnails[] = {
      {"Shop.webp", 115, 71, "-resize '115x71!'"},
      {"IMG_0001.HEIC", 115, 71, "-resize '115x71!'"},
      {"thumbed.heic", 115, 71, "-resize '115x71!'"},
      {"item.avif", 115, 71, "-resize '115x71!'"},
      {"portrait.heic", 71, 115, "-rotate 90 -resize '71x115!'"},
  };
  for (const auto& t : thumbnails) {
    SCOPED_TRACE(t.source);
    const QImage thumb = MakeThumbnail(Q(src / t.source));
    ASSERT_EQ(thumb.size(), QSize(t.w, t.h));
    const fs::path judge = src / (std::string(t.source) + ".thumb.png");
    Shell("convert " + Quote(png) + " " + t.judge + " " + Quote(judge));
    EXPECT_LT(MeanDifference(thumb, QImage(Q(judge))), 8.0);
  }
}

TEST(ModernInputFiles, FolderScanFindsThem) {
  const fs::path src = gallivo::test::freshDir("modern-scan");
  for (const char* name : {"a.webp", "b.HEIC", "c.heif", "d.hif", "e.avif", "f.avi", "g.web", "h.jpg"})
    std::ofstream(src / name) << "x";
  QStringList found = ScanFolder(Q(src), false);
  for (QString& f : found) f = QString::fromStdString(fs::path(f.toStdString()).filename().string());
  EXPECT_EQ(found, (QStringList{"a.webp", "b.HEIC", "c.heif", "d.hif", "e.avif", "h.jpg"}));
}

}  // namespace
