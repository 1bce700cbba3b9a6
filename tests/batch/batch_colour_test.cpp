// Colour and transparency through gallivo-batch, judged from outside: photographs that
// ImageMagick moved into wide-gamut spaces (and one with a Display P3 profile made here with
// Little CMS) must slim to the colours of their sRGB originals; a broken profile exports as
// decoded; a CMYK JPEG with a profile matches ImageMagick's own conversion; a transparent
// cut-out comes out on white in every path that writes it.
#include <lcms2.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "batch_support.h"

namespace {

using namespace batchtest;

// Pictures and ICC profiles are read from where system packages install them; SetUp checks that
// they are there. kSlim turns slimming on with simple type 1, the 500-pixel width.
const fs::path kNature = "/usr/share/backgrounds/mate/nature";
const fs::path kColord = "/usr/share/color/icc/colord";
const fs::path kCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr const char* kSlim = "--set bPhotoResize=1 --set nResizeSimpleType=1";

// Single quotes keep paths with spaces as one shell word.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs gallivo-batch with default settings and `sets` over the inputs into `out`.
void Export(const fs::path& out, const std::string& sets, const std::vector<fs::path>& inputs,
            const fs::path& gif = {}) {
  // The settings file sits beside the output folder, named after it, and holds an empty settings
  // element, so each run starts from defaults and only `sets` changes anything.
  const fs::path settings = out.parent_path() / (out.filename().string() + "-settings.xml");
  {
    QFile empty(Q(settings));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("<settings></settings>");
  }
  fs::create_directories(out);
  // With a GIF path the run writes the showcase there instead of into `out`; `out` then only
  // places the settings file.
  std::string command = Quote(gallivo::test::buildDir() / "gallivo-batch") + " -q --settings " +
                        Quote(settings) + " " + sets +
                        (gif.empty() ? " -o " + Quote(out) : " --gif " + Quote(gif));
  for (const fs::path& in : inputs) command += " " + Quote(in);
  std::string output;
  // Stderr is merged into the captured output, so a failed run prints its messages with the
  // assertion.
  ASSERT_EQ(gallivo::test::run(command + " 2>&1", &output), 0) << output;
}

void Shell(const std::string& command) {
  std::string output;
  ASSERT_EQ(gallivo::test::run(command + " 2>&1", &output), 0) << command << "\n" << output;
}

struct DeltaE {
  // Both values start at 1e9, so a comparison that could not run fails every tolerance check
  // instead of passing.
  double mean = 1e9, p99 = 1e9;
};

// CIE76 between two pictures of one size, through Little CMS's sRGB to Lab.
DeltaE Compare(const QImage& a, const QImage& b) {
  // A null picture or pictures of different sizes give the default, failing result.
  if (a.isNull() || a.size() != b.size()) return {};
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  // One transform from 8-bit sRGB to Lab in doubles converts every row of both pictures; RGB888
  // makes each row three bytes per pixel, matching TYPE_RGB_8.
  cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  const QImage ra = a.convertToFormat(QImage::Format_RGB888), rb = b.convertToFormat(QImage::Format_RGB888);
  std::vector<double> d;
  d.reserve(size_t(a.width()) * size_t(a.height()));
  std::vector<cmsCIELab> la(size_t(a.width())), lb(size_t(a.width()));
  for (int y = 0; y < a.height(); ++y) {
    cmsDoTransform(t, ra.constScanLine(y), la.data(), cmsUInt32Number(a.width()));
    cmsDoTransform(t, rb.constScanLine(y), lb.data(), cmsUInt32Number(a.width()));
    // CIE76 is the plain Euclidean distance between two Lab colours, collected for every pixel.
    for (int x = 0; x < a.width(); ++x)
      d.push_back(std::hypot(la[size_t(x)].L - lb[size_t(x)].L, la[size_t(x)].a - lb[size_t(x)].a,
                             la[size_t(x)].b - lb[size_t(x)].b));
  }
  cmsDeleteTransform(t);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  DeltaE r;
  double sum = 0;
  for (double v : d) sum += v;
  r.mean = sum / double(d.size());
  // nth_element only puts the right value at the percentile index; for 100 x 100 pixels that is
  // index 10000 * 99 / 100 = 9900.
  std::nth_element(d.begin(), d.begin() + ptrdiff_t(d.size() * 99 / 100), d.end());
  r.p99 = d[d.size() * 99 / 100];
  return r;
}

// Display P3: P3 primaries, D65, the sRGB tone curve.
fs::path WriteDisplayP3(const fs::path& dir) {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  // Type 4 is the parametric curve with a linear segment near black; one curve serves all three
  // channels.
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE p3 = cmsCreateRGBProfile(&white, &primaries, curves);
  const fs::path path = dir / "DisplayP3.icc";
  EXPECT_TRUE(cmsSaveProfileToFile(p3, path.c_str()));
  cmsCloseProfile(p3);
  cmsFreeToneCurve(curve);
  return path;
}

std::vector<uint8_t> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Reads the whole file; a file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), {}};
}

