/*
 * Builds a one-colour canvas with the picture's product centred on it. CanvasStep::Process turns
 * the slot's picture into a QImage and works out how much larger the full-scale picture is.
 * LayOnCanvas then trims the plain margin through TrimBox, sizes the trimmed box through
 * PlacedSize and paints it centred. TrimBox lets marginOf sample the four corners to decide what
 * counts as margin. PlacedSize uses FitInBox or ScaleIntoBox depending on `enlarge`.
 */
#include "CanvasStep.h"

#include <QPainter>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "BgrColour.h"
#include "FitInBox.h"
#include "SetMgr.h"

CanvasSettings CanvasSettings::FromSettings(const SettingsData& s) {
  CanvasSettings c;
  c.size = QSize(s.nCanvasWidth, s.nCanvasHeight);
  c.fillPercent = s.nCanvasFill;
  // Stored as 0x00BBGGRR, like the watermark's colour.
  c.color = ColourOfBgr(s.nCanvasColor);
  // Trimming and enlarging are on only for a stored 1; any other value counts as off.
  c.trim = s.bCanvasTrim == 1;
  c.enlarge = s.bCanvasEnlarge == 1;
  return c;
}

bool CanvasOn(const SettingsData& s) { return s.bPhotoCanvas == 1; }

namespace {

// Below this alpha a pixel counts as transparent.
constexpr int kClearAlpha = 8;

bool clear(QRgb p) { return qAlpha(p) <= kClearAlpha; }

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// What a margin pixel looks like, from the corners.
struct Margin {
  bool found = false;
  bool transparent = false;
  QRgb color = 0;
  int tolerance = 0;
  bool Is(QRgb p) const {
    if (transparent) return clear(p);
    // An opaque margin also needs alpha of at least 247, so a half-transparent pixel of the margin
    // colour ends the margin.
    return qAlpha(p) >= 255 - kClearAlpha && near(p, color, tolerance);
  }
};

Margin marginOf(const QImage& image, int tolerance) {
  const int r = image.width() - 1, b = image.height() - 1;
  const std::array<QRgb, 4> corners = {image.pixel(0, 0), image.pixel(r, 0), image.pixel(0, b), image.pixel(r, b)};
  int clearCorners = 0;
  for (QRgb c : corners) clearCorners += clear(c) ? 1 : 0;
  // Transparency is checked first: two clear corners make the margin transparent even when the
  // other two share a colour.
  if (clearCorners >= 2) return {true, true, 0, tolerance};
  // Pairs are tried in the order 0-1, 0-2, 0-3, 1-2, 1-3, 2-3, and the first pair that agrees
  // gives its first corner's colour. For example, a white top-left and a bottom-right 20 levels
  // off white make white the margin at tolerance 32.
  for (size_t i = 0; i < corners.size(); ++i)
    for (size_t j = i + 1; j < corners.size(); ++j)
      if (!clear(corners[i]) && !clear(corners[j]) && near(corners[i], corners[j], tolerance))
        return {true, false, corners[i], tolerance};
  // No pair agrees: `found` stays false and TrimBox keeps the whole picture.
  return {};
}

}  // namespace

QRect TrimBox(const QImage& source, int tolerance) {
  if (source.isNull()) return {};
  // RGB32 is ARGB32 with every alpha 255: no copy needed.
  const bool argb = source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32;
  const QImage image = argb ? source : source.convertToFormat(QImage::Format_ARGB32);
  const QRect whole = image.rect();
  const Margin margin = marginOf(image, tolerance);
  if (!margin.found) return whole;
  const int w = image.width(), h = image.height();
  auto row = [&](int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); };
  auto plainRow = [&](int y) {
    const QRgb* line = row(y);
    for (int x = 0; x < w; ++x)
      if (!margin.Is(line[x])) return false;
    return true;
  };
  int top = 0;
  while (top < h && plainRow(top)) ++top;
  // All margin: nothing to centre, the picture stays whole.
  if (top == h) return whole;
  // The scan stops at `top`, so a picture with a single non-margin row ends with top == bottom.
  int bottom = h - 1;
  while (bottom > top && plainRow(bottom)) --bottom;
  int left = w, right = -1;
  // Only rows from top to bottom are scanned, and each scan stops at the current left or right. A
  // row therefore checks only the pixels that could widen the box: once left is 10, it looks at x
  // < 10 only.
  for (int y = top; y <= bottom; ++y) {
    const QRgb* line = row(y);
    int x = 0;
    while (x < left && margin.Is(line[x])) ++x;
    left = std::min(left, x);
    x = w - 1;
    while (x > right && margin.Is(line[x])) --x;
    right = std::max(right, x);
  }
  // The two-point QRect is inclusive: left 10 and right 19 give a width of 10.
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

