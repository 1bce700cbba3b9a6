// The marketplace canvas: the fit (trim, fill box, enlarging) on small drawn pictures, and
// gallivo-batch's canvas output judged by Qt's JPEG reader (libjpeg-turbo) and identify.
#include <QPainter>
#include <QPainterPath>

#include "CanvasStep.h"
#include "GenerateRules.h"
#include "ShrinkOnLoad.h"
#include "SizeCapStep.h"
#include "batch_support.h"

namespace {

using namespace batchtest;

// The bounding box of the pixels differing from `background` by more than `tolerance`.
QRect ContentBox(const QImage& image, QColor background, int tolerance = 0) {
  // Converting to RGB32 first lets qRed, qGreen and qBlue read every input format the same way; a
  // channel must differ by strictly more than `tolerance`, so 0 counts any difference at all.
  const QImage x = image.convertToFormat(QImage::Format_RGB32);
  // A default QRect is null, and uniting a null rect with another yields the other, so the first
  // differing pixel starts the box; if no pixel differs the result stays null, which callers test
  // with isNull().
  QRect box;
  for (int y = 0; y < x.height(); ++y)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, y);
      if (std::abs(qRed(p) - background.red()) > tolerance || std::abs(qGreen(p) - background.green()) > tolerance ||
          std::abs(qBlue(p) - background.blue()) > tolerance)
        box |= QRect(col, y, 1, 1);
    }
  return box;
}

// With Format_ARGB32 and Qt::transparent this gives a fully transparent picture, which the cut-out
// case relies on.
QImage Plain(int w, int h, QColor color, QImage::Format format = QImage::Format_RGB32) {
  QImage img(w, h, format);
  img.fill(color);
  return img;
}

// The picture is taken by value so calls can be nested without touching the argument; the
// temporary QPainter ends at the semicolon, so painting is finished before the picture is
// returned.
QImage WithRect(QImage img, QRect r, QColor color) {
  QPainter(&img).fillRect(r, color);
  return img;
}

// Through the engine's JPEG writer and reader: the margin gets JPEG's noise.
QImage ThroughJpeg(const QImage& img, int quality) {
  // Writing and reading back leaves the codec's artefacts around the product, which the trim must
  // tolerate.
  const fs::path file = gallivo::test::freshDir("jpeg") / "noisy.jpg";
  WritePicture(file, img, ZV_TYPE_JPG, quality);
  return ReadPicture(file);
}

// The defaults (90 percent fill, trimming on, no enlarging, white) are what the expected sizes
// below assume: a 400 x 200 picture on Canvas({200, 200}) gets a 180 x 180 fill box and is placed
// at 180 x 90.
CanvasSettings Canvas(QSize size, int fill = 90, bool trim = true, bool enlarge = false, QColor color = Qt::white) {
  CanvasSettings c;
  c.size = size;
  c.fillPercent = fill;
  c.trim = trim;
  c.enlarge = enlarge;
  c.color = color;
  return c;
}

class CanvasTest : public BatchTest {};

