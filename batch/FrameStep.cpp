/*
 * Frames the slot's picture with a catalogue frame file: it checks the file and its type, loads
 * the template, crops a tall picture to the window's shape through FrameCrop, renders into a new
 * 24-bit picture and swaps that in.
 */
#include "FrameStep.h"

#include <QFileInfo>

#include "FrameTemplate.h"
#include "Picture.h"

ZvRect FrameCrop(uint32_t w, uint32_t h, const ZvRect& window) {
  const int64_t ww = int64_t(window.right) - window.left;
  const int64_t wh = int64_t(window.bottom) - window.top;
  // A window without a positive size gives no shape to crop to.
  if (ww <= 0 || wh < 0) return ZvRect{0, 0, 0, 0};
  // The band height that keeps the window's ratio: a 1000 x 2000 picture in a 400 x 300 window
  // gives band 750 and top 625, so the crop is {0, 625, 1000, 1375}.
  const int64_t band = int64_t(w) * wh / ww;
  if (band >= int64_t(h)) return ZvRect{0, 0, 0, 0};
  const int32_t top = int32_t((int64_t(h) - band) / 2);
  return ZvRect{0, top, int32_t(w), top + int32_t(band)};
}

bool FrameStep::Process(const PictureItem&, ImageSlot& slot) {
  const QString& path = path_;
  const QFileInfo file(path);
  if (path.isEmpty() || !file.isFile()) {
    slot.Fail(FailureKind::FrameMissing,
              path.isEmpty() ? QStringLiteral("frame %1 is not in the frames catalogue").arg(index_) : path);
    return false;
  }
  Picture& image = slot.image;
  if (!image) return false;
  const uint32_t type = FrameTemplate::TypeFromExtension(file.suffix());
  // Type 0 means the extension matched no frame type.
  if (type == 0) {
    slot.Fail(FailureKind::FrameMissing, QStringLiteral("%1: not a frame the engine knows").arg(path));
    return false;
  }
  FrameTemplate frame = FrameTemplate::Create(type);
  if (!frame || !frame.Load(path)) return true;  // the picture stays unframed
  ZvRect crop{0, 0, 0, 0};
  if (const std::optional<ZvRect> window = frame.WindowRect(0))
    crop = FrameCrop(uint32_t(image.Width()), uint32_t(image.Height()), *window);
  if (frame.AddPhoto(image, crop) >= 0) {
    Picture framed = Picture::Create();
    if (framed && frame.Render(framed) && framed.IsValid() &&
        (framed.Depth() == 24 || framed.IncreaseBpp(24))) {
      // The template only refers to the picture: it is emptied before the picture goes.
      frame.Reset();
      slot.image = std::move(framed);
      return true;
    }
  }
  // Adding or rendering failed: the template is emptied and the original picture kept, and the
  // step still reports success.
  frame.Reset();
  return true;
}