// The JPEG with one extra APP2 "ICC_PROFILE" segment right after its start marker.
void WriteWithIccChunk(const fs::path& from, const fs::path& to, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> jpeg = Bytes(from);
  ASSERT_GE(jpeg.size(), 2u);
  // The JPEG length field counts its own two bytes plus the payload, stored high byte first: a
  // 600-byte payload gives 602, written as 2 and 90.
  const size_t length = payload.size() + 2;
  std::vector<uint8_t> segment = {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  // Offset 2 is just after the two start-of-image bytes, so the new segment is the first one in
  // the file.
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  std::ofstream(to, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
}

std::vector<uint8_t> IccPayload(uint8_t seq, uint8_t count, const std::vector<uint8_t>& data) {
  // The ICC identifier and its terminating zero, then this chunk's sequence number and the total
  // number of chunks, then the profile bytes.
  std::vector<uint8_t> p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, seq, count};
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

class ColourTest : public BatchTest {
 protected:
  // Missing tools or files stop the test in SetUp with the package that provides them, before any
  // export runs.
  void SetUp() override {
    BatchTest::SetUp();
    for (const char* tool : {"convert", "djpeg"})
      ASSERT_TRUE(gallivo::test::haveTool(tool)) << tool << " missing: run tools/install-deps.sh";
    ASSERT_TRUE(fs::exists(kNature / "FreshFlower.jpg")) << "install mate-backgrounds";
    ASSERT_TRUE(fs::exists(kColord / "sRGB.icc")) << "install colord-data";
    work_ = gallivo::test::freshDir("colour");
  }
  fs::path work_;
};

// Each photograph is turned from sRGB into a wide-gamut profile at quality 95, slimmed, and
// compared with its slimmed sRGB original; the mean difference must stay within 2 and the 99th
// percentile within 6.
TEST_F(ColourTest, WideGamutPhotographsSlimToTheColoursOfTheirSrgbOriginals) {
  const fs::path p3 = WriteDisplayP3(work_);
  struct Case {
    const char* photo;
    fs::path profile;
  };
  const Case cases[] = {
      {"FreshFlower.jpg", kColord / "AdobeRGB1998.icc"},
      {"FreshFlower.jpg", kColord / "ProPhotoRGB.icc"},
      {"Dune.jpg", kColord / "AdobeRGB1998.icc"},
      {"Dune.jpg", kColord / "ProPhotoRGB.icc"},
      {"FreshFlower.jpg", p3},
  };
  const fs::path originals = work_ / "srgb";
  // The sRGB originals are exported once and shared by all cases.
  Export(originals, kSlim, {kNature / "FreshFlower.jpg", kNature / "Dune.jpg"});
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.photo) + " in " + c.profile.filename().string());
    const fs::path dir = work_ / ("case" + std::to_string(n++));
    fs::create_directories(dir);
    const fs::path moved = dir / c.photo;
    Shell("convert " + Quote(kNature / c.photo) + " -profile " + Quote(kColord / "sRGB.icc") + " -profile " +
          Quote(c.profile) + " -quality 95 " + Quote(moved));
    Export(dir / "out", kSlim, {moved});
    std::string name = c.photo;
    // Outputs are named in lower case, so FreshFlower.jpg is looked for as freshflower.jpg.
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    const DeltaE e = Compare(QImage(Q(dir / "out" / name)), QImage(Q(originals / name)));
    std::printf("%s in %s: mean dE %.2f, 99th percentile %.2f\n", c.photo, c.profile.filename().c_str(),
                e.mean, e.p99);
    EXPECT_LE(e.mean, 2.0);
    EXPECT_LE(e.p99, 6.0);
  }
}

