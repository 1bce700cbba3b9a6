// The step chain: which steps a chain holds for which settings, in their fixed order, and
// what the slimming, rotation, quality and preview steps do to real pictures.
#include <QSize>
#include <typeinfo>

#include "CornerStep.h"
#include "FlattenStep.h"
#include "FrameStep.h"
#include "GifSteps.h"
#include "JpegQualityStep.h"
#include "LoadStep.h"
#include "PreviewStep.h"
#include "ResizeStep.h"
#include "SaveStep.h"
#include "StepChain.h"
#include "UserRotationStep.h"
#include "batch_support.h"

namespace {

using namespace batchtest;

// The short name of a step, for comparing chains as text.
std::string StepName(const ProcessStep* s) {
  // Tries each known step type in turn and returns its short name. A step of any other type falls
  // back to the implementation's type name, so an unexpected step shows up in a failed chain
  // comparison instead of passing as a known one.
  if (dynamic_cast<const LoadStep*>(s)) return "Load";
  if (dynamic_cast<const UserRotationStep*>(s)) return "Rotate";
  if (dynamic_cast<const ResizeStep*>(s)) return "Resize";
  if (dynamic_cast<const FrameStep*>(s)) return "Frame";
  if (dynamic_cast<const CornerStep*>(s)) return "Corner";
  if (dynamic_cast<const JpegQualityStep*>(s)) return "Quality";
  if (dynamic_cast<const GifFitStep*>(s)) return "GifFit";
  if (dynamic_cast<const GifAddStep*>(s)) return "GifAdd";
  if (dynamic_cast<const SaveStep*>(s)) return "Save";
  if (dynamic_cast<const PreviewStep*>(s)) return "Preview";
  if (dynamic_cast<const FlattenStep*>(s)) return "Flatten";
  return typeid(*s).name();
}

std::string Names(const StepChain& chain) {
  std::string out;
  // Joins the names with single spaces and no leading or trailing space, so an empty chain gives
  // an empty string and a chain of Load and Save gives "Load Save".
  for (size_t i = 0; i < chain.Size(); ++i) out += (i ? " " : "") + StepName(chain.StepAt(i));
  return out;
}

class ChainTest : public BatchTest {};

// Each case starts from default settings, applies its own setters, then compares the step names of
// the export chain and of the preview chain. The preview chain always ends in Preview and keeps
// Quality even where the export chain, in showcase mode, drops Quality and Save and ends in GifFit
// GifAdd instead.
TEST_F(ChainTest, StepsFollowTheSettingsInTheFixedOrder) {
  struct Case {
    const char* what;
    std::function<void(CSetMgr&)> set;
    const char* exportChain;
    const char* previewChain;
  };
  const Case cases[] = {
      {"every effect off", [](CSetMgr&) {}, "Load Rotate Quality Flatten Save",
       "Load Rotate Quality Flatten Preview"},
      // The second resize is there for a frame; without one it finds nothing to do.
      {"slimming", [](CSetMgr& s) { s.set_bPhotoResize(1); },
       "Load Rotate Resize Resize Quality Flatten Save", "Load Rotate Resize Resize Quality Flatten Preview"},
      {"slimming and a frame: resize before and after it",
       [](CSetMgr& s) {
         s.set_bPhotoResize(1);
         s.set_bPhotoFrames(1);
         s.set_nFrameType(1);
       },
       "Load Rotate Resize Frame Resize Quality Flatten Save",
       "Load Rotate Resize Frame Resize Quality Flatten Preview"},
      {"frame without slimming",
       [](CSetMgr& s) {
         s.set_bPhotoFrames(1);
         s.set_nFrameType(1);
       },
       "Load Rotate Frame Quality Flatten Save", "Load Rotate Frame Quality Flatten Preview"},
      {"rounded corners, no frame",
       [](CSetMgr& s) {
         s.set_bPhotoFrames(1);
         s.set_nFrameType(0);
       },
       "Load Rotate Corner Quality Flatten Save", "Load Rotate Corner Quality Flatten Preview"},
      {"showcase writes no files", [](CSetMgr& s) { s.set_bPhotoGIF(1); },
       "Load Rotate Flatten GifFit GifAdd", "Load Rotate Quality Flatten Preview"},
      {"showcase with slimming and corners",
       [](CSetMgr& s) {
         s.set_bPhotoGIF(1);
         s.set_bPhotoResize(1);
         s.set_bPhotoFrames(1);
         s.set_nFrameType(0);
       },
       "Load Rotate Resize Resize Corner Flatten GifFit GifAdd",
       "Load Rotate Resize Resize Corner Quality Flatten Preview"},
      {"frame type outside 0 and 1 gives neither",
       [](CSetMgr& s) {
         s.set_bPhotoFrames(1);
         s.set_nFrameType(7);
       },
       "Load Rotate Quality Flatten Save", "Load Rotate Quality Flatten Preview"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The settings manager is a single shared instance, so it is reset before every case; without
    // this a setter from an earlier case, such as bPhotoGIF, would change the chains of all later
    // ones.
    CSetMgr::Instance().ResetToDefaults();
    c.set(CSetMgr::Instance());
    EXPECT_EQ(Names(ExportChainOf()), c.exportChain);
    EXPECT_EQ(Names(BuildPreviewChain(PlanOf())), c.previewChain);
  }
}

// The target width comes from the simple type: 0 gives 310, 1 gives 500, 2 gives 700 and 3 the
// custom width. Heights follow the ratio and are cut down, not rounded: 311 x 1000 to width 310
// gives 1000 * 310 / 311 = 996.8, so 996; 3001 x 3 to 3000 gives 2. A source no wider than the
// target stays as it is.
TEST_F(ChainTest, ResizeShrinksToTheTargetWidthAndNeverEnlarges) {
  struct Case {
    QSize source;
    int simpleType, customWidth;
    QSize expected;
  };
  const Case cases[] = {
      {{2000, 1500}, 1, 310, {500, 375}},
      {{500, 800}, 1, 310, {500, 800}},   // exactly the width: unchanged
      {{301, 1000}, 0, 310, {301, 1000}},
      {{311, 1000}, 0, 310, {310, 996}},
      {{1400, 700}, 2, 310, {700, 350}},
      {{1280, 960}, 3, 640, {640, 480}},
      {{3001, 3}, 3, 3000, {3000, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height() << " type "
                                    << c.simpleType);
    // Settings are not reset inside this loop; every case overwrites the three fields the resize
    // width is read from.
    CSetMgr& s = CSetMgr::Instance();
    s.set_bPhotoResize(1);
    s.set_nResizeSimpleType(c.simpleType);
    s.set_nResizeWidth(c.customWidth);
    ImageSlot slot;
    slot.image = EngineImage(Pattern(c.source.width(), c.source.height()));
    // The step gets its width from the settings as they are now, and reports success whether it
    // shrinks the picture or leaves it alone.
    EXPECT_TRUE(ResizeStep(SlimWidth(Settings())).Process(PictureItem{}, slot));
    EXPECT_EQ(PictureView(slot.image).Size(), c.expected);
    slot.image.reset();
  }
}

// With slimming on and the custom size (type 3), level 0, 1 and 2 give 85, 75 and 65, and a level
// out of range such as 120 or -1 gives 80. The other sizes always give 80, whatever the level, and
// with slimming off the result is 0.
TEST_F(ChainTest, QualityComesFromTheLevelOnlyForTheCustomSize) {
  struct Case {
    int resize, simpleType, level, expected;  // 0: the engine's default is kept
  };
  const Case cases[] = {
      {1, 3, 0, 85}, {1, 3, 1, 75}, {1, 3, 2, 65}, {1, 3, 120, 80}, {1, 3, -1, 80},
      {1, 0, 2, 80}, {1, 1, 2, 80}, {1, 2, 0, 80}, {0, 3, 0, 0},    {0, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "resize " << c.resize << " type " << c.simpleType << " level " << c.level);
    CSetMgr& s = CSetMgr::Instance();
    s.set_bPhotoResize(c.resize);
    s.set_nResizeSimpleType(c.simpleType);
    s.set_nResizeQuality(c.level);
    EXPECT_EQ(SlimQuality(s.Data()), c.expected);
    ImageSlot slot;
    slot.image = EngineImage(Pattern(8, 8));
    // The quality is read before the step runs, so a case that expects 0 can check that the step
    // left the engine's own quality untouched.
    const int before = PictureView(slot.image).JpegQuality();
    EXPECT_TRUE(JpegQualityStep(SlimQuality(Settings())).Process(PictureItem{}, slot));
    EXPECT_EQ(PictureView(slot.image).JpegQuality(), c.expected ? c.expected : before);
    slot.image.reset();
  }
}

TEST_F(ChainTest, StepsRefuseAnEmptySlot) {
  // The collector is declared before the steps, so it is destroyed after them and outlives the
  // GifAddStep that holds it.
  GifCollector collector;
  const std::unique_ptr<ProcessStep> steps[] = {
      std::make_unique<UserRotationStep>(),
      std::make_unique<ResizeStep>(310),
      std::make_unique<JpegQualityStep>(80),
      std::make_unique<CornerStep>(20, TopLeft),
      std::make_unique<SaveStep>(QStringLiteral("/tmp/"), false),
      std::make_unique<PreviewStep>(),
      std::make_unique<GifFitStep>(QSize(500, 500)),
      std::make_unique<GifAddStep>(collector),
  };
  for (const auto& step : steps) {
    ImageSlot slot;
    // Every slot here has no image; each step must refuse it by returning false, so SaveStep never
    // gets as far as writing anything.
    EXPECT_FALSE(step->Process(PictureItem{}, slot)) << StepName(step.get());
  }
}

// With simple type 1 the width after rotation becomes 500. Type 0 keeps 2000 x 1000 and scales by
// 0.25, leaving a 25-pixel marker at top-left. Type 1 turns it right to 1000 x 2000, then scales
// by 0.5, so the marker is 50 pixels at the top-right. Type 2 puts it at bottom-right of 500 x
// 250, and type 3 at bottom-left of 500 x 1000. Each probe point lies inside the marker.
TEST_F(ChainTest, UserRotationTurnsClockwiseBeforeTheResize) {
  const fs::path dir = gallivo::test::freshDir("rotate");
  // Red marker in the top-left corner of a 2000 x 1000 picture.
  QImage source = Pattern(2000, 1000);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) source.setPixel(x, y, qRgb(255, 0, 0));
  WritePicture(dir / "wide.png", source, ZV_TYPE_PNG);
  struct Case {
    int rotation;
    QSize size;
    QPoint marker;  // where the top-left marker ends up (top-left based)
  };
  const Case cases[] = {
      {0, {500, 250}, {10, 10}},
      {1, {500, 1000}, {490, 10}},   // turned right first, then 500 wide
      {2, {500, 250}, {490, 240}},
      {3, {500, 1000}, {10, 990}},
  };
  CSetMgr::Instance().set_bPhotoResize(1);
  CSetMgr::Instance().set_nResizeSimpleType(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    StepChain chain;
    chain.Append(std::make_unique<LoadStep>());
    chain.Append(std::make_unique<UserRotationStep>());
    chain.Append(std::make_unique<ResizeStep>(SlimWidth(Settings())));
    PictureItem item = PictureItemFor(Q(dir / "wide.png"), c.rotation);
    ImageSlot slot;
    for (size_t i = 0; i < chain.Size(); ++i)
      ASSERT_TRUE(const_cast<ProcessStep*>(chain.StepAt(i))->Process(item, slot));
    const QImage out = PictureView(slot.image).ToQImage();
    slot.image.reset();
    EXPECT_EQ(out.size(), c.size);
    const QRgb m = out.pixel(c.marker);
    // Thresholds instead of an exact red allow for resampling blending the marker with the pattern
    // near its edge.
    EXPECT_GT(qRed(m), 200);
    EXPECT_LT(qGreen(m), 60);
  }
}

// A truncated JPEG and a file that does not exist must both stop the chain with the Unreadable
// failure and leave no image in the slot.
TEST_F(ChainTest, UnreadablePictureStopsTheChainAndLeavesNothing) {
  const fs::path dir = gallivo::test::freshDir("unreadable");
  // Provokes a decoder failure: JPEG start bytes followed by nothing usable.
  {
    std::FILE* f = std::fopen((dir / "broken.jpg").c_str(), "wb");
    const unsigned char bytes[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1};
    std::fwrite(bytes, 1, sizeof bytes, f);
    std::fclose(f);
  }
  CSetMgr::Instance().set_strExportDir(Q(dir / "out"));
  // One export chain is built once and reused for both files.
  StepChain chain = ExportChainOf();
  struct Case {
    const char* file;
    FailureKind kind;
  };
  const Case cases[] = {{"broken.jpg", FailureKind::Unreadable}, {"missing.jpg", FailureKind::Unreadable}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ImageSlot slot;
    EXPECT_FALSE(chain.ProcessOne(PictureItemFor(Q(dir / c.file)), slot));
    EXPECT_EQ(slot.failure, c.kind);
    EXPECT_FALSE(slot.image);
  }
}

// The preview keeps the ratio inside 320 x 320 and never enlarges: 1000 x 500 becomes 320 x 160,
// and 500 x 1000 becomes 160 x 320. For 2000 x 3 the height 3 * 320 / 2000 = 0.48 comes out as 1,
// not 0.
TEST_F(ChainTest, PreviewFitsInto320WithoutEnlarging) {
  struct Case {
    QSize source, expected;
  };
  const Case cases[] = {{{1000, 500}, {320, 160}},
                        {{200, 100}, {200, 100}},
                        {{500, 1000}, {160, 320}},
                        {{320, 320}, {320, 320}},
                        {{2000, 3}, {320, 1}}};
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewSize(c.source.width(), c.source.height()), c.expected);
    ImageSlot slot;
    slot.image = EngineImage(Pattern(c.source.width(), c.source.height()));
    EXPECT_TRUE(PreviewStep().Process(PictureItem{}, slot));
    // PreviewStep hands the picture over to slot.preview and leaves slot.image empty.
    EXPECT_FALSE(slot.image);
    EXPECT_EQ(slot.preview.size(), c.expected);
  }
}

