#include "ShowcasePrePass.h"

#include <algorithm>

#include "CanvasStep.h"
#include "FitInBox.h"
#include "Picture.h"
#include "ResizeStep.h"
#include "SetMgr.h"

int32_t ShowcaseLimit(const SettingsData& settings) {
  // An unknown size choice or an ignored width (a hand-edited file) falls back to the default.
  const bool known = settings.nResizeSimpleType >= 0 && settings.nResizeSimpleType <= 3;
  const int32_t slim = settings.bPhotoResize == 1 && known ? SlimWidth(settings) : 0;
  return slim > 0 ? slim : 500;
}

QSize ShowcaseFit(int32_t w, int32_t h, int32_t c) { return FitInBox(w, h, c, c); }

namespace {

// The size a picture has once loaded: a JPEG's from its header alone (its upright size, as
// a full decode turns it), any other picture's by decoding it. Empty when unreadable. A JPEG
// whose header reads but whose data do not fails later in its chain and is left out of the
// animation then.
QSize LoadedSize(const QString& path) {
  Picture header = Picture::Create();
  if (!header) return {};
  if (header.LoadHeader(path) && header.Type() == ZV_TYPE_JPG && !header.Size().isEmpty())
    return header.Size();
  Picture image = Picture::Create();
  if (!image.Load(path) || !image.IsValid()) return {};
  return image.Size();
}

}  // namespace

ShowcaseCanvas ShowcasePrePass(const std::vector<PictureItem>& items, const SettingsData& settings,
                               const std::function<bool()>& cancelled) {
  const int32_t limit = ShowcaseLimit(settings);
  ShowcaseCanvas canvas;
  int32_t width = 0, height = 0;
  for (const PictureItem& item : items) {
    // A picture that is not a JPEG is decoded whole here: a cancel must not wait for them all.
    if (cancelled && cancelled()) {
      canvas.cancelled = true;
      break;
    }
    const QSize size = LoadedSize(item.OpenPath());
    if (size.isEmpty()) continue;
    const QSize fit = ShowcaseFit(size.width(), size.height(), limit);
    width = std::max(width, fit.width());
    height = std::max(height, fit.height());
    canvas.frames.push_back(item.index);
  }
  canvas.size = QSize(width, height);
  // On the marketplace canvas every frame is the canvas: the animation takes its size.
  if (CanvasOn(settings) && !canvas.frames.empty()) canvas.size = CanvasSettings::FromSettings(settings).size;
  return canvas;
}
