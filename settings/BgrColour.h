// Colours as the settings store them: 0x00BBGGRR (the watermark's and the canvas's colour).
#pragma once

#include <QColor>
#include <cstdint>

inline QColor ColourOfBgr(int32_t bgr, int alpha = 255) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF, alpha);
}
inline int32_t BgrOfColour(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
