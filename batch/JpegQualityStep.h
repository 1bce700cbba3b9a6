// The JPEG quality the picture is saved with: from the quality level of a custom size, 80 for
// the presets, the engine's default when slimming is off.
#pragma once

#include "ProcessStep.h"

struct SettingsData;

// The quality to set, or 0 to leave the engine's default.
int32_t SlimQuality(const SettingsData& settings);

class JpegQualityStep : public ProcessStep {
 public:
  explicit JpegQualityStep(int32_t quality) : quality_(quality) {}
  bool Process(const PictureItem& item, ImageSlot& slot) override;

 private:
  int32_t quality_;  // 0: the engine's default
};
