// The one rule for fitting a picture into a box: the preview's 320 x 320, the showcase canvas
// limit and the showcase canvas itself.
#pragma once

#include <QSize>
#include <cstdint>

// A w x h picture fitted into bw x bh without enlarging it: a wide picture (w > h) by its
// width, any other by its height, the other side in proportion (truncating); a side that still
// overflows its box is then brought into it. Sides of at least 1; empty for a picture or box
// without area.
QSize FitInBox(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight);

// The largest w x h picture that fits bw x bh keeping its aspect, enlarging it when it is
// smaller (the other side truncated, at least 1); empty without area.
QSize ScaleIntoBox(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight);
