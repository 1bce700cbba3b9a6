#include "ThumbnailMaker.h"

#include <algorithm>
#include <cmath>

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

// The camera's own small picture, decoded and turned upright; empty when there is none, it
// does not decode, or it is smaller than the tile wants. pictureSize is the upright size from
// the file's header.
Picture embeddedThumbnail(const QString& filePath, QSize pictureSize, int box) {
  const std::optional<ExifThumbnail> thumb = ReadExifThumbnail(filePath);
  if (!thumb || thumb->size() == 0) return {};
  Picture image = Picture::Create();
  if (!image) return {};
  const std::span<const uint8_t> bytes(thumb->data(), thumb->size());
  bool ok;
  if (!thumb->compressed()) {
    ok = image.DecodeMemory(bytes, ZV_TYPE_PNM);
  } else {
    image.SetDecodeSizeHint(QSize(box, box));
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
  // Smaller than the tile in device pixels: enlarging it would blur the tile.
  const QSize wanted = FitThumbnail(pictureSize.width(), pictureSize.height(), box);
  const QSize got = FitThumbnail(w, h, box);
  if (std::max(got.width(), got.height()) < std::max(wanted.width(), wanted.height())) return {};
  return image;
}

}  // namespace

int ThumbnailBoxFor(qreal devicePixelRatio) {
  if (!std::isfinite(devicePixelRatio) || devicePixelRatio <= 1.0) return kThumbnailSize;
  return int(std::min<qreal>(kMaxThumbnailBox, std::ceil(kThumbnailSize * devicePixelRatio)));
}

QSize FitThumbnail(int width, int height, int box) { return FitInBox(width, height, box, box); }

QImage MakeThumbnail(const QString& filePath, int box) {
  box = std::clamp(box, 1, kMaxThumbnailBox);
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
    if (Picture embedded = embeddedThumbnail(filePath, pictureSize, box)) {
      image = std::move(embedded);
      decoded = true;
    }
  }
  if (!decoded) {
    image.SetDecodeSizeHint(QSize(box, box));
    if (!image.Load(filePath)) return {};
  }
  if (!image.IsValid()) return {};

  const QSize fit = FitThumbnail(image.Width(), image.Height(), box);
  if (fit.width() <= 0 || fit.height() <= 0) return {};
  if (fit != image.Size() && !image.Resample(fit)) return {};
  return OpaqueUnlessAlphaSet(image.ToQImage(PictureAlpha::Keep));
}
