#include "GifSteps.h"

#include <utility>

#include "FitInBox.h"
#include "GifCollector.h"
#include "ImageCalls.h"

CanvasPlace FitOnCanvas(int32_t w, int32_t h, int32_t cw, int32_t ch) {
  const QSize size = FitInBox(w, h, cw, ch);
  if (size.isEmpty()) return {};
  return {size, QPoint((cw - size.width()) / 2, (ch - size.height()) / 2)};
}

bool GifFitStep::Process(const PictureItem&, ImageSlot& slot) {
  ZvImage* image = slot.image;
  if (!image) return false;
  const int32_t cw = canvas_.width(), ch = canvas_.height();
  // A picture decoded smaller is placed as its full-scale picture would be.
  const QSize full = std::exchange(slot.fullSize, QSize());
  const CanvasPlace place = full.isEmpty() ? FitOnCanvas(zv::Width(image), zv::Height(image), cw, ch)
                                           : FitOnCanvas(full.width(), full.height(), cw, ch);
  ImageOwner canvas = NewImage();
  if (place.size.isEmpty() || !canvas ||
      !canvas->ops->Create(canvas.get(), uint32_t(cw), uint32_t(ch), 24, 0)) {
    slot.Fail(FailureKind::Other, QStringLiteral("no showcase canvas of %1 x %2").arg(cw).arg(ch));
    return false;
  }
  canvas->ops->FillColor(canvas.get(), ZvRGBQuad{255, 255, 255, 0}, nullptr, false);
  zv::Resample(image, place.size.width(), place.size.height());
  canvas->ops->PasteAt(canvas.get(), image, place.offset.x(), place.offset.y());
  ReleaseImage(slot.image);
  slot.image = canvas.release();
  return true;
}

bool GifAddStep::Process(const PictureItem& item, ImageSlot& slot) {
  if (!slot.image) return false;
  ImageOwner picture(std::exchange(slot.image, nullptr));
  if (!collector_.AddFrame(item.index, std::move(picture))) {
    slot.Fail(FailureKind::Other, QStringLiteral("no showcase frame for this picture"));
    return false;
  }
  return true;
}
