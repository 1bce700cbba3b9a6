#include "StepChain.h"

#include "CanvasStep.h"
#include "CornerStep.h"
#include "ExportPlan.h"
#include "FlattenStep.h"
#include "FrameStep.h"
#include "GifSteps.h"
#include "JpegQualityStep.h"
#include "LoadStep.h"
#include "PictureMarkStep.h"
#include "PreviewStep.h"
#include "ResizeStep.h"
#include "SaveStep.h"
#include "ShrinkOnLoad.h"
#include "SizeCapStep.h"
#include "TextMarkStep.h"
#include "UserRotationStep.h"

void StepChain::Append(std::unique_ptr<ProcessStep> step) {
  if (step) steps_.push_back(std::move(step));
}

bool StepChain::ProcessOne(const PictureItem& item, ImageSlot& slot) {
  slot = ImageSlot{};
  return ProcessLoaded(item, slot);
}

bool StepChain::ProcessLoaded(const PictureItem& item, ImageSlot& slot) {
  slot.cancel = cancel_;
  bool through = true;
  for (const auto& step : steps_) {
    if (cancel_ && cancel_->load()) {
      through = false;
      slot.Fail(FailureKind::Other, QStringLiteral("cancelled"));
      break;
    }
    if (!step->Process(item, slot)) {
      through = false;
      // A step that stops without saying why: the picture simply did not make it.
      if (slot.failure == FailureKind::None) slot.Fail(FailureKind::Other);
      break;
    }
  }
  // Whatever a stopping step left in the slot goes back to the engine now.
  slot.image.reset();
  return through;
}

