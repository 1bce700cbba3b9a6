// The showcase pre-pass: reads every picture of the run once (a JPEG by its header only) to
// fix the GIF canvas (the largest fitted width and height) and the pictures that get a
// frame. The result belongs to the run; nothing is written into the settings.
#pragma once

#include <QSize>
#include <functional>
#include <vector>

#include "PictureItem.h"

struct SettingsData;

struct ShowcaseCanvas {
  QSize size;               // empty when no picture could be read
  std::vector<int> frames;  // list positions of the readable pictures, in list order
  bool cancelled = false;   // stopped before the end of the list
};

// The size limit of the canvas: the slimming width when slimming is on (and not ignored),
// else 500.
int32_t ShowcaseLimit(const SettingsData& settings);
// A w x h picture fitted into the limit c along its longer side (signed, truncating).
QSize ShowcaseFit(int32_t width, int32_t height, int32_t limit);

// `cancelled`, asked before each picture, ends the pass early.
ShowcaseCanvas ShowcasePrePass(const std::vector<PictureItem>& items, const SettingsData& settings,
                               const std::function<bool()>& cancelled = {});