QSize FillBox(const CanvasSettings& canvas) {
  // Each side is computed in 64 bits and is at least 1. A 1000 x 800 canvas at 90 percent gives a
  // 900 x 720 box.
  return {std::max(int(int64_t(canvas.size.width()) * canvas.fillPercent / 100), 1),
          std::max(int(int64_t(canvas.size.height()) * canvas.fillPercent / 100), 1)};
}

QSize PlacedSize(QSize product, const CanvasSettings& canvas) {
  const QSize box = FillBox(canvas);
  const int32_t bw = box.width(), bh = box.height();
  // A 400 x 300 product in a 900 x 720 box stays 400 x 300 without `enlarge`, and becomes 900 x
  // 675 with it.
  return canvas.enlarge ? ScaleIntoBox(product.width(), product.height(), bw, bh)
                        : FitInBox(product.width(), product.height(), bw, bh);
}

QImage LayOnCanvas(const QImage& source, double fullScale, const CanvasSettings& canvas) {
  // Writing `!(fullScale > 0)` also rejects a NaN scale.
  if (source.isNull() || canvas.size.isEmpty() || !(fullScale > 0)) return {};
  // One conversion serves trimming and scaling: an opaque picture needs no premultiplying.
  const bool opaque = !source.hasAlphaChannel();
  const QImage image = source.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
  const QRect box = canvas.trim ? TrimBox(image) : image.rect();
  // The box is measured at full scale: a 500-pixel-wide box of a decode with fullScale 2 gives a
  // product 1000 wide.
  const QSize product(int(std::lround(box.width() * fullScale)), int(std::lround(box.height() * fullScale)));
  const QSize placed = PlacedSize(product, canvas);
  QImage out(canvas.size, QImage::Format_RGB32);
  // `placed` is empty when rounding left the product without area; `out` is null when the canvas
  // could not be allocated.
  if (placed.isEmpty() || out.isNull()) return {};
  out.fill(canvas.color);
  // Scaled premultiplied: straight alpha would bleed the colour under transparency into the
  // product's edge.
  const QImage whole = box == image.rect() ? image : image.copy(box);  // nothing trimmed: no copy
  const QImage part = opaque ? whole : whole.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage scaled = part.size() == placed ? part : part.scaled(placed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&out);
  // Halving the leftover with integers puts an odd pixel on the right or bottom. For a 1000-wide
  // canvas and a 901-wide product, x is 49, leaving 50 on the right.
  painter.drawImage(QPoint((canvas.size.width() - placed.width()) / 2, (canvas.size.height() - placed.height()) / 2),
                    scaled);
  painter.end();
  return out;
}

bool CanvasStep::Process(const PictureItem&, ImageSlot& slot) {
  Picture& image = slot.image;
  if (!image) return false;
  // A picture decoded smaller is measured as its full-scale picture would be.
  const QSize full = std::exchange(slot.fullSize, QSize());
  const QImage source = image.ToQImage(PictureAlpha::Keep);
  // The ratio comes from widths only: full 4000 wide, decoded 1000 wide, scale 4.
  const double scale = full.isEmpty() || source.isNull() ? 1.0 : double(full.width()) / source.width();
  Picture laid = Picture::FromQImage(LayOnCanvas(source, scale, canvas_));
  if (!laid) {
    // slot.image is not replaced here, so the slot keeps its picture alongside the failure.
    slot.Fail(FailureKind::Other,
              QStringLiteral("no canvas of %1 x %2").arg(canvas_.size.width()).arg(canvas_.size.height()));
    return false;
  }
  slot.image = std::move(laid);
  return true;
}
