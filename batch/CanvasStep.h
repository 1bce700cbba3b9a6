// The marketplace canvas: the picture, trimmed of the plain margin around the product when
// asked, scaled into the fill box (a percentage of the canvas) and centred on a canvas of one
// colour. A transparent cut-out is laid on the canvas colour.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include "ProcessStep.h"

struct SettingsData;

struct CanvasSettings {
  QSize size;            // the output size
  int32_t fillPercent = 90;
  QColor color = Qt::white;
  bool trim = true;
  bool enlarge = false;
  static CanvasSettings FromSettings(const SettingsData& settings);
  bool operator==(const CanvasSettings&) const = default;
};

// Whether the chain lays pictures on the canvas.
bool CanvasOn(const SettingsData& settings);

inline constexpr int kTrimTolerance = 32;

// The part of `image` that is not its plain margin: the margin's colour is the one at least two
// corners share within `tolerance` (per channel), or transparency when two corners are
// transparent; rows and columns from each edge inwards are margin while every pixel of them
// is. The whole picture when its corners agree on nothing or it is all margin.
QRect TrimBox(const QImage& image, int tolerance = kTrimTolerance);

// The box the product is fitted into: the fill percentage of the canvas's sides.
QSize FillBox(const CanvasSettings& canvas);

// The product's size on the canvas: `product` (full-scale pixels) into the fill box, made
// smaller always and larger only when `enlarge`.
QSize PlacedSize(QSize product, const CanvasSettings& canvas);

// The canvas for one picture (ARGB32 straight alpha or any opaque format), `fullScale` times
// larger at full scale than `image` (a reduced decode); a null image when it cannot be made.
QImage LayOnCanvas(const QImage& image, double fullScale, const CanvasSettings& canvas);

class CanvasStep : public ProcessStep {
 public:
  explicit CanvasStep(CanvasSettings canvas) : canvas_(canvas) {}
  bool Process(const PictureItem& item, ImageSlot& slot) override;

 private:
  CanvasSettings canvas_;
};
