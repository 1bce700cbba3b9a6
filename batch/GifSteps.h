// The two steps that end every picture's chain in a showcase run: fit the picture onto the
// common white canvas, then hand it to the run's GIF collector as its frame.
#pragma once

#include <QPoint>
#include <QSize>

#include "ProcessStep.h"

class GifCollector;

// Where a w x h picture goes on a canvas of cw x ch: its fitted size and paste offset.
struct CanvasPlace {
  QSize size;
  QPoint offset;
};
CanvasPlace FitOnCanvas(int32_t width, int32_t height, int32_t canvasWidth, int32_t canvasHeight);

class GifFitStep : public ProcessStep {
 public:
  explicit GifFitStep(QSize canvas) : canvas_(canvas) {}
  bool Process(const PictureItem& item, ImageSlot& slot) override;

 private:
  QSize canvas_;
};

class GifAddStep : public ProcessStep {
 public:
  explicit GifAddStep(GifCollector& collector) : collector_(collector) {}
  bool Process(const PictureItem& item, ImageSlot& slot) override;

 private:
  GifCollector& collector_;
};
