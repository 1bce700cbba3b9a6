#include "PreviewStep.h"

#include "ImageCalls.h"
#include "FitInBox.h"

QSize PreviewSize(int32_t w, int32_t h) {
  constexpr int32_t kBox = 320;
  return FitInBox(w, h, kBox, kBox);
}

bool PreviewStep::Process(const PictureItem&, ImageSlot& slot) {
  ZvImage* image = slot.image;
  if (!image) return false;
  const QSize size = PreviewSize(zv::Width(image), zv::Height(image));
  if (size.isEmpty()) {
    slot.Fail(FailureKind::Other, QStringLiteral("empty picture"));
    return false;
  }
  // Resampled also at the same size, as the preview always is.
  zv::Resample(image, size.width(), size.height());
  QImage picture = zv::ToQImage(image);
  if (picture.isNull()) {
    slot.Fail(FailureKind::Other, zv::LastError(image));
    return false;
  }
  ReleaseImage(slot.image);
  slot.preview = std::move(picture);
  return true;
}
