// StepChain: the ordered steps built from a plan, each with its parameters. One chain belongs
// to one thread; the picture travels in the chain's image slot.
#pragma once

#include <QSize>
#include <memory>
#include <vector>

#include "LoadStep.h"
#include "ProcessStep.h"

struct ExportPlan;
class GifCollector;

class StepChain {
 public:
  StepChain() = default;
  StepChain(StepChain&&) = default;
  StepChain& operator=(StepChain&&) = default;

  // Adds a step at the end; a null step is ignored.
  void Append(std::unique_ptr<ProcessStep> step);
  // Runs the steps on one picture; the slot ends empty of engine pictures (a picture a step
  // left behind when it stopped is released). True when every step let the picture through.
  bool ProcessOne(const PictureItem& item, ImageSlot& slot);
  // The same on a slot that already holds the decoded picture (a chain without a loading
  // step, fed by a decode it shares with other chains).
  bool ProcessLoaded(const PictureItem& item, ImageSlot& slot);
  // For a run that may be called off (the preview): once the flag is set the chain stops
  // before its next step, and the decode stops where it stands. Null: never.
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

  size_t Size() const { return steps_.size(); }
  const ProcessStep* StepAt(size_t i) const { return steps_[i].get(); }

 private:
  std::vector<std::unique_ptr<ProcessStep>> steps_;
  const std::atomic<bool>* cancel_ = nullptr;
};

// What a showcase export adds to its plan: the canvas the pre-pass found and the run's GIF
// collector.
struct ShowcaseRun {
  QSize canvas;
  GifCollector& collector;
};

// The chain of an export worker: per-picture files, or with `showcase` the showcase frames
// (a showcase plan without it gets no GIF steps).
StepChain BuildExportChain(const ExportPlan& plan, const ShowcaseRun* showcase = nullptr);
// One output of a run whose outputs share their decodes: the export chain without its loading
// step, and that step on its own, which says how the picture must be decoded for this chain.
// Fed with that decode, `rest` writes exactly what BuildExportChain's chain writes.
struct SharedDecodeChain {
  LoadStep load;
  StepChain rest;
};
SharedDecodeChain BuildSharedDecodeChain(const ExportPlan& plan);
// The chain of the settings dialog's preview: never saves, leaves the picture in slot.preview.
StepChain BuildPreviewChain(const ExportPlan& plan);
