#include "FitInBox.h"

#include <algorithm>

QSize FitInBox(int32_t w, int32_t h, int32_t bw, int32_t bh) {
  if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return {};
  int64_t fw, fh;
  if (w > h) {
    fw = std::min(w, bw);
    fh = int64_t(h) * fw / w;
  } else {
    fh = std::min(h, bh);
    fw = int64_t(w) * fh / h;
  }
  if (fh > bh) {
    fw = fw * bh / fh;
    fh = bh;
  }
  if (fw > bw) {
    fh = fh * bw / fw;
    fw = bw;
  }
  // A sliver keeps one pixel rather than vanishing.
  return {int(std::max<int64_t>(fw, 1)), int(std::max<int64_t>(fh, 1))};
}

QSize ScaleIntoBox(int32_t w, int32_t h, int32_t bw, int32_t bh) {
  if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return {};
  // Compared in 64 bits: which side meets the box first.
  if (int64_t(w) * bh >= int64_t(h) * bw)
    return {bw, int(std::clamp<int64_t>(int64_t(h) * bw / w, 1, bh))};
  return {int(std::clamp<int64_t>(int64_t(w) * bh / h, 1, bw)), bh};
}
