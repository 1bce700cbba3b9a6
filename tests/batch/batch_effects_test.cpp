// Rounded corners, frames and the size estimate on engine pictures.
#include <QFile>
#include <thread>

#include "CornerStep.h"
#include "FrameCatalogue.h"
#include "FrameStep.h"
#include "JpegOptions.h"
#include "SizeEstimate.h"
#include "batch_support.h"

namespace {

using namespace batchtest;

// The steps as the chain builds them from the current settings.
CornerStep CurrentCorners() {
  // Builds the corner step as the chain would: the radius from nFrameRoundRize and the corner
  // combination from nFrameRoundPos.
  return CornerStep(CornerRadius(Settings().nFrameRoundRize), CornerSet(Settings().nFrameRoundPos));
}
FrameStep CurrentFrame() {
  const ExportPlan plan = PlanOf();
  return FrameStep(plan.framePath, plan.settings.nFrameFileIndex);
}

class EffectsTest : public BatchTest {};

QImage Grey(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(100, 100, 100));
  return img;
}

// Runs one step on a copy of the picture and gives the result.
QImage Apply(ProcessStep& step, const QImage& picture, ImageSlot* outcome = nullptr, bool* through = nullptr) {
  ImageSlot slot;
  slot.image = EngineImage(picture);
  const bool ok = step.Process(PictureItem{}, slot);
  if (through) *through = ok;
  QImage out = PictureView(slot.image).ToQImage();
  slot.image.reset();
  if (outcome) *outcome = std::move(slot);
  return out;
}

bool White(QRgb p) { return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255; }
// Exactly the grey that Grey fills with, so any change by a step shows.
bool Unchanged(QRgb p) { return qRed(p) == 100 && qGreen(p) == 100 && qBlue(p) == 100; }

TEST_F(EffectsTest, CornerMaskIsWhiteOutsideTheArcAndBlackInside) {
  const QImage mask = CornerMask(20);
  ASSERT_EQ(mask.size(), QSize(20, 20));
  EXPECT_TRUE(White(mask.pixel(0, 0)));
  // The mask is compared without its alpha byte.
  EXPECT_EQ(mask.pixel(19, 19) & 0xFFFFFF, 0u);
  EXPECT_EQ(mask.pixel(10, 10) & 0xFFFFFF, 0u);  // inside the circle of radius 20 around (20, 20)
  // Along the arc the edge is anti-aliased: some grey between white and black.
  bool grey = false;
  for (int x = 0; x < 20; ++x) {
    const int v = qRed(mask.pixel(x, 3));
    grey = grey || (v > 0 && v < 255);
  }
  EXPECT_TRUE(grey);
}

// Combinations 0 to 10 each pick their own corners, and 11 or -1 pick none. With radius 20, each
// chosen corner pixel turns white and the pixel 19 pixels in, inside the arc, stays grey. The
// middle is never touched.
TEST_F(EffectsTest, CornersFollowTheCombination) {
  struct Case {
    int combination;
    bool tl, tr, br, bl;  // which corners turn white
  };
  const Case cases[] = {
      {0, true, true, true, true},     {1, true, false, false, false},  {2, false, false, false, true},
      {3, false, true, false, false},  {4, false, false, true, false},  {5, true, false, false, true},
      {6, false, true, true, false},   {7, true, true, false, false},   {8, false, false, true, true},
      {9, true, false, true, false},   {10, false, true, false, true},  {11, false, false, false, false},
      {-1, false, false, false, false},
  };
  CSetMgr& s = CSetMgr::Instance();
  s.set_nFrameRoundRize(1);  // radius 20
  const int w = 300, h = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combination);
    s.set_nFrameRoundPos(c.combination);
    CornerStep step = CurrentCorners();
    bool through = false;
    const QImage out = Apply(step, Grey(w, h), nullptr, &through);
    EXPECT_TRUE(through);
    ASSERT_EQ(out.size(), QSize(w, h));
    const struct {
      bool expected;
      QPoint corner, inner;
    } corners[] = {
        {c.tl, {0, 0}, {19, 19}},
        {c.tr, {w - 1, 0}, {w - 20, 19}},
        {c.br, {w - 1, h - 1}, {w - 20, h - 20}},
        {c.bl, {0, h - 1}, {19, h - 20}},
    };
    for (const auto& k : corners) {
      EXPECT_EQ(White(out.pixel(k.corner)), k.expected) << k.corner.x() << "," << k.corner.y();
      // A corner pixel is either pure white or untouched grey, never anything between.
      EXPECT_EQ(Unchanged(out.pixel(k.corner)), !k.expected);
      EXPECT_TRUE(Unchanged(out.pixel(k.inner))) << k.inner.x() << "," << k.inner.y();
    }
    EXPECT_TRUE(Unchanged(out.pixel(w / 2, h / 2)));
  }
}