// A preview that was called off stops: before its first step when the flag is already set,
// and a clear flag lets the picture through as if there were none.
TEST_F(ChainTest, CancelFlagStopsThePreviewChain) {
  // Three cases: no flag at all, a clear flag, and a flag already set before the first step. Only
  // the set flag stops the picture, and then it leaves no preview.
  const fs::path dir = gallivo::test::freshDir("cancelled");
  ASSERT_TRUE(Pattern(640, 480).save(Q(dir / "p.jpg"), "JPG", 90));
  const PictureItem item = PictureItemFor(Q(dir / "p.jpg"));
  struct Case {
    const char* what;
    bool giveFlag, flagSet, through;
  };
  const Case cases[] = {
      {"no flag", false, false, true}, {"flag clear", true, false, true}, {"flag set", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag is declared before the chain, so it is destroyed after it and the pointer given to
    // SetCancelFlag stays valid for the chain's whole life.
    std::atomic<bool> cancel{c.flagSet};
    StepChain chain = BuildPreviewChain(PlanOf({item}));
    if (c.giveFlag) chain.SetCancelFlag(&cancel);
    ImageSlot slot;
    EXPECT_EQ(chain.ProcessOne(item, slot), c.through);
    EXPECT_EQ(slot.preview.isNull(), !c.through);
    EXPECT_FALSE(slot.image);
  }
}

}  // namespace