// Four broken profiles: one cut off after 400 bytes, 600 bytes of filler, a chunk numbered 2 of 1,
// and chunk 1 of 2 without its partner. Each export must be byte for byte the export of the same
// photograph with no profile at all.
TEST_F(ColourTest, BrokenProfilesExportAsDecoded) {
  const fs::path photo = kNature / "FreshFlower.jpg";
  const std::vector<uint8_t> adobe = Bytes(kColord / "AdobeRGB1998.icc");
  std::vector<uint8_t> garbage(600);
  // A fixed filler so each run sees the same bytes; the value wraps modulo 256.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 131 + 7);
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
  };
  const Case cases[] = {
      {"truncated", IccPayload(1, 1, {adobe.begin(), adobe.begin() + 400})},
      {"garbage", IccPayload(1, 1, garbage)},
      {"chunk two of one", IccPayload(2, 1, adobe)},
      {"one of two chunks missing", IccPayload(1, 2, adobe)},
  };
  Export(work_ / "plain", kSlim, {photo});
  const std::vector<uint8_t> plain = Bytes(work_ / "plain" / "freshflower.jpg");
  ASSERT_FALSE(plain.empty());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = work_ / ("broken" + std::to_string(n++));
    fs::create_directories(dir);
    WriteWithIccChunk(photo, dir / "freshflower.jpg", c.payload);
    Export(dir / "out", kSlim, {dir / "freshflower.jpg"});
    EXPECT_EQ(Bytes(dir / "out" / "freshflower.jpg"), plain);
  }
}

// The CMYK JPEG is slimmed by us and compared with ImageMagick's conversion of the same file back
// to sRGB, slimmed by us as well, so any resize differences fall on both sides alike.
TEST_F(ColourTest, CmykJpegWithProfileMatchesImageMagick) {
  ASSERT_TRUE(fs::exists(kCmykProfile)) << "install libgs-common";
  const fs::path cmyk = work_ / "cmyk.jpg";
  Shell("convert " + Quote(kNature / "FreshFlower.jpg") + " -profile " + Quote(kColord / "sRGB.icc") +
        " -profile " + Quote(kCmykProfile) + " -quality 95 " + Quote(cmyk));
  // ImageMagick's own way back to sRGB, as the reference, slimmed by us like the CMYK file.
  const fs::path back = work_ / "back";
  fs::create_directories(back);
  // Perceptual intent with black point compensation, the profile stripped from the result, and PNG
  // so the reference adds no second JPEG loss before our export.
  Shell("convert " + Quote(cmyk) + " -black-point-compensation -intent Perceptual -profile " +
        Quote(kColord / "sRGB.icc") + " -strip " + Quote(back / "cmyk.png"));
  Export(work_ / "ours", kSlim, {cmyk});
  Export(work_ / "theirs", kSlim, {back / "cmyk.png"});
  const DeltaE e = Compare(QImage(Q(work_ / "ours" / "cmyk.jpg")), QImage(Q(work_ / "theirs" / "cmyk.jpg")));
  std::printf("CMYK against ImageMagick: mean dE %.2f, 99th percentile %.2f\n", e.mean, e.p99);
  EXPECT_LE(e.mean, 1.5);
  EXPECT_LE(e.p99, 4.0);
}

// The markers of a JPEG up to its first scan.
std::vector<int> Markers(const std::vector<uint8_t>& jpeg) {
  std::vector<int> found;
  // Starts past the start-of-image marker. Each segment is a marker byte pair and a two-byte
  // length that counts itself, so the next marker sits 2 + length further on. The walk stops at
  // the first scan, whose data has no length, or at a byte that is not 0xFF or fewer than four
  // bytes left.
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const int marker = jpeg[at + 1];
    found.push_back(marker);
    if (marker == 0xDA) break;
    at += 2 + ((size_t(jpeg[at + 2]) << 8) | jpeg[at + 3]);
  }
  return found;
}

// Camera make, model, serial number, GPS position and artist are written into the photograph,
// which is then exported once slimmed and once with a text watermark. Neither output may keep any
// application segment beyond APP0, any comment, or any of those tags.
TEST_F(ColourTest, NothingPrivateLeavesTheMachine) {
  ASSERT_TRUE(gallivo::test::haveTool("exiftool")) << "install libimage-exiftool-perl";
  const fs::path camera = work_ / "camera.jpg";
  Shell("convert " + Quote(kNature / "FreshFlower.jpg") + " -profile " + Quote(kColord / "sRGB.icc") +
        " -profile " + Quote(kColord / "AdobeRGB1998.icc") + " -quality 90 " + Quote(camera));
  Shell(
      "exiftool -q -overwrite_original -Make=Gallivo -Model=TestCam -SerialNumber=1234 -GPSLatitude=48.85 "
      "-GPSLatitudeRef=N -GPSLongitude=2.35 -GPSLongitudeRef=E -Artist=Someone " +
      Quote(camera));
  for (const char* sets : {kSlim, "--set bPhotoMark=1 --set strMarkText=Gallivo"}) {
    SCOPED_TRACE(sets);
    // The two sets strings are 46 and 44 characters long, so the length gives each run its own
    // folder.
    const fs::path out = work_ / ("private" + std::to_string(std::string(sets).size()));
    Export(out, sets, {camera});
    const std::vector<uint8_t> jpeg = Bytes(out / "camera.jpg");
    // JFIF, tables, frame, scan: no EXIF (APP1), no profile (APP2), no other application
    // data, no comment.
    ASSERT_FALSE(Markers(jpeg).empty());
    for (int marker : Markers(jpeg))
      EXPECT_FALSE((marker >= 0xE1 && marker <= 0xEF) || marker == 0xFE) << marker;
    std::string tags;
    // With -s -s -s exiftool prints bare values, so empty output means none of the asked tags
    // exists.
    gallivo::test::run(
        "exiftool -s -s -s -Make -Model -GPSLatitude -Artist -SerialNumber " + Quote(out / "camera.jpg"),
        &tags);
    EXPECT_EQ(tags, "");
  }
}

