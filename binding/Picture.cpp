/*
 * Implements PictureView's operations by calling the engine image's ops table, with each call
 * guarded against a null image. Picture's ownership goes through ImageOwner. Limits are checked
 * here before the engine allocates: FitsEngine compares padded row bytes with kMaxPictureBytes,
 * and QImage copies are capped by kMaxQImageBytes. The facade's own refusals are written into the
 * engine's last-error text through Refuse, so callers read every failure from LastError. Plain
 * colours pass through ExportRaw and ImportRaw as 24-bit rows, and alpha passes through 32-bit
 * bitmaps.
 */
#include "Picture.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "RegularFile.h"

namespace {

// Converts Qt's x, y, width and height into left, top, right and bottom edges. For example,
// QRect(2, 3, 10, 5) becomes {2, 3, 12, 8}.
ZvRect ToZvRect(const QRect& r) { return ZvRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// Bytes of pixel rows as the engine stores them (padded to 4 bytes); -1 for a size that is
// not a picture.
int64_t PixelBytes(int64_t width, int64_t height, int64_t depth) {
  // A zero or negative size gives -1, which FitsEngine treats as not fitting.
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return -1;
  // Each row is rounded up to whole 32-bit words. Width 5 at depth 24 gives (120 + 31) / 32 = 4
  // words, which is 16 bytes a row, so height 10 needs 160 bytes.
  return (width * depth + 31) / 32 * 4 * height;
}

bool FitsEngine(int64_t width, int64_t height, int64_t depth) {
  const int64_t bytes = PixelBytes(width, height, depth);
  return bytes > 0 && bytes <= kMaxPictureBytes;
}

struct BitmapDeleter {
  // Lets a bitmap from ToBitmapHandle or zlvCreateDIBSection be deleted with zlvDeleteBitmap on
  // every return path.
  void operator()(ZlvBitmapObject* bitmap) const { zlvDeleteBitmap(bitmap); }
};
using BitmapPtr = std::unique_ptr<ZlvBitmapObject, BitmapDeleter>;

// Copies the rows of a 32-bit DIB into a top-down ARGB32 image (both keep blue, green, red,
// alpha in memory).
QImage Dib32ToImage(ZlvHBITMAP bitmap, int width, int height) {
  // A 32-bit row is exactly width * 4 bytes with no padding, so the copy below can step by that
  // amount. Any other header gives a null image.
  ZlvBitmapInfoHeader h{};
  if (!zlvGetBitmapHeader(bitmap, &h) || h.biBitCount != 32 || h.biCompression != 0 || h.biWidth != width ||
      (h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight) != height)
    return {};
  const auto* bits = static_cast<const uint8_t*>(zlvGetBitmapBits(bitmap));
  QImage out(width, height, QImage::Format_ARGB32);
  if (!bits || out.isNull()) return {};
  const size_t rowBytes = size_t(width) * 4;
  for (int y = 0; y < height; ++y) {
    // A positive biHeight means the rows are stored bottom-up, so with height 3, output row 0
    // reads stored row 2. A negative biHeight means top-down storage, where the rows map directly.
    const int64_t from = h.biHeight > 0 ? height - 1 - y : y;
    std::memcpy(out.scanLine(y), bits + from * int64_t(rowBytes), rowBytes);
  }
  return out;
}

}  // namespace

bool PictureView::Refuse(const char* why) {
  // Without an image there is nowhere to record the reason. The result is false either way.
  if (image_) image_->ops->SetLastError(image_, why);
  return false;
}

bool PictureView::Load(const QString& path, uint32_t type) {
  // A failed load gets an explanation when the engine left none. ExplainReadFailure always returns
  // false, so the overall result stays false.
  return image_ && (image_->ops->Load(image_, EngineText(path), type) || ExplainReadFailure(path));
}

bool PictureView::LoadHeader(const QString& path, uint32_t type) {
  return image_ && (image_->ops->LoadInfo(image_, EngineText(path), type) || ExplainReadFailure(path));
}

bool PictureView::ExplainReadFailure(const QString& path) {
  // The engine says nothing when it cannot open the file at all.
  if (!LastError().isEmpty()) return false;
  // The system's own words: a missing file, a link loop, a file it may not read and a folder
  // each say which.
  QFile file;
  QString why;
  // When OpenRegularFile succeeds, opening the file is not the problem, so only a generic reason
  // is recorded.
  if (OpenRegularFile(file, path, &why)) return Refuse("file cannot be read");
  const QString kind = NotAFileKind(path);
  // A non-empty kind from NotAFileKind takes the place of OpenRegularFile's reason. The temporary
  // UTF-8 bytes live until the end of this statement, which covers the Refuse call.
  return Refuse((kind.isEmpty() ? why : QStringLiteral("not a regular file (%1)").arg(kind)).toUtf8().constData());
}

bool PictureView::DecodeMemory(std::span<const uint8_t> bytes, uint32_t type) {
  if (!image_) return false;
  // The engine takes the length as uint32_t, so a larger span is refused instead of having its
  // length cut.
  if (bytes.size() > UINT32_MAX) return Refuse("encoded picture larger than 4 GiB");
  return image_->ops->DecodeMemory(image_, bytes.data(), uint32_t(bytes.size()), type);
}

bool PictureView::SetDecodeSizeHint(QSize size) {
  return image_ && image_->ops->SetDecodeSizeHint(image_, size.width(), size.height());
}

namespace {

int32_t ContinueUnlessCancelled(void* user, int32_t) {
  // Returns 0 to stop the decode once the flag is set, and 1 to go on. The int argument is
  // ignored.
  return static_cast<const std::atomic<bool>*>(user)->load() ? 0 : 1;
}

}  // namespace

void PictureView::SetCancelFlag(const std::atomic<bool>* cancel) {
  if (!image_) return;
  // The flag goes in as the callback's user data. The const_cast only fits it to the void*
  // parameter, and ContinueUnlessCancelled only reads it.
  image_->ops->SetProgressCallback(image_, cancel ? ContinueUnlessCancelled : nullptr,
                                   const_cast<std::atomic<bool>*>(cancel));
}

void PictureView::SetLoadAllFrames(bool all) {
  if (image_) image_->ops->SetLoadAllFrames(image_, all);
}

bool PictureView::Save(const QString& path, uint32_t type) {
  return image_ && image_->ops->Save(image_, EngineText(path), type);
}

QByteArray PictureView::Encode(uint32_t type) {
  if (!image_) return {};
  uint8_t* buffer = nullptr;
  int32_t size = 0;
  if (!image_->ops->EncodeMemory(image_, &buffer, &size, type)) return {};
  // The buffer is the engine's: copied, then given back to it.
  QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size > 0 ? size : 0));
  image_->ops->Free(image_, buffer);
  if (bytes.isEmpty()) Refuse("Encode: out of memory");
  return bytes;
}

