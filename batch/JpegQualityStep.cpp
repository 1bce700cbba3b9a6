/*
 * Chooses the save quality from the settings and stamps it on each picture; 0 leaves the engine's
 * default.
 */
#include "JpegQualityStep.h"

#include "SetMgr.h"

int32_t SlimQuality(const SettingsData& settings) {
  // A quality of its own (a preset's) wins over the levels.
  if (settings.nJpegQuality >= 30 && settings.nJpegQuality <= 100) return settings.nJpegQuality;
  if (settings.bPhotoResize == 0) return 0;
  if (settings.nResizeSimpleType != 3) return 80;
  // nResizeQuality 0, 1 and 2 map to 85, 75 and 65; any other level falls back to 80.
  constexpr int32_t kLevels[] = {85, 75, 65};
  const int32_t level = settings.nResizeQuality;
  return level >= 0 && level < 3 ? kLevels[level] : 80;
}

bool JpegQualityStep::Process(const PictureItem&, ImageSlot& slot) {
  if (!slot.image) return false;
  if (quality_) slot.image.SetJpegQuality(quality_);
  return true;
}
