#include "PreviewStep.h"

#include "FitInBox.h"
#include "JpegOptions.h"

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
  // What the export's JPEG weighs, counted with its options before the picture is made small.
  image.SetCodecOption(ZV_TYPE_JPG, ExportJpegOptions(image.CodecOption(ZV_TYPE_JPG), image.Size()));
  const int64_t bytes = image.EncodedSize(ZV_TYPE_JPG);
  const int quality = image.JpegQuality();
  // Resampled also at the same size, as the preview always is.
  image.Resample(size);
  QImage picture = image.ToQImage();
  if (picture.isNull()) {
    slot.Fail(FailureKind::Other, image.LastError());
    return false;
  }
  image.reset();
  if (bytes >= 0) {
    picture.setText(QString::fromLatin1(kPreviewBytes), QString::number(bytes));
    picture.setText(QString::fromLatin1(kPreviewQuality), QString::number(quality));
  }
  slot.preview = std::move(picture);
  return true;
}