TEST_F(CanvasTest, TheProductIsTrimmedFittedAndCentred) {
  const QColor grey(0xEE, 0xEE, 0xEE);
  QImage cutOut = Plain(300, 300, Qt::transparent, QImage::Format_ARGB32);
  cutOut = WithRect(cutOut, QRect(100, 120, 100, 50), Qt::blue);
  // Each case gives the expected trim rectangle and placed size; the size is the trimmed picture
  // fitted into the fill box with its aspect kept. For "fill 50 percent", 200 x 300 at 50 percent
  // gives a 100 x 150 box, so 400 x 400 becomes 100 x 100.
  const struct {
    const char* what;
    QImage picture;
    CanvasSettings canvas;
    QRect trim;    // what the trim keeps of the picture
    QSize placed;  // the product's size on the canvas
  } cases[] = {
      {"landscape, nothing to trim", Pattern(400, 200), Canvas({200, 200}), {0, 0, 400, 200}, {180, 90}},
      {"portrait", Pattern(200, 400), Canvas({200, 200}), {0, 0, 200, 400}, {90, 180}},
      {"square into a wide canvas", Pattern(300, 300), Canvas({400, 200}), {0, 0, 300, 300}, {180, 180}},
      {"fill 50 percent", Pattern(400, 400), Canvas({200, 300}, 50), {0, 0, 400, 400}, {100, 100}},
      {"smaller than the box stays as it is", Pattern(60, 40), Canvas({200, 200}), {0, 0, 60, 40}, {60, 40}},
      {"smaller, enlarged when allowed", Pattern(60, 40), Canvas({200, 200}, 90, true, true), {0, 0, 60, 40},
       {180, 120}},
      {"white margin with JPEG noise",
       ThroughJpeg(WithRect(Plain(320, 320, Qt::white), QRect(48, 64, 128, 64), QColor(40, 20, 10)), 75),
       Canvas({200, 200}), {48, 64, 128, 64}, {128, 64}},
      {"trimmed, then enlarged when allowed",
       WithRect(Plain(320, 320, Qt::white), QRect(48, 64, 128, 64), QColor(40, 20, 10)),
       Canvas({200, 200}, 90, true, true), {48, 64, 128, 64}, {180, 90}},
      {"margin kept when trimming is off", WithRect(Plain(300, 300, Qt::white), QRect(100, 100, 100, 50), Qt::red),
       Canvas({200, 200}, 90, false), {0, 0, 300, 300}, {180, 180}},
      {"a product touching the left edge is not cut",
       WithRect(Plain(300, 200, Qt::white), QRect(0, 50, 100, 100), Qt::red), Canvas({200, 200}),
       {0, 50, 100, 100}, {100, 100}},
      {"all background: nothing trimmed to nothing", Plain(100, 80, Qt::white), Canvas({200, 200}), {0, 0, 100, 80},
       {100, 80}},
      {"corners that agree on nothing: no trim",
       WithRect(WithRect(Plain(200, 100, Qt::white), QRect(0, 0, 20, 20), Qt::red), QRect(180, 80, 20, 20), Qt::blue),
       Canvas({200, 200}), {0, 0, 200, 100}, {180, 90}},
      {"transparent cut-out on a grey canvas", cutOut, Canvas({200, 200}, 90, true, true, grey),
       {100, 120, 100, 50}, {180, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The trim box is computed for every case, but it feeds the placement below only when trimming
    // is on.
    const QRect trim = TrimBox(c.picture);
    if (c.canvas.trim) {
      // JPEG's ringing may keep a pixel or two more around the product, never less of it.
      EXPECT_TRUE(trim.contains(c.trim)) << trim.x() << "," << trim.y() << " " << trim.width() << "x" << trim.height();
      // At most 4 extra pixels per axis are accepted for ringing.
      EXPECT_LE(trim.width() - c.trim.width(), 4);
      EXPECT_LE(trim.height() - c.trim.height(), 4);
    }
    // A scale of 1.0 says the picture is at full scale; the reduced-decode test below passes 4.0.
    const QImage out = LayOnCanvas(c.picture, 1.0, c.canvas);
    ASSERT_EQ(out.size(), c.canvas.size);
    // The expected placement comes from PlacedSize on the trimmed or untrimmed size, not from the
    // laid-out output; the 3 pixel tolerance absorbs rounding.
    const QSize placed = PlacedSize(c.canvas.trim ? trim.size() : c.picture.size(), c.canvas);
    EXPECT_LE(std::abs(placed.width() - c.placed.width()), 3) << placed.width();
    EXPECT_LE(std::abs(placed.height() - c.placed.height()), 3) << placed.height();
    // Centred: the margins left and right (top and bottom) differ by at most a pixel; outside
    // the product the canvas is exactly its colour.
    const QPoint at((c.canvas.size.width() - placed.width()) / 2, (c.canvas.size.height() - placed.height()) / 2);
    const QRect product(at, placed);
    const QImage rgb = out.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
      for (int x = 0; x < rgb.width(); ++x) {
        if (product.contains(x, y)) continue;
        // ASSERT leaves the test at the first wrong margin pixel rather than reporting thousands.
        ASSERT_EQ(QColor(rgb.pixel(x, y)), c.canvas.color) << x << "," << y;
      }
    }
    // With tolerance 8 the content box can be null, as for the all-white picture on a white
    // canvas, so the containment check is skipped then.
    const QRect content = ContentBox(out, c.canvas.color, 8);
    if (!content.isNull()) {
      EXPECT_TRUE(product.contains(content));
    }
  }
  // The cut-out's transparency became the canvas colour, its product stayed blue.
  const QImage laid = LayOnCanvas(cutOut, 1.0, Canvas({200, 200}, 90, true, true, grey));
  EXPECT_EQ(QColor(laid.pixel(100, 100)), QColor(Qt::blue));
  EXPECT_EQ(QColor(laid.pixel(5, 5)), grey);
}

TEST_F(CanvasTest, AReducedDecodeIsPlacedAsItsFullScalePicture) {
  // A 100 x 50 decode of a 400 x 200 picture: the full-scale product is larger than the box.
  const QImage out = LayOnCanvas(Pattern(100, 50), 4.0, Canvas({200, 200}));
  const QRect content = ContentBox(out, Qt::white);
  EXPECT_NEAR(content.width(), 180, 1);
  EXPECT_NEAR(content.height(), 90, 1);
}

TEST_F(CanvasTest, SettingsTurnTheCanvasIntoAStepAndAnEffect) {
  SettingsData s;
  // With default settings a non-empty refusal comes back; either the canvas or a file-size cap
  // alone clears it.
  EXPECT_FALSE(GenerateRefusal(3, s).isEmpty());
  s.bPhotoCanvas = 1;
  EXPECT_TRUE(GenerateRefusal(3, s).isEmpty());
  s.bPhotoCanvas = 0;
  s.nMaxFileKB = 200;
  EXPECT_TRUE(GenerateRefusal(3, s).isEmpty());

  // Red sits in the low byte, so 0x3060F0 reads as red F0, green 60, blue 30.
  s.nCanvasColor = 0x3060F0;  // 0x00BBGGRR
  EXPECT_EQ(CanvasSettings::FromSettings(s).color, QColor(0xF0, 0x60, 0x30));
  // Shrink-on-load aims at the fill box, twice that when trimming, nothing under a frame.
  s.bPhotoCanvas = 1;
  s.bPhotoResize = 1;
  s.nCanvasWidth = 1000;
  s.nCanvasHeight = 800;
  s.nCanvasFill = 90;
  s.bCanvasTrim = 0;
  // The fill box of 1000 x 800 at 90 percent is 900 x 720; trimming doubles the width to 1800, and
  // frames turn the target off with 0.
  EXPECT_EQ(ShrinkTargetFor(s, false, {}).width, 900);
  EXPECT_EQ(ShrinkTargetFor(s, false, {}).height, 720);
  s.bCanvasTrim = 1;
  EXPECT_EQ(ShrinkTargetFor(s, false, {}).width, 1800);
  s.bPhotoFrames = 1;
  EXPECT_EQ(ShrinkTargetFor(s, false, {}).width, 0);
}

TEST_F(CanvasTest, TheRunnerWritesTheCanvasSizeWithAWhiteBorder) {
  const fs::path photos = "/usr/share/backgrounds/mate/nature";
  ASSERT_TRUE(fs::exists(photos / "Wood.jpg")) << "photographs missing: install the Debian package mate-backgrounds";
  const fs::path out = gallivo::test::freshDir("canvas-out");
  const struct {
    const char* sets;
    QSize size;
    QColor color;
    int tolerance;  // on the decoded border: chroma subsampling moves other colours a little
  } cases[] = {
      {"--set bPhotoCanvas=1 --set bPhotoResize=1", {800, 800}, Qt::white, 0},
      {"--set bPhotoCanvas=1 --set nCanvasWidth=1200 --set nCanvasHeight=900 --set nCanvasFill=95 "
       "--set nCanvasColor=0x2080E0",
       {1200, 900}, QColor(0xE0, 0x80, 0x20), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    fs::remove_all(out);
    fs::create_directories(out);
    std::string said;
    // Paths are wrapped in single quotes for the shell, and 2>&1 sends error output into `said` as
    // well.
    const std::string command = "'" + (gallivo::test::buildDir() / "gallivo-batch").string() + "' -q -o '" +
                                out.string() + "' " + c.sets + " '" + (photos / "Wood.jpg").string() + "' 2>&1";
    ASSERT_EQ(gallivo::test::run(command, &said), 0) << said;
    const QImage result(Q(out / "wood.jpg"));
    ASSERT_FALSE(result.isNull()) << "no wood.jpg: " << said;
    EXPECT_EQ(result.size(), c.size);
    // Away from the 16 x 16 blocks the product touches, the border is the canvas colour. The
    // decoder's chroma upsampling reaches one pixel past a block.
    const QRect product = ContentBox(result, c.color, 24);
    // The content box is widened outward to 16-pixel boundaries, then by one pixel: a product
    // spanning x 40 to 759 gives blocks from 31 to 768.
    const QRect blocks = QRect(QPoint(product.left() / 16 * 16, product.top() / 16 * 16),
                               QPoint((product.right() / 16 + 1) * 16 - 1, (product.bottom() / 16 + 1) * 16 - 1))
                             .adjusted(-1, -1, 1, 1);
    const QImage rgb = result.convertToFormat(QImage::Format_RGB32);
    int off = 0;
    for (int y = 0; y < rgb.height(); ++y)
      for (int x = 0; x < rgb.width(); ++x) {
        if (blocks.contains(x, y)) continue;
        const QRgb p = rgb.pixel(x, y);
        // The comparison is a bool, so each pixel outside the tolerance adds one.
        off += std::abs(qRed(p) - c.color.red()) > c.tolerance || std::abs(qGreen(p) - c.color.green()) > c.tolerance ||
               std::abs(qBlue(p) - c.color.blue()) > c.tolerance;
      }
    EXPECT_EQ(off, 0);
    // The landscape photo fills the box's width, centred.
    const int fill = c.size == QSize(800, 800) ? 720 : 1140;
    EXPECT_NEAR(product.width(), fill, 2);
    EXPECT_NEAR(product.center().x(), c.size.width() / 2, 2);
    EXPECT_NEAR(product.center().y(), c.size.height() / 2, 2);
  }
}

TEST_F(CanvasTest, AShowcaseOnTheCanvasIsTheCanvasSize) {
  const fs::path photos = "/usr/share/backgrounds/mate/nature";
  const fs::path out = gallivo::test::freshDir("canvas-gif");
  std::string said;
  const std::string command = "'" + (gallivo::test::buildDir() / "gallivo-batch").string() + "' -q --gif '" +
                              (out / "show.gif").string() + "' --set bPhotoCanvas=1 --set nCanvasWidth=300 " +
                              "--set nCanvasHeight=240 '" + (photos / "Wood.jpg").string() + "' '" +
                              (photos / "Aqua.jpg").string() + "' 2>&1";
  ASSERT_EQ(gallivo::test::run(command, &said), 0) << said;
  ASSERT_TRUE(gallivo::test::haveTool("identify")) << "identify is missing: install the Debian package imagemagick";
  std::string frames;
  // identify prints one line per frame, with the page size (%W %H) and the frame size (%w %h); two
  // photos give two lines.
  ASSERT_EQ(gallivo::test::run("identify -format '%W %H %w %h\n' '" + (out / "show.gif").string() + "'", &frames), 0);
  EXPECT_EQ(frames, "300 240 300 240\n300 240 300 240\n");
}

}  // namespace

namespace {

using namespace batchtest;

const fs::path kPhotos = "/usr/share/backgrounds/mate/nature";

// A photograph decoded through the engine, resampled to `width` wide.
Picture Photo(const char* name, int width) {
  Picture image = Picture::Create();
  EXPECT_TRUE(image.Load(Q(kPhotos / name))) << name;
  // The product is taken in 64 bits so height times width cannot overflow, and max(..., 1) keeps
  // the division defined if the load failed.
  const int h = int(int64_t(image.Height()) * width / std::max(image.Width(), 1));
  EXPECT_TRUE(image.Resample(QSize(width, h)));
  return image;
}

class SizeCapTest : public BatchTest {};

TEST_F(SizeCapTest, TheHighestQualityThatFitsThenSmallerPictures) {
  ASSERT_TRUE(fs::exists(kPhotos / "Wood.jpg")) << "photographs missing: install the Debian package mate-backgrounds";
  const struct {
    const char* what;
    int width;
    int startQuality;
    // A cap of 0 means the picture's own size at quality 60, so lowering the quality alone can
    // reach it without scaling.
    int64_t cap;  // bytes; 0: the size at quality 60
    bool lowered, scaled;
  } cases[] = {
      {"fits as it is", 800, 85, int64_t(10) << 20, false, false},
      {"a lower quality fits", 800, 85, 0, true, false},
      {"a 4000 wide photo under 10 KB is scaled down", 4000, 80, 10 * 1024, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Picture image = Photo("Wood.jpg", c.width);
    // The cap is measured at quality 60 before the start quality is set, so the size before
    // fitting is counted at the start quality.
    image.SetJpegQuality(60);
    const int64_t cap = c.cap ? c.cap : image.EncodedSize(ZV_TYPE_JPG);
    image.SetJpegQuality(c.startQuality);
    const int64_t before = image.EncodedSize(ZV_TYPE_JPG);
    const CapResult r = FitUnderCap(image, cap);
    ASSERT_TRUE(r.fits);
    // FitUnderCap leaves the picture at the quality it reports, so re-encoding must give exactly
    // r.bytes.
    EXPECT_EQ(image.JpegQuality(), r.quality);
    EXPECT_EQ(image.EncodedSize(ZV_TYPE_JPG), r.bytes);
    EXPECT_LE(r.bytes, cap);
    EXPECT_EQ(r.quality < c.startQuality, c.lowered) << r.quality;
    EXPECT_EQ(r.scalePercent < 100, c.scaled) << r.scalePercent;
    if (!c.lowered) {
      // Counted with the export's options (optimised tables), never more than before.
      EXPECT_EQ(r.quality, c.startQuality);
      EXPECT_LE(r.bytes, before);
    }
    if (c.lowered && !c.scaled) {
      // The highest that fits: one step up does not.
      EXPECT_GE(r.quality, 60);
      // Raising the quality by one must overshoot the cap, which shows r.quality is the highest
      // that fits.
      image.SetJpegQuality(r.quality + 1);
      EXPECT_GT(image.EncodedSize(ZV_TYPE_JPG), cap);
    }
    if (c.scaled) {
      // The width follows scalePercent with integer truncation: a 4000 wide photo at 25 percent
      // would be 1000.
      EXPECT_EQ(image.Width(), c.width * r.scalePercent / 100);
      EXPECT_GE(image.Width(), kCapNarrowest);
    }
  }
}

TEST_F(SizeCapTest, TheRunnerKeepsEveryFileUnderTheCapAndNamesTheFittedOnes) {
  ASSERT_TRUE(fs::exists(kPhotos / "Wood.jpg")) << "photographs missing: install the Debian package mate-backgrounds";
  const fs::path out = gallivo::test::freshDir("cap-out");
  std::string said;
  // A 2000 x 2000 canvas makes each output large enough that the 60 KB cap has to act.
  const std::string command = "'" + (gallivo::test::buildDir() / "gallivo-batch").string() + "' -q -o '" +
                              out.string() + "' --set bPhotoCanvas=1 --set nCanvasWidth=2000 --set nCanvasHeight=2000 " +
                              "--set nMaxFileKB=60 '" + (kPhotos / "Wood.jpg").string() + "' '" +
                              (kPhotos / "Storm.jpg").string() + "' 2>&1";
  ASSERT_EQ(gallivo::test::run(command, &said), 0) << said;
  for (const char* name : {"wood.jpg", "storm.jpg"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(out / name)) << said;
    // The cap is 60 times 1024, that is 61440 bytes.
    EXPECT_LE(fs::file_size(out / name), 60u * 1024);
    EXPECT_FALSE(QImage(Q(out / name)).isNull());
  }
  // The runner's own output must report that at least one file was fitted.
  EXPECT_NE(said.find("fitted under the size cap"), std::string::npos) << said;
}

}  // namespace
