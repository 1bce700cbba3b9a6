/*
 * Adds optimised coding always and progressive scans from 60000 pixels, e.g. 300 x 200.
 */
#include "JpegOptions.h"

#include "zelvo.h"

uint32_t ExportJpegOptions(uint32_t current, QSize size) {
  uint32_t options = current | ZV_JPEG_OPTIMIZE;
  if (int64_t(size.width()) * size.height() >= kProgressiveFromPixels) options |= ZV_JPEG_PROGRESSIVE;
  return options;
}