int64_t PictureView::EncodedSize(uint32_t type) {
  if (!IsValid()) return -1;
  // The engine's counting stream takes the bytes and keeps only their number.
  StreamOwner counter(Engine().g ? Engine().g(u"dummy") : nullptr);
  // Both failures, no counting stream and a failed encode, give -1. StreamOwner releases the
  // stream on every path.
  if (!counter || !image_->ops->Encode(image_, counter.get(), type)) return -1;
  return counter->ops->Size(counter.get());
}

void PictureView::SetJpegQuality(int quality) {
  // The quality is clamped before it is narrowed to uint8_t, so 300 becomes 255 and -5 becomes 0.
  if (image_) image_->ops->SetJpegQuality(image_, uint8_t(std::clamp(quality, 0, 255)));
}

int PictureView::JpegQuality() const { return image_ ? image_->ops->GetJpegQuality(image_) : 0; }

uint32_t PictureView::CodecOption(uint32_t type) const {
  return image_ ? image_->ops->GetCodecOption(image_, type) : 0;
}

void PictureView::SetCodecOption(uint32_t type, uint32_t option) {
  // The engine's setter takes the option before the type, the reverse of this method's order.
  if (image_) image_->ops->SetCodecOption(image_, option, type);
}

bool PictureView::FlattenOnto(ZvRGBQuad background) {
  if (!IsValid()) return false;
  const ZvImageOps& op = *image_->ops;
  background.reserved = 0;
  // An indexed picture with no transparent index and no palette alpha is already opaque and keeps
  // its depth. Otherwise it is widened to 24 bits before blending.
  if (Depth() != 24) {
    // Indexed: only a transparent index or palette alpha needs the widening below.
    bool transparent = op.GetTransIndex(image_) >= 0;
    const ZvRGBQuad* pal = op.GetPalette(image_);
    for (uint32_t i = 0, n = op.GetNumColors(image_); pal && i < n && !transparent; ++i)
      transparent = pal[i].reserved != 0;
    if (!transparent) return true;
    if (!IncreaseBpp(24)) return false;
  }
  const int64_t w = Width(), h = Height();
  const size_t rowBytes = size_t(w) * 3;
  const BitmapPtr bitmap(ToBitmapHandle(true));
  ZlvBitmapInfoHeader head{};
  // Only a picture with an alpha plane yields a 32-bit bitmap, so the bit count is the test for
  // alpha. The same bitmap later supplies the alpha values.
  const bool alpha = bitmap && zlvGetBitmapHeader(bitmap.get(), &head) && head.biBitCount == 32;
  const bool keyed = op.GetTransIndex(image_) >= 0;
  // With neither an alpha plane nor a transparent colour, the 24-bit pixels are left untouched.
  if (!alpha && !keyed) return true;
  std::vector<uint8_t> rows(rowBytes * size_t(h));
  // rows holds w * 3 bytes per row with no padding, top row first. Dib32ToImage is also top-down,
  // so row y of both refers to the same pixels.
  if (!ExportRaw(rows, true)) return false;
  // Only pixels that match the transparent colour exactly are replaced by the background. The key
  // is read after any widening above.
  if (keyed) {
    const ZvRGBQuad key = op.GetTransColor(image_);
    for (size_t i = 0; i < rows.size(); i += 3)
      if (rows[i] == key.blue && rows[i + 1] == key.green && rows[i + 2] == key.red)
        rows[i] = background.blue, rows[i + 1] = background.green, rows[i + 2] = background.red;
  }
  if (alpha) {
    const QImage argb = Dib32ToImage(bitmap.get(), int(w), int(h));
    if (argb.isNull()) return false;
    const uint8_t bg[3] = {background.blue, background.green, background.red};
    for (int64_t y = 0; y < h; ++y) {
      const uint8_t* a = argb.constScanLine(int(y)) + 3;
      uint8_t* p = rows.data() + size_t(y) * rowBytes;
      for (int64_t x = 0; x < w; ++x, a += 4, p += 3) {
        const unsigned k = *a;
        // This is a straight-alpha blend rounded to the nearest value. With k = 128, a channel of
        // 200 over background 0 gives (25600 + 0 + 127) / 255 = 100.
        for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * k + bg[c] * (255 - k) + 127) / 255);
      }
    }
  }
  if (!ImportRaw(rows, true)) return false;
  // The keyed colour is blended away, so the transparent index is cleared and the background
  // colour no longer counts as transparent.
  op.SetTransIndex(image_, -1);
  if (!alpha) return true;
  // The alpha plane goes: a copy without it takes the place of the pixels (the information,
  // quality and options included, moves along).
  Picture opaque = Picture::Create();
  if (!opaque) return false;
  op.Copy(opaque.get(), image_, true, true, false, false);
  return opaque.IsValid() && op.Transfer(image_, opaque.get(), false);
}

