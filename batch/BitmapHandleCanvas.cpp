/*
 * Lets a QPainter draw into a picture's bitmap handle. For 24- and 32-bit handles, surface_ wraps
 * the handle's own pixel memory. Bottom-up rows are handled by a flip in toSurface_. For 1-, 4-
 * and 8-bit handles, surface_ is a top-down ARGB copy, which Commit writes back by nearest palette
 * colour before handing the bitmap back to the picture. The destructor drops surface_ before the
 * handle it may point into.
 */
#include "BitmapHandleCanvas.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Bytes per row of a DIB section: rows are padded to 4 bytes.
qsizetype DibStride(int32_t width, int bits) { return qsizetype((int64_t(width) * bits + 31) / 32 * 4); }

// The colour table of an indexed handle, opaque.
QList<QRgb> HandlePalette(ZlvHBITMAP bitmap, int bits) {
  // Entries are 4 bytes each in blue, green, red order. At most 2^bits are read, and black pads
  // the rest, so every possible index has a colour.
  uint32_t count = 0;
  const auto* entries = static_cast<const uint8_t*>(zlvGetBitmapPalette(bitmap, &count));
  QList<QRgb> table;
  const uint32_t limit = 1u << bits;
  for (uint32_t i = 0; entries && i < count && i < limit; ++i)
    table.append(qRgb(entries[4 * i + 2], entries[4 * i + 1], entries[4 * i]));
  while (table.size() < int(limit)) table.append(qRgb(0, 0, 0));
  return table;
}

// Reads an indexed handle into a top-down ARGB32 image.
QImage IndexedToImage(ZlvHBITMAP bitmap, const ZlvBitmapInfoHeader& h) {
  const int bits = h.biBitCount;
  const QList<QRgb> table = HandlePalette(bitmap, bits);
  const auto* base = static_cast<const uint8_t*>(zlvGetBitmapBits(bitmap));
  // A negative biHeight marks top-down rows; a positive one stores the picture's row y at row
  // height-1-y.
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  QImage out(h.biWidth, height, QImage::Format_RGB32);
  if (!base || out.isNull()) return {};
  const qsizetype stride = DibStride(h.biWidth, bits);
  const int perByte = 8 / bits;
  const int mask = (1 << bits) - 1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = base + stride * (h.biHeight > 0 ? height - 1 - y : y);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < h.biWidth; ++x) {
      // Pixels sit high bits first. At 4 bits, perByte is 2 and mask is 15: x=2 reads byte 1
      // shifted by 4 (high nibble), and x=3 reads byte 1 shifted by 0. At 1 bit, x=0 is bit 7.
      const int shift = (perByte - 1 - x % perByte) * bits;
      line[x] = table[(row[x / perByte] >> shift) & mask];
    }
  }
  return out;
}

// Writes a painted top-down image back into an indexed handle, nearest palette colour.
void ImageToIndexed(const QImage& painted, ZlvHBITMAP bitmap, const ZlvBitmapInfoHeader& h) {
  const int bits = h.biBitCount;
  // Maps each pixel to an index into the handle's own palette, with threshold dithering, so no
  // error is spread to neighbours.
  const QImage indexed =
      painted.convertToFormat(QImage::Format_Indexed8, HandlePalette(bitmap, bits), Qt::ThresholdDither);
  auto* base = static_cast<uint8_t*>(zlvGetBitmapBits(bitmap));
  if (!base || indexed.isNull()) return;
  const int height = indexed.height();
  const qsizetype stride = DibStride(h.biWidth, bits);
  const int perByte = 8 / bits;
  const int mask = (1 << bits) - 1;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = base + stride * (h.biHeight > 0 ? height - 1 - y : y);
    const uchar* line = indexed.constScanLine(y);
    for (int x = 0; x < h.biWidth; ++x) {
      const int shift = (perByte - 1 - x % perByte) * bits;
      uint8_t& byte = row[x / perByte];
      // Clears only this pixel's bits, then ORs in its index, keeping the other pixels that share
      // the byte.
      byte = uint8_t((byte & ~(mask << shift)) | ((line[x] & mask) << shift));
    }
  }
}

}  // namespace

// Each early return leaves surface_ a null image, so nothing gets painted.
BitmapHandleCanvas::BitmapHandleCanvas(PictureView picture) : picture_(picture) {
  if (!picture_.IsValid()) return;
  dc_ = zlvCreateCompatibleDC(nullptr);
  bitmap_ = picture_.ToBitmapHandle(true, dc_);
  if (!bitmap_) return;
  // The previous selection is kept, so the destructor can restore it before deleting the DC.
  if (dc_) previous_ = zlvSelectBitmap(dc_, bitmap_);
  ZlvBitmapInfoHeader h{};
  // Only uncompressed layouts (compression 0) with a positive width and a non-zero height are
  // wrapped.
  if (!zlvGetBitmapHeader(bitmap_, &h) || h.biWidth <= 0 || h.biHeight == 0 || h.biCompression != 0) return;
  void* bits = zlvGetBitmapBits(bitmap_);
  if (!bits) return;
  width_ = h.biWidth;
  height_ = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  depth_ = h.biBitCount;
  // Bottom-up rows: the painter draws through a flip so that picture row 0 lands on the top row.
  if (h.biHeight > 0) toSurface_ = QTransform(1, 0, 0, -1, 0, height_);
  switch (depth_) {
    case 24:
      // This QImage shares the handle's memory without copying, so painting writes straight into
      // the bitmap.
      surface_ = QImage(static_cast<uchar*>(bits), width_, height_, DibStride(width_, 24), QImage::Format_BGR888);
      break;
    case 32:  // blue, green, red, alpha: straight (not premultiplied) alpha
      surface_ = QImage(static_cast<uchar*>(bits), width_, height_, DibStride(width_, 32), QImage::Format_ARGB32);
      break;
    case 1:
    case 4:
    case 8:
      surface_ = IndexedToImage(bitmap_, h);
      // The copy is already top-down, so the flip set above is dropped.
      toSurface_ = QTransform();
      break;
    // Other depths, such as 16, leave surface_ null.
    default:
      break;
  }
}

BitmapHandleCanvas::~BitmapHandleCanvas() {
  // Released first, because at 24 and 32 bits it points into memory that zlvDeleteBitmap frees.
  surface_ = QImage();
  if (dc_) {
    if (bitmap_) zlvSelectBitmap(dc_, previous_);
    zlvDeleteDC(dc_);
  }
  if (bitmap_) zlvDeleteBitmap(bitmap_);
}

bool BitmapHandleCanvas::Commit() {
  if (!IsOpen()) return false;
  // Indexed surfaces are copies and must be written back; 24- and 32-bit surfaces already are the
  // handle's memory.
  if (depth_ <= 8) {
    ZlvBitmapInfoHeader h{};
    if (!zlvGetBitmapHeader(bitmap_, &h)) return false;
    ImageToIndexed(surface_, bitmap_, h);
  }
  return picture_.FromBitmapHandle(bitmap_, true);
}