// A product cut-out: an opaque disc and bar on a transparent ground whose hidden colour is
// black, as most cut-outs store it.
QImage CutOut() {
  // ARGB32 filled with fully transparent black. The red disc is fully opaque and the blue bar has
  // alpha 160, so the bar tests half-transparent pixels.
  QImage image(900, 700, QImage::Format_ARGB32);
  image.fill(QColor(0, 0, 0, 0));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(200, 40, 30));
  painter.drawEllipse(QRect(300, 200, 300, 300));
  painter.setBrush(QColor(30, 90, 200, 160));
  painter.drawRect(QRect(150, 560, 600, 60));
  return image;
}

// Each path exports both the cut-out and the same picture already laid on white, then compares
// them. The mean channel difference must stay under the path's tolerance, the transparent ground
// must come out near white, and the disc must stay red.
TEST_F(ColourTest, TransparentCutOutsComeOutOnWhite) {
  const QImage cut = CutOut();
  QImage onWhite(cut.size(), QImage::Format_RGB32);
  onWhite.fill(Qt::white);
  // QPainter draws with source-over by default, so this is the cut-out composited on white.
  QPainter(&onWhite).drawImage(0, 0, cut);
  ASSERT_TRUE(cut.save(Q(work_ / "cutout.png")));
  ASSERT_TRUE(onWhite.save(Q(work_ / "onwhite.png")));
  // The frame step keeps its own way with half-transparent pixels, and the showcase frame is
  // reduced to a palette: their outputs differ more from the pre-laid ones at the shapes.
  struct Path {
    const char* name;
    std::string sets;
    bool gif;
    double tolerance;  // mean channel difference against the picture laid on white first
  };
  const Path paths[] = {
      {"slim", kSlim, false, 1.5},
      {"frame", std::string(kSlim) + " --set bPhotoFrames=1 --set nFrameType=1 --set nFrameFileIndex=2",
       false, 4},
      {"watermark", "--set bPhotoMark=1 --set nMarkStyle=0 --set strMarkText=Gallivo --set nMarkPosStyle=0",
       false, 1.5},
      {"showcase", kSlim, true, 6},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    QImage got, want;
    for (const char* source : {"cutout", "onwhite"}) {
      const fs::path dir = work_ / (std::string(p.name) + "-" + source);
      const fs::path input = work_ / (std::string(source) + ".png");
      if (p.gif) {
        fs::create_directories(dir);
        // The input is given twice so the showcase has two frames; the GIF is read back by its
        // first frame.
        Export(dir, p.sets, {input, input}, dir / "show.gif");
      } else {
        Export(dir, p.sets, {input});
      }
      const QImage out(Q(dir / (p.gif ? "show.gif" : std::string(source) + ".jpg")));
      (std::string(source) == "cutout" ? got : want) = out;
    }
    ASSERT_FALSE(got.isNull());
    ASSERT_EQ(got.size(), want.size());
    EXPECT_LT(MeanDifference(got, want), p.tolerance);
    // Left and right of the disc the cut-out was transparent (black underneath): white now.
    for (double fx : {0.2, 0.8}) {
      // At 20 and 80 percent of the width and 45 percent of the height, a 900 x 700 picture is
      // sampled at x 180 and 720, y 315: beside the disc, which spans x 300 to 600, and above the
      // bar. The fractions keep the points in place after slimming.
      const QRgb ground = got.pixel(int(got.width() * fx), int(got.height() * 0.45));
      EXPECT_GE(qMin(qMin(qRed(ground), qGreen(ground)), qBlue(ground)), 235)
          << fx << " " << std::hex << ground;
    }
    // The middle, 450 x 350 in the source, is the centre of the disc.
    const QRgb disc = got.pixel(got.width() / 2, int(got.height() * 0.5));
    EXPECT_TRUE(qRed(disc) > 150 && qGreen(disc) < 90 && qBlue(disc) < 90) << std::hex << disc;
  }
}

}  // namespace
