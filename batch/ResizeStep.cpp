#include "ResizeStep.h"

#include <algorithm>
#include <utility>

#include "SetMgr.h"

int32_t SlimWidth(const SettingsData& settings) {
  constexpr int32_t kPresets[] = {310, 500, 700};
  const int32_t type = settings.nResizeSimpleType;
  return type >= 0 && type < 3 ? kPresets[type] : std::max(settings.nResizeWidth, 0);
}

uint32_t SlimHeight(uint32_t width, uint32_t height, uint32_t target) {
  return width == 0 ? 0 : uint32_t(uint64_t(height) * target / width);
}

bool ResizeStep::Process(const PictureItem&, ImageSlot& slot) {
  Picture& image = slot.image;
  if (!image) return false;
  const int32_t target = width_;
  // A picture decoded smaller takes its sizes from the full-scale picture.
  const QSize full = std::exchange(slot.fullSize, QSize());
  const int32_t w = full.isEmpty() ? image.Width() : full.width();
  const int32_t h = full.isEmpty() ? image.Height() : full.height();
  if (target <= 0 || w <= target) return true;
  uint32_t newHeight = SlimHeight(uint32_t(w), uint32_t(h), uint32_t(target));
  if (newHeight == 0) newHeight = 1;  // a thin strip keeps one row
  // A failed resample leaves the picture as it was.
  image.Resample(QSize(target, int32_t(newHeight)));
  return true;
}
