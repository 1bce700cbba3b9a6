// Picture: the program's one way to hold and work on an engine image. The engine's operation
// table, its UTF-16 paths, its magic arguments and its pixel layout stay behind these methods;
// callers speak QString, QSize, QPoint and QImage.
//
// PictureView is a non-owning handle (a frame of an animation, or a picture someone else
// owns) and carries every operation; Picture adds ownership and releases through the engine.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <span>
#include <utility>

#include "EngineObjects.h"

// The engine's own limit on pixel data (300 MiB), checked here in 64 bits so that an absurd
// size fails with a message before anything is allocated.
constexpr int64_t kMaxPictureBytes = int64_t(300) << 20;
// A QImage copy larger than this is refused rather than allocated.
constexpr int64_t kMaxQImageBytes = int64_t(1) << 30;

// Whether a QImage copy carries the picture's alpha plane.
enum class PictureAlpha { Drop, Keep };

class PictureView {
 public:
  PictureView() = default;
  // Implicit: a view of an image owned elsewhere is as cheap as the pointer.
  PictureView(ZvImage* image) : image_(image) {}  // NOLINT(google-explicit-constructor)

  ZvImage* get() const { return image_; }
  explicit operator bool() const { return image_ != nullptr; }

  // --- Files and memory (type 0 detects the format) ---
  bool Load(const QString& path, uint32_t type = 0);
  // Reads only the header: size, depth and type, no pixels.
  bool LoadHeader(const QString& path, uint32_t type = 0);
  bool DecodeMemory(std::span<const uint8_t> bytes, uint32_t type);
  // Lets a decoder (JPEG's DCT scaling, raw half size) decode no larger than needed; only
  // before the first load.
  bool SetDecodeSizeHint(QSize size);
  void SetLoadAllFrames(bool all);
  // A later decode stops (and fails) once the flag is set, where the decoder looks at its
  // progress (the JPEG decoder does every few rows). Null: never. The flag must outlive the
  // decodes of this picture.
  void SetCancelFlag(const std::atomic<bool>* cancel);
  bool Save(const QString& path, uint32_t type);
  // The picture encoded as `type`, for a caller that writes the file itself; empty (with
  // LastError) when the engine cannot encode it.
  QByteArray Encode(uint32_t type);
  // Bytes the picture takes encoded as `type`, counted without writing anything; -1 when the
  // engine cannot encode it.
  int64_t EncodedSize(uint32_t type);
  void SetJpegQuality(int quality);
  int JpegQuality() const;
  // The codec option word of a format (ZV_JPEG_* for JPEG; word 0 counts for every format).
  uint32_t CodecOption(uint32_t type) const;
  void SetCodecOption(uint32_t type, uint32_t option);
  // Hundredths of a second.
  void SetFrameDelay(uint32_t delay);

  // --- Facts ---
  bool IsValid() const;
  int Width() const;
  int Height() const;
  QSize Size() const { return {Width(), Height()}; }
  int Depth() const;
  uint32_t Type() const;
  // The engine's last-error text; empty when there is none.
  QString LastError() const;

  // --- Pixels ---
  // A new blank picture (zeroed pixels) of that size and depth, in place of what was there.
  bool CreateBlank(int width, int height, int depth, uint32_t type = 0);
  // Rows as stored (24-bit BGR or palette indexes), unpadded; top row first when topDown.
  bool ExportRaw(std::span<uint8_t> out, bool topDown) const;
  bool ImportRaw(std::span<const uint8_t> rows, bool topDown);
  // The bottom pixel row (the engine keeps rows bottom-up, padded to 4 bytes).
  const uint8_t* Bits() const;
  // Row y counted from the top; null past the picture.
  const uint8_t* ScanLine(int y) const;
  // Engine coordinates: y counts from the bottom row.
  ZvRGBQuad PixelColor(int x, int y, bool withAlpha = false) const;
  void SetPixelColor(int x, int y, ZvRGBQuad color, bool setAlpha = false);
  void SetGrayPalette();
  bool FillColor(ZvRGBQuad color, bool setAlpha = false);
  // Everything outside the rounded rectangle (top-down) becomes transparent.
  bool RoundRectToAlpha(const QRect& area, QSize corner = {});
  // Lays the picture on a background colour: the alpha plane, a transparent palette index
  // and a transparent colour are blended away, and the picture is opaque 24-bit (an opaque
  // indexed picture keeps its depth). For formats without transparency (JPEG).
  bool FlattenOnto(ZvRGBQuad background);

  // --- Depth and geometry, in place ---
  bool IncreaseBpp(int bpp);
  // Reduces to `bpp` with the engine's standard palette.
  bool DecreaseBpp(int bpp, bool errorDiffusion = true);
  // Bilinear, edge pixels repeated.
  bool Resample(QSize size);
  bool RotateRight();
  bool RotateLeft();
  bool Rotate180();
  // Left and right swapped; top and bottom swapped (alpha with them, not the selection).
  bool Mirror();
  bool Flip();
  // This picture becomes a copy of source's pixels, selection and alpha (not its frames).
  bool CopyFrom(PictureView source);
  // Blends area of layer (top-down when topDown) onto this picture at `at` with one of the
  // engine's blend operations (ZvBlendOp).
  bool BlendLayer(PictureView layer, int32_t op, const QRect& area, QPoint at, bool useLayerAlpha,
                  bool topDown);
  // Pastes source with its bottom-left corner at offset (counted from the bottom row).
  void PasteAt(PictureView source, QPoint offset);

  // --- Animation ---
  bool CreateFrames(int count, uint32_t delay);
  // Frame n (negative: the last). The frame belongs to this picture: the view is good while
  // the picture lives and its frames are not made again; never adopt it.
  PictureView Frame(int n) const;

  // --- Bitmap handles (the platform's DIB sections) ---
  // A new bitmap of the picture (32 bits when withAlpha and the picture has an alpha plane);
  // the caller deletes it with zlvDeleteBitmap. Null when invalid.
  ZlvHBITMAP ToBitmapHandle(bool withAlpha, ZlvHDC dc = nullptr) const;
  bool FromBitmapHandle(ZlvHBITMAP bitmap, bool withAlpha);

  // The one engine-to-QImage copy: 24-bit BGR888, top row first; with Keep and an alpha
  // plane, ARGB32 (straight alpha). Null when invalid or larger than kMaxQImageBytes. The
  // picture itself is left as it is.
  QImage ToQImage(PictureAlpha alpha = PictureAlpha::Drop) const;

 protected:
  // Records a refusal of the facade's own as the engine's last error.
  bool Refuse(const char* why);
  // Gives a failed read a last-error text when the engine left none; always false.
  bool ExplainReadFailure(const QString& path);
  ZvImage* image_ = nullptr;
};

class Picture : public PictureView {
 public:
  Picture() = default;
  // Takes over an owner's image.
  Picture(ImageOwner&& owner) noexcept : PictureView(owner.release()) {}  // NOLINT
  Picture(Picture&& other) noexcept : PictureView(std::exchange(other.image_, nullptr)) {}
  Picture& operator=(Picture&& other) noexcept;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture() { reset(); }

  // A plain image object (detects the format when loading, and converts a picture with an
  // embedded colour profile to sRGB); empty when the engine is unbound.
  static Picture Create();
  // A new 24-bit picture of the QImage's colours; with Keep and an image with alpha, the
  // alpha becomes the picture's alpha plane. Empty when null or too large.
  static Picture FromQImage(const QImage& image, PictureAlpha alpha = PictureAlpha::Drop);

  void reset(ZvImage* image = nullptr);
};
