/*
 * Fits each showcase picture, centred, on a white canvas of the run's size, then hands that canvas
 * to the shared GifCollector under the picture's list index.
 */
#include "GifSteps.h"

#include <utility>

#include "FitInBox.h"
#include "GifCollector.h"

CanvasPlace FitOnCanvas(int32_t w, int32_t h, int32_t cw, int32_t ch) {
  const QSize size = FitInBox(w, h, cw, ch);
  if (size.isEmpty()) return {};
  // Centres the fitted size: 600 x 400 on an 800 x 800 canvas is pasted at (100, 200).
  return {size, QPoint((cw - size.width()) / 2, (ch - size.height()) / 2)};
}

bool GifFitStep::Process(const PictureItem&, ImageSlot& slot) {
  Picture& image = slot.image;
  if (!image) return false;
  const int32_t cw = canvas_.width(), ch = canvas_.height();
  // A picture decoded smaller is placed as its full-scale picture would be.
  const QSize full = std::exchange(slot.fullSize, QSize());
  const CanvasPlace place = full.isEmpty() ? FitOnCanvas(image.Width(), image.Height(), cw, ch)
                                           : FitOnCanvas(full.width(), full.height(), cw, ch);
  Picture canvas = Picture::Create();
  if (place.size.isEmpty() || !canvas || !canvas.CreateBlank(cw, ch, 24)) {
    slot.Fail(FailureKind::Other, QStringLiteral("no showcase canvas of %1 x %2").arg(cw).arg(ch));
    return false;
  }
  canvas.FillColor(ZvRGBQuad{255, 255, 255, 0});
  image.Resample(place.size);
  canvas.PasteAt(image, place.offset);
  slot.image = std::move(canvas);
  return true;
}

bool GifAddStep::Process(const PictureItem& item, ImageSlot& slot) {
  if (!slot.image) return false;
  // The picture is moved into the collector, so on refusal the slot holds none.
  if (!collector_.AddFrame(item.index, std::move(slot.image))) {
    slot.Fail(FailureKind::Other, QStringLiteral("no showcase frame for this picture"));
    return false;
  }
  return true;
}