TEST_F(EffectsTest, CornerRadiusChoices) {
  struct Case {
    int choice, radius;
  };
  // Only choices 0, 1 and 2 give a radius (10, 20, 30); anything else gives 0.
  const Case cases[] = {{0, 10}, {1, 20}, {2, 30}, {3, 0}, {7, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(CornerRadius(c.choice), c.radius) << c.choice;
  // Radius 0 leaves the picture as it is.
  CSetMgr::Instance().set_nFrameRoundRize(7);
  CornerStep step = CurrentCorners();
  const QImage out = Apply(step, Grey(50, 40));
  EXPECT_TRUE(Unchanged(out.pixel(0, 0)));
}

TEST_F(EffectsTest, PictureSmallerThanTheRadiusIsClipped) {
  // A radius of 30 on a 12 x 8 picture still succeeds, keeps the size and whitens the corner.
  CSetMgr::Instance().set_nFrameRoundRize(2);  // 30 on a 12 x 8 picture
  CornerStep step = CurrentCorners();
  bool through = false;
  const QImage out = Apply(step, Grey(12, 8), nullptr, &through);
  EXPECT_TRUE(through);
  EXPECT_EQ(out.size(), QSize(12, 8));
  EXPECT_TRUE(White(out.pixel(0, 0)));
}

// The window's ratio is applied to the picture width and the middle band of that height is kept.
// For a window of 400 x 300 on 600 x 800, 600 * 300 / 400 = 450, so the band runs from 175 to 625.
// On 1000 x 1000 with a 200 x 100 window it is 500, so 250 to 750. An all-zero rectangle means no
// crop.
TEST_F(EffectsTest, FrameCropKeepsTheMiddleBandOfTheWindowsShape) {
  struct Case {
    uint32_t w, h;
    ZvRect window;
    ZvRect crop;
  };
  const Case cases[] = {
      {600, 800, {0, 0, 400, 300}, {0, 175, 600, 625}},
      {600, 400, {0, 0, 400, 300}, {0, 0, 0, 0}},     // h' = 450 >= 400: no crop
      {1000, 1000, {10, 20, 210, 120}, {0, 250, 1000, 750}},
      {600, 800, {5, 5, 5, 300}, {0, 0, 0, 0}},       // a window without width
      {600, 800, {0, 300, 400, 0}, {0, 0, 0, 0}},     // upside-down window: no shape
  };
  for (const Case& c : cases) {
    const ZvRect r = FrameCrop(c.w, c.h, c.window);
    EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom),
              std::tie(c.crop.left, c.crop.top, c.crop.right, c.crop.bottom))
        << c.w << "x" << c.h;
  }
}

// Loads the frames shipped with the program; every entry must frame a 300 x 200 picture into a
// larger one. An index past the end, -1 or 100000 must fail the picture with FrameMissing.
TEST_F(EffectsTest, FrameFromTheCatalogueAndItsFailures) {
  FrameCatalogue& catalogue = FrameCatalogue::Instance();
  catalogue.Clear();
  ASSERT_TRUE(catalogue.LoadCatalogue()) << FrameCatalogue::FramesFolder().toStdString();
  ASSERT_GT(catalogue.Count(), 0);
  CSetMgr& s = CSetMgr::Instance();
  // Every shipped frame puts the picture into a larger one.
  for (int i = 0; i < catalogue.Count(); ++i) {
    SCOPED_TRACE(catalogue.Entry(i)->framePath.toStdString());
    s.set_nFrameFileIndex(i);
    FrameStep step = CurrentFrame();
    bool through = false;
    const QImage out = Apply(step, Pattern(300, 200), nullptr, &through);
    EXPECT_TRUE(through);
    EXPECT_FALSE(out.isNull());
    EXPECT_GT(out.width() * out.height(), 300 * 200);
  }
  // Outside the catalogue: the picture fails with its reason.
  for (int index : {catalogue.Count(), -1, 100000}) {
    s.set_nFrameFileIndex(index);
    FrameStep step = CurrentFrame();
    ImageSlot outcome;
    bool through = true;
    Apply(step, Pattern(30, 20), &outcome, &through);
    EXPECT_FALSE(through);
    EXPECT_EQ(outcome.failure, FailureKind::FrameMissing);
  }
}