void PictureView::SetFrameDelay(uint32_t delay) {
  if (image_) image_->ops->SetFrameDelay(image_, delay);
}

bool PictureView::IsValid() const { return image_ && image_->ops->IsValid(image_); }
int PictureView::Width() const { return image_ ? int(image_->ops->GetWidth(image_)) : 0; }
int PictureView::Height() const { return image_ ? int(image_->ops->GetHeight(image_)) : 0; }
int PictureView::Depth() const { return image_ ? image_->ops->GetDepth(image_) : 0; }
uint32_t PictureView::Type() const { return image_ ? image_->ops->GetType(image_) : 0; }

QString PictureView::LastError() const {
  if (!image_) return {};
  const char* text = image_->ops->GetLastError(image_);
  // strnlen caps the read at 256 bytes, so an engine text without a terminator yields at most 256
  // characters' worth of bytes.
  return text ? QString::fromUtf8(text, qsizetype(strnlen(text, 256))) : QString();
}

bool PictureView::CreateBlank(int width, int height, int depth, uint32_t type) {
  if (!image_) return false;
  // The size is checked in 64 bits before the unsigned casts, so a negative or huge size is
  // refused with a message instead of wrapping.
  if (!FitsEngine(width, height, depth)) return Refuse("picture size out of range");
  return image_->ops->Create(image_, uint32_t(width), uint32_t(height), uint32_t(depth), type) != nullptr;
}

