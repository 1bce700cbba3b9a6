// The file-size cap: the JPEG written for a picture is the highest quality, from the chain's
// quality down to kCapLowestQuality, whose file fits the cap, found by encoding into the
// engine's counting stream; when even that quality does not fit, the picture is scaled down by
// tenths of its size (never below kCapNarrowest pixels wide) until it fits.
#pragma once

#include "ProcessStep.h"

inline constexpr int kCapLowestQuality = 40;
inline constexpr int kCapNarrowest = 100;

struct SettingsData;

// The cap in bytes (nMaxFileKB kilobytes of 1024 bytes), 0 when off or out of range.
int64_t SizeCapBytes(const SettingsData& settings);

struct CapResult {
  bool fits = false;
  int quality = 0;
  int scalePercent = 100;
  int64_t bytes = 0;
};

// Finds quality and scale for `image` and leaves it at them when it fits (at its starting
// quality when nothing fits).
CapResult FitUnderCap(Picture& image, int64_t capBytes);

class SizeCapStep : public ProcessStep {
 public:
  explicit SizeCapStep(int64_t capBytes) : cap_(capBytes) {}
  bool Process(const PictureItem& item, ImageSlot& slot) override;

 private:
  int64_t cap_;
};
