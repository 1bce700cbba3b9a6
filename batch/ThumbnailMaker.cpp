#include "ThumbnailMaker.h"

#include "ExifThumbnail.h"
#include "FitInBox.h"
#include "OrientUpright.h"
#include "Picture.h"

namespace {

// A 32-bit picture whose alpha was never set would show as nothing: it is shown opaque.
QImage OpaqueUnlessAlphaSet(QImage image) {
  if (image.format() != QImage::Format_ARGB32) return image;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(row[x]) != 0) return image;
  }
  return image.convertToFormat(QImage::Format_RGB32);
}

// The camera's own small picture, decoded and turned upright; empty when there is none or it
// does not decode. pictureSize is the upright size from the file's header.
Picture embeddedThumbnail(const QString& filePath, QSize pictureSize) {
  const std::optional<ExifThumbnail> thumb = ReadExifThumbnail(filePath);
  if (!thumb || thumb->size() == 0) return {};
  Picture image = Picture::Create();
  if (!image) return {};
  const std::span<const uint8_t> bytes(thumb->data(), thumb->size());
  bool ok;
  if (!thumb->compressed()) {
    ok = image.DecodeMemory(bytes, ZV_TYPE_PNM);
  } else {
    image.SetDecodeSizeHint(QSize(kThumbnailSize, kThumbnailSize));
    ok = image.DecodeMemory(bytes, ZV_TYPE_JPG) && OrientUpright(image, thumb->orientation());
  }
  if (!ok || !image.IsValid()) return {};
  // A thumbnail still lying across the upright picture (orientation not known, or a camera
  // that stored the thumbnail turned differently) would show the photo on its side: the whole
  // file is decoded instead (the engine turns it upright).
  const int w = image.Width(), h = image.Height();
  if ((w > h) != (pictureSize.width() > pictureSize.height()) && w != h &&
      pictureSize.width() != pictureSize.height())
    return {};
  return image;
}

}  // namespace

QSize FitThumbnail(int width, int height) { return FitInBox(width, height, kThumbnailSize, kThumbnailSize); }

QImage MakeThumbnail(const QString& filePath) {
  Picture image = Picture::Create();
  Picture header = Picture::Create();
  if (!image || !header) return {};
  // The header tells the format; the whole file is decoded only when no embedded thumbnail
  // serves.
  const bool haveInfo = header.LoadHeader(filePath);
  const QSize pictureSize = header.Size();
  const uint32_t type = header.Type();
  header.reset();

  bool decoded = false;
  if (haveInfo && pictureSize.width() > 0 && pictureSize.height() > 0 && type == ZV_TYPE_JPG) {
    if (Picture embedded = embeddedThumbnail(filePath, pictureSize)) {
      image = std::move(embedded);
      decoded = true;
    }
  }
  if (!decoded) {
    image.SetDecodeSizeHint(QSize(kThumbnailSize, kThumbnailSize));
    if (!image.Load(filePath)) return {};
  }
  if (!image.IsValid()) return {};

  const QSize fit = FitThumbnail(image.Width(), image.Height());
  if (fit.width() <= 0 || fit.height() <= 0) return {};
  if (fit != image.Size() && !image.Resample(fit)) return {};
  return OpaqueUnlessAlphaSet(image.ToQImage(PictureAlpha::Keep));
}