bool PictureView::ExportRaw(std::span<uint8_t> out, bool topDown) const {
  return IsValid() && image_->ops->ExportRaw(image_, out.data(), out.size(), topDown);
}

bool PictureView::ImportRaw(std::span<const uint8_t> rows, bool topDown) {
  return IsValid() && image_->ops->ImportRaw(image_, rows.data(), rows.size(), topDown);
}

const uint8_t* PictureView::Bits() const { return IsValid() ? image_->ops->GetBits(image_) : nullptr; }

const uint8_t* PictureView::ScanLine(int y) const {
  const int h = Height();
  if (y < 0 || y >= h) return nullptr;
  // The engine counts rows from the bottom, so top row 0 of a height-10 picture is engine row 9. A
  // null image has height 0, so every y is refused before image_ is touched.
  return image_->ops->GetRow(image_, h - 1 - y);
}

ZvRGBQuad PictureView::PixelColor(int x, int y, bool withAlpha) const {
  return image_ ? image_->ops->GetPixelColor(image_, x, y, withAlpha) : ZvRGBQuad{};
}

void PictureView::SetPixelColor(int x, int y, ZvRGBQuad color, bool setAlpha) {
  if (image_) image_->ops->SetPixelColor(image_, x, y, color, setAlpha);
}

void PictureView::SetGrayPalette() {
  if (image_) image_->ops->SetGrayPalette(image_);
}

bool PictureView::FillColor(ZvRGBQuad color, bool setAlpha) {
  return image_ && image_->ops->FillColor(image_, color, nullptr, setAlpha);
}

bool PictureView::RoundRectToAlpha(const QRect& area, QSize corner) {
  return image_ && image_->ops->RoundRectToAlpha(image_, ToZvRect(area), corner.width(), corner.height());
}

bool PictureView::IncreaseBpp(int bpp) {
  // A non-positive depth is refused before the cast to uint32_t could turn it into a huge value.
  return image_ && bpp > 0 && image_->ops->IncreaseBpp(image_, uint32_t(bpp));
}

bool PictureView::DecreaseBpp(int bpp, bool errorDiffusion) {
  return image_ && bpp > 0 && image_->ops->DecreaseBpp(image_, uint32_t(bpp), errorDiffusion, nullptr, 0);
}

