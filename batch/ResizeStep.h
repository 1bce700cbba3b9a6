// Slimming: shrinks the picture to the chosen width, never enlarging it.
#pragma once

#include "ProcessStep.h"

struct SettingsData;

// 310, 500 or 700 for the presets 0..2, else the custom nResizeWidth; 0 when that is 0 or
// less (a hand-edited file): such a width is ignored and pictures keep their size.
int32_t SlimWidth(const SettingsData& settings);
// The new height for a width w shrunk to target (unsigned 32-bit, truncating).
uint32_t SlimHeight(uint32_t width, uint32_t height, uint32_t target);

class ResizeStep : public ProcessStep {
 public:
  // A width of 0 leaves pictures as they are (see SlimWidth).
  explicit ResizeStep(int32_t width) : width_(width) {}
  bool Process(const PictureItem& item, ImageSlot& slot) override;

 private:
  int32_t width_;
};
