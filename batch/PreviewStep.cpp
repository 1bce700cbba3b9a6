#include "PreviewStep.h"

#include "FitInBox.h"

QSize PreviewSize(int32_t w, int32_t h) {
  constexpr int32_t kBox = 320;
  return FitInBox(w, h, kBox, kBox);
}

bool PreviewStep::Process(const PictureItem&, ImageSlot& slot) {
  Picture& image = slot.image;
  if (!image) return false;
  const QSize size = PreviewSize(image.Width(), image.Height());
  if (size.isEmpty()) {
    slot.Fail(FailureKind::Other, QStringLiteral("empty picture"));
    return false;
  }
  // Resampled also at the same size, as the preview always is.
  image.Resample(size);
  QImage picture = image.ToQImage();
  if (picture.isNull()) {
    slot.Fail(FailureKind::Other, image.LastError());
    return false;
  }
  image.reset();
  slot.preview = std::move(picture);
  return true;
}