bool PictureView::Resample(QSize size) {
  if (!IsValid()) return false;
  // The limit is checked at no less than 24 bits per pixel, so a 1- or 8-bit picture is measured
  // as a 24-bit one of the new size.
  if (!FitsEngine(size.width(), size.height(), std::max(Depth(), 24)))
    return Refuse("picture size out of range");
  return image_->ops->ResampleInterpolated(image_, size.width(), size.height(), ZV_INTERPOLATE_BILINEAR,
                                           ZV_OVERFLOW_REPEAT, nullptr, false);
}

bool PictureView::RotateRight() { return image_ && image_->ops->RotateRight(image_, nullptr); }
bool PictureView::RotateLeft() { return image_ && image_->ops->RotateLeft(image_, nullptr); }
bool PictureView::Rotate180() { return image_ && image_->ops->Rotate180(image_, nullptr); }
bool PictureView::Mirror() { return image_ && image_->ops->Mirror(image_, false, true); }
bool PictureView::Flip() { return image_ && image_->ops->Flip(image_, false, true); }

bool PictureView::CopyFrom(PictureView source) {
  if (!image_ || !source.IsValid()) return false;
  image_->ops->Copy(image_, source.image_, true, true, true, false);
  // Copy's own return value is not used; whether the result is valid decides success.
  return IsValid();
}

bool PictureView::BlendLayer(PictureView layer, int32_t op, const QRect& area, QPoint at, bool useLayerAlpha,
                             bool topDown) {
  return image_ && layer &&
         image_->ops->BlendLayer(image_, layer.image_, op, ToZvRect(area), ZvPoint{at.x(), at.y()},
                                 useLayerAlpha, topDown);
}

void PictureView::PasteAt(PictureView source, QPoint offset) {
  if (image_ && source) image_->ops->PasteAt(image_, source.image_, offset.x(), offset.y());
}

bool PictureView::CreateFrames(int count, uint32_t delay) {
  return image_ && count > 0 && image_->ops->CreateFrames(image_, uint32_t(count), delay);
}

// The raw pointer converts implicitly to a PictureView, and a null image gives an empty view.
PictureView PictureView::Frame(int n) const { return image_ ? image_->ops->GetFrame(image_, n) : nullptr; }

ZlvHBITMAP PictureView::ToBitmapHandle(bool withAlpha, ZlvHDC dc) const {
  return IsValid() ? image_->ops->ToBitmapHandle(image_, dc, withAlpha) : nullptr;
}

bool PictureView::FromBitmapHandle(ZlvHBITMAP bitmap, bool withAlpha) {
  return image_ && bitmap && image_->ops->FromBitmapHandle(image_, bitmap, nullptr, withAlpha);
}

QImage PictureView::ToQImage(PictureAlpha alpha) const {
  if (!IsValid()) return {};
  const int64_t w = Width(), h = Height();
  // Four bytes per pixel are counted whatever the output format. So 20000 x 15000 needs 1.2e9
  // bytes, which is over the 1 GiB cap even for a 24-bit copy.
  if (w <= 0 || h <= 0 || w * h * 4 > kMaxQImageBytes) return {};
  if (alpha == PictureAlpha::Keep) {
    // Only a 24-bit picture with an alpha plane gives a 32-bit bitmap; anything else has no
    // alpha to keep and takes the 24-bit way below.
    const BitmapPtr bitmap(ToBitmapHandle(true));
    ZlvBitmapInfoHeader head{};
    if (bitmap && zlvGetBitmapHeader(bitmap.get(), &head) && head.biBitCount == 32)
      return Dib32ToImage(bitmap.get(), int(w), int(h));
  }
  // An indexed picture is widened on a copy: the caller's picture keeps its depth.
  PictureView source = *this;
  Picture wide;
  if (Depth() != 24) {
    wide = Picture::Create();
    if (!wide.CopyFrom(*this) || !wide.IncreaseBpp(24)) return {};
    source = wide;
  }
  QImage out(int(w), int(h), QImage::Format_BGR888);
  if (out.isNull()) return {};
  const size_t rowBytes = size_t(w) * 3;
  // When Qt's rows carry no padding (width * 3 a multiple of 4, for example width 4), the engine
  // writes straight into the QImage. Otherwise the rows go through a packed buffer and are copied
  // one by one.
  if (size_t(out.bytesPerLine()) == rowBytes)
    return source.ExportRaw({out.bits(), rowBytes * size_t(h)}, true) ? out : QImage();
  std::vector<uint8_t> rows(rowBytes * size_t(h));
  if (!source.ExportRaw(rows, true)) return {};
  for (int64_t y = 0; y < h; ++y)
    std::memcpy(out.scanLine(int(y)), rows.data() + size_t(y) * rowBytes, rowBytes);
  return out;
}