namespace {

struct ChainInputs {
  const ExportPlan& plan;
  const ShowcaseRun* showcase;  // null: no showcase steps
  bool withLoad = true;         // false: the picture comes decoded
};

using Condition = bool (*)(const SettingsData&);
using Factory = std::unique_ptr<ProcessStep> (*)(const ChainInputs&);

struct ChainRow {
  Condition when;
  Factory make;
};

bool always(const SettingsData&) { return true; }
// With the canvas on, the canvas sets the size: the slimming width is not applied.
bool slimming(const SettingsData& s) { return s.bPhotoResize == 1 && !CanvasOn(s); }
bool framing(const SettingsData& s) { return s.nFrameType == 1 && s.bPhotoFrames == 1; }
bool rounding(const SettingsData& s) { return s.nFrameType == 0 && s.bPhotoFrames == 1; }
bool textMark(const SettingsData& s) { return s.nMarkStyle == 0 && s.bPhotoMark == 1; }
bool pictureMark(const SettingsData& s) { return s.nMarkStyle == 1 && s.bPhotoMark == 1; }
bool showcase(const SettingsData& s) { return s.bPhotoGIF == 1; }
bool writing(const SettingsData& s) { return s.bPhotoGIF == 0; }
bool capped(const SettingsData& s) { return writing(s) && SizeCapBytes(s) > 0; }

// Each step built from its parameters, one line each.
LoadStep loadStepFor(const ChainInputs& in) {
  const QSize canvas = in.showcase ? in.showcase->canvas : QSize();
  return LoadStep(ShrinkTargetFor(in.plan.settings, in.plan.exactDecode, canvas));
}
std::unique_ptr<ProcessStep> load(const ChainInputs& in) {
  return in.withLoad ? std::make_unique<LoadStep>(loadStepFor(in)) : nullptr;
}
std::unique_ptr<ProcessStep> turn(const ChainInputs&) { return std::make_unique<UserRotationStep>(); }
std::unique_ptr<ProcessStep> resize(const ChainInputs& in) {
  return std::make_unique<ResizeStep>(SlimWidth(in.plan.settings));
}
std::unique_ptr<ProcessStep> frame(const ChainInputs& in) {
  return std::make_unique<FrameStep>(in.plan.framePath, in.plan.settings.nFrameFileIndex);
}
std::unique_ptr<ProcessStep> corners(const ChainInputs& in) {
  const SettingsData& s = in.plan.settings;
  return std::make_unique<CornerStep>(CornerRadius(s.nFrameRoundRize), CornerSet(s.nFrameRoundPos));
}
std::unique_ptr<ProcessStep> canvas(const ChainInputs& in) {
  return std::make_unique<CanvasStep>(CanvasSettings::FromSettings(in.plan.settings));
}
std::unique_ptr<ProcessStep> textMarkStep(const ChainInputs& in) {
  return std::make_unique<TextMarkStep>(TextMarkSettings::FromSettings(in.plan.settings));
}
std::unique_ptr<ProcessStep> pictureMarkStep(const ChainInputs& in) {
  return std::make_unique<PictureMarkStep>(PictureMarkSettings::FromSettings(in.plan.settings));
}
std::unique_ptr<ProcessStep> quality(const ChainInputs& in) {
  return std::make_unique<JpegQualityStep>(SlimQuality(in.plan.settings));
}
std::unique_ptr<ProcessStep> gifFit(const ChainInputs& in) {
  return in.showcase ? std::make_unique<GifFitStep>(in.showcase->canvas) : nullptr;
}
std::unique_ptr<ProcessStep> gifAdd(const ChainInputs& in) {
  return in.showcase ? std::make_unique<GifAddStep>(in.showcase->collector) : nullptr;
}
std::unique_ptr<ProcessStep> sizeCap(const ChainInputs& in) {
  return std::make_unique<SizeCapStep>(SizeCapBytes(in.plan.settings));
}
std::unique_ptr<ProcessStep> save(const ChainInputs& in) {
  return std::make_unique<SaveStep>(in.plan.ExportFolder(), in.plan.settings.bPkvToJpg != 0,
                                    in.plan.settings.bKeepTree == 1);
}
std::unique_ptr<ProcessStep> preview(const ChainInputs&) { return std::make_unique<PreviewStep>(); }
std::unique_ptr<ProcessStep> flatten(const ChainInputs&) { return std::make_unique<FlattenStep>(); }

// The steps shared by both chains, in their fixed order (positions 1 to 8, the canvas between
// the frame or corners and the watermark).
const ChainRow kEffectRows[] = {
    {always, load},                  // 1
    {always, turn},                  // 2
    {slimming, resize},              // 3
    {framing, frame},                // 4
    {slimming, resize},              // 5: brings a framed picture back to the width
    {rounding, corners},             // 6
    {CanvasOn, canvas},
    {textMark, textMarkStep},        // 7
    {pictureMark, pictureMarkStep},  // 8
};

// What ends an export chain (positions 9 and 10).
const ChainRow kExportTail[] = {
    {writing, quality},  // 9
    {always, flatten},   // on white: neither a JPEG nor a showcase frame keeps transparency
    {showcase, gifFit},  // 10, showcase
    {showcase, gifAdd},
    {capped, sizeCap},
    {writing, save},  // 10, one file per picture
};

// What ends a preview chain: never saves.
const ChainRow kPreviewTail[] = {
    {always, quality},
    {always, flatten},  // the preview shows what the export writes
    {capped, sizeCap},
    {always, preview},
};

template <size_t N>
void appendRows(StepChain& chain, const ChainRow (&rows)[N], const ChainInputs& in) {
  for (const ChainRow& row : rows)
    if (row.when(in.plan.settings)) chain.Append(row.make(in));
}

}  // namespace

StepChain BuildExportChain(const ExportPlan& plan, const ShowcaseRun* showcaseRun) {
  const ChainInputs in{plan, showcaseRun};
  StepChain chain;
  appendRows(chain, kEffectRows, in);
  appendRows(chain, kExportTail, in);
  return chain;
}

SharedDecodeChain BuildSharedDecodeChain(const ExportPlan& plan) {
  const ChainInputs in{plan, nullptr, false};
  SharedDecodeChain shared{loadStepFor(in), {}};
  appendRows(shared.rest, kEffectRows, in);
  appendRows(shared.rest, kExportTail, in);
  return shared;
}

StepChain BuildPreviewChain(const ExportPlan& plan) {
  const ChainInputs in{plan, nullptr};
  StepChain chain;
  appendRows(chain, kEffectRows, in);
  appendRows(chain, kPreviewTail, in);
  return chain;
}
