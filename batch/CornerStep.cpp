/*
 * Turns the stored radius and corner choices into a radius and a set of corner bits, and paints
 * one top-left mask. Process rotates a copy of that mask for each other chosen corner and adds it
 * onto that corner of the picture. Black mask pixels add nothing and white ones push the picture
 * to white.
 */
#include "CornerStep.h"

#include <QPainter>

#include "Picture.h"

int32_t CornerRadius(int32_t choice) {
  constexpr int32_t kRadii[] = {10, 20, 30};
  // An out-of-range choice gives radius 0, and Process then leaves pictures untouched.
  return choice >= 0 && choice < 3 ? kRadii[choice] : 0;
}

int CornerSet(int32_t combination) {
  constexpr int kCombinations[] = {
      TopLeft | TopRight | BottomRight | BottomLeft,  // 0 四角
      TopLeft,                                        // 1 左上角
      BottomLeft,                                     // 2 左下角
      TopRight,                                       // 3 右上角
      BottomRight,                                    // 4 右下角
      TopLeft | BottomLeft,                           // 5
      TopRight | BottomRight,                         // 6
      TopLeft | TopRight,                             // 7
      BottomLeft | BottomRight,                       // 8
      TopLeft | BottomRight,                          // 9
      BottomLeft | TopRight,                          // 10
  };
  // Any combination outside 0..10 selects no corners.
  return combination >= 0 && combination < 11 ? kCombinations[combination] : 0;
}

QImage CornerMask(int32_t r) {
  QImage mask(r, r, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRectF(-1, -1, r, r), Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The ellipse of diameter 2r centred at (r, r) blackens all of the mask except the area
    // outside the quarter circle near (0, 0).
    painter.drawEllipse(QRectF(0, 0, 2.0 * r, 2.0 * r));
  }
  // On opaque black, as the mask is laid on by addition (premultiplied colours are exactly
  // the mask over black).
  return mask.convertToFormat(QImage::Format_RGB32);
}

namespace {

enum class Turn { None, Right, Half, Left };

struct Corner {
  CornerBit bit;
  Turn turn;
  // `turn` rotates the top-left mask so its white part faces the target corner.
  bool right, bottom;  // where the mask goes: x = W - r when right, y = H - r when bottom
};

// In the order they are laid on.
constexpr Corner kCorners[] = {
    {TopLeft, Turn::None, false, false},
    {TopRight, Turn::Right, true, false},
    {BottomRight, Turn::Half, true, true},
    {BottomLeft, Turn::Left, false, true},
};

bool turn(Picture& image, Turn how) {
  switch (how) {
    case Turn::Right: return image.RotateRight();
    case Turn::Half: return image.Rotate180();
    case Turn::Left: return image.RotateLeft();
    case Turn::None: return true;
  }
  return true;
}

}  // namespace

bool CornerStep::Process(const PictureItem&, ImageSlot& slot) {
  Picture& image = slot.image;
  if (!image) return false;
  const int32_t r = radius_;
  const int corners = corners_;
  // A zero radius or an empty corner set succeeds with the picture unchanged.
  if (r == 0 || corners == 0) return true;
  const Picture mask = Picture::FromQImage(CornerMask(r));
  if (!mask) return true;  // no mask, no corners: the picture itself is fine
  const int32_t w = image.Width(), h = image.Height();
  for (const Corner& corner : kCorners) {
    if (!(corners & corner.bit)) continue;
    Picture turned;
    PictureView layer = mask;
    if (corner.turn != Turn::None) {
      turned = Picture::Create();
      // A failed copy or rotation skips only this corner; the other chosen corners are still laid
      // on.
      if (!turned || !turned.CopyFrom(mask) || !turn(turned, corner.turn)) continue;
      layer = turned;
    }
    // For an 800 x 600 picture with r = 20, the bottom-right mask goes at (780, 580).
    const QPoint at(corner.right ? w - r : 0, corner.bottom ? h - r : 0);
    image.BlendLayer(layer, ZV_BLEND_ADD, QRect(0, 0, r, r), at, false, true);
  }
  // Reports success even when some corners were skipped.
  return true;
}
