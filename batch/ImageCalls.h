// Short names the steps still use for image operations; each forwards to the Picture facade.
#pragma once

#include <QImage>
#include <QString>

#include "EngineObjects.h"
#include "Picture.h"

namespace zv {

inline int32_t Width(ZvImage* i) { return PictureView(i).Width(); }
inline int32_t Height(ZvImage* i) { return PictureView(i).Height(); }
inline bool Valid(ZvImage* i) { return PictureView(i).IsValid(); }
// The engine's last-error text (empty when it has none).
inline QString LastError(ZvImage* i) { return PictureView(i).LastError(); }
// Bilinear, edge pixels repeated, in place.
inline bool Resample(ZvImage* i, int32_t width, int32_t height) {
  return PictureView(i).Resample(QSize(width, height));
}

// A copy of a valid picture as a 24-bit QImage (top row first); null when the picture is
// invalid or too large to copy.
inline QImage ToQImage(ZvImage* image) { return PictureView(image).ToQImage(); }
// A new engine picture holding the QImage's colours (alpha dropped); empty on failure.
inline ImageOwner FromQImage(const QImage& picture) {
  return ImageOwner(Picture::FromQImage(picture).release());
}

}  // namespace zv