Picture& Picture::operator=(Picture&& other) noexcept {
  // reset releases this picture's old image through the engine before taking the other's.
  if (this != &other) reset(std::exchange(other.image_, nullptr));
  return *this;
}

void Picture::reset(ZvImage* image) {
  // The release goes through the engine's b, as every engine object's does.
  ImageOwner discard(std::exchange(image_, image));
}

Picture Picture::Create() {
  Picture picture(NewImage());
  // Everything the program shows or writes is sRGB: pictures with another embedded profile
  // are converted as they are decoded (the engine's own default leaves them as stored).
  picture.SetCodecOption(ZV_TYPE_UNKNOWN, picture.CodecOption(ZV_TYPE_UNKNOWN) | ZV_DECODE_TO_SRGB);
  return picture;
}

Picture Picture::FromQImage(const QImage& image, PictureAlpha alpha) {
  if (image.isNull()) return {};
  const int w = image.width(), h = image.height();
  // Both limits apply: the engine's padded 24-bit size and the four-bytes-per-pixel QImage cap.
  if (!FitsEngine(w, h, 24) || int64_t(w) * h * 4 > kMaxQImageBytes) return {};
  Picture picture = Create();
  if (!picture) return {};
  if (alpha == PictureAlpha::Keep && image.hasAlphaChannel()) {
    // The engine takes its alpha plane from a 32-bit bitmap (bottom-up, straight alpha).
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const size_t rowBytes = size_t(w) * 4;
    ZlvBitmapInfoHeader head{};
    head.biSize = sizeof(head);
    head.biWidth = w;
    // A positive biHeight declares the bitmap bottom-up, which is why the loop writes QImage row y
    // into bitmap row h - 1 - y.
    head.biHeight = h;
    head.biPlanes = 1;
    head.biBitCount = 32;
    head.biSizeImage = uint32_t(rowBytes * size_t(h));
    void* bits = nullptr;
    const BitmapPtr bitmap(zlvCreateDIBSection(&head, nullptr, &bits));
    if (!bitmap || !bits || argb.isNull()) return {};
    for (int y = 0; y < h; ++y)
      std::memcpy(static_cast<uint8_t*>(bits) + size_t(h - 1 - y) * rowBytes, argb.constScanLine(y),
                  rowBytes);
    if (!picture.FromBitmapHandle(bitmap.get(), true)) return {};
    return picture;
  }
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  const size_t rowBytes = size_t(w) * 3;
  if (bgr.isNull() || !picture.CreateBlank(w, h, 24)) return {};
  if (size_t(bgr.bytesPerLine()) == rowBytes)
    return picture.ImportRaw({bgr.constBits(), rowBytes * size_t(h)}, true) ? std::move(picture) : Picture();
  // Padded Qt rows are packed first, because ImportRaw takes unpadded rows.
  std::vector<uint8_t> rows(rowBytes * size_t(h));
  for (int y = 0; y < h; ++y) std::memcpy(rows.data() + size_t(y) * rowBytes, bgr.constScanLine(y), rowBytes);
  if (!picture.ImportRaw(rows, true)) return {};
  return picture;
}