// A catalogue of three entries: a file that does not exist, a file of an unknown kind, and a
// broken frame file. The first two fail with FrameMissing; the broken one lets the picture through
// unframed at its own size.
TEST_F(EffectsTest, FrameFilesThatAreMissingUnknownOrBroken) {
  const fs::path dir = gallivo::test::freshDir("frames");
  // Provokes the template's load failure: a multi-window frame file of garbage bytes.
  {
    QFile f(Q(dir / "broken.zlve"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a frame file at all");
  }
  QFile(Q(dir / "frame.xyz")).open(QIODevice::WriteOnly);  // a kind the engine does not know
  {
    QFile xml(Q(dir / "frames_config.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<frames>"
              "<item><frame_name>gone</frame_name><frame_path>gone.zlve</frame_path></item>"
              "<item><frame_name>odd</frame_name><frame_path>frame.xyz</frame_path></item>"
              "<item><frame_name>broken</frame_name><frame_path>broken.zlve</frame_path></item>"
              "</frames>");
  }
  FrameCatalogue& catalogue = FrameCatalogue::Instance();
  catalogue.Clear();
  ASSERT_TRUE(catalogue.LoadCatalogueFrom(Q(dir / "frames_config.xml"), Q(dir) + QLatin1Char('/')));
  struct Case {
    int index;
    bool through;
    FailureKind failure;
  };
  const Case cases[] = {
      {0, false, FailureKind::FrameMissing},
      {1, false, FailureKind::FrameMissing},
      {2, true, FailureKind::None},  // cannot be opened: the picture goes on unframed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    CSetMgr::Instance().set_nFrameFileIndex(c.index);
    FrameStep step = CurrentFrame();
    ImageSlot outcome;
    // Starts at the opposite of the expected value, so the check proves Apply wrote it.
    bool through = !c.through;
    const QImage out = Apply(step, Pattern(30, 20), &outcome, &through);
    EXPECT_EQ(through, c.through);
    EXPECT_EQ(outcome.failure, c.failure);
    if (c.through) { EXPECT_EQ(out.size(), QSize(30, 20)); }
  }
  // Empties the shared catalogue so it no longer lists the temporary folder.
  catalogue.Clear();
}

// The frame makes the 310-wide picture larger; the second resize must bring the written file back
// to width 310.
TEST_F(EffectsTest, ResizeRunsAgainAfterTheFrame) {
  FrameCatalogue::Instance().Clear();
  ASSERT_TRUE(FrameCatalogue::Instance().LoadCatalogue());
  const fs::path src = gallivo::test::freshDir("reframe-src"), out = gallivo::test::freshDir("reframe-out");
  WritePicture(src / "wide.jpg", Pattern(1200, 800));
  CSetMgr& s = CSetMgr::Instance();
  s.set_bPhotoResize(1);
  s.set_nResizeSimpleType(0);  // 310
  s.set_bPhotoFrames(1);
  s.set_nFrameType(1);
  s.set_nFrameFileIndex(0);
  s.set_strExportDir(Q(out) + QLatin1Char('/'));
  const ExportSummary summary = RunJob(Items({src / "wide.jpg"}));
  ASSERT_EQ(summary.written, 1);
  EXPECT_EQ(ReadPicture(out / "wide.jpg").width(), 310);
}

// The estimate as described: every pixel set one by one through the engine, encoded with the
// options the export saves with.
int32_t EstimateByPixels(int32_t n, int32_t q) {
  // A blank n x n 24-bit picture is filled pixel by pixel from x and y, then encoded as JPEG at
  // quality q with the export's options. It returns 0 if the picture cannot be created or the
  // encoded size is not positive.
  Picture image = Picture::Create();
  if (!image.CreateBlank(n, n, 24, ZV_TYPE_BMP)) return 0;
  for (int32_t x = 0; x < n; ++x)
    for (int32_t y = 0; y < n; ++y) {
      const ZvRGBQuad c{uint8_t(x % 256), uint8_t((y >> (x % 8)) % 256), uint8_t((x >> (x % 8)) % 256), 0};
      image.SetPixelColor(x, y, c);
    }
  image.SetJpegQuality(q);
  image.SetCodecOption(ZV_TYPE_JPG, ExportJpegOptions(image.CodecOption(ZV_TYPE_JPG), image.Size()));
  const int64_t size = image.EncodedSize(ZV_TYPE_JPG);
  return size > 0 ? int32_t(size) : 0;
}

// The estimate must equal the pixel-by-pixel reference exactly for every size. Quality 85 must
// cost more than 65, and sizes 0, -5 and 100000 must all give 0.
TEST_F(EffectsTest, SizeEstimateMatchesThePixelByPixelPicture) {
  struct Case {
    int32_t n, q;
  };
  const Case cases[] = {{1, 75}, {37, 85}, {310, 75}, {500, 65}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const int32_t bytes = SizeEstimate(c.n, c.q);
    EXPECT_GT(bytes, 0);
    EXPECT_EQ(bytes, EstimateByPixels(c.n, c.q));
  }
  // Higher quality costs more bytes.
  EXPECT_GT(SizeEstimate(500, 85), SizeEstimate(500, 65));
  EXPECT_EQ(SizeEstimate(0, 75), 0);
  EXPECT_EQ(SizeEstimate(-5, 75), 0);
  EXPECT_EQ(SizeEstimate(100000, 75), 0);  // refused, not allocated
}

TEST_F(EffectsTest, SizeEstimateFromSeveralThreadsAtOnce) {
  const int32_t expected = SizeEstimate(300, 75);
  int32_t got[4] = {};
  std::vector<std::thread> threads;
  // Each thread writes only its own element of got, and all threads are joined before the results
  // are read; every result must equal the single-threaded one.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { got[i] = SizeEstimate(300, 75); });
  for (auto& t : threads) t.join();
  for (int32_t g : got) EXPECT_EQ(g, expected);
}

}  // namespace
