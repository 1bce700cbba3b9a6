/*
 * Draws the small images used on picture tiles: a placeholder photo card, a torn card for pictures
 * that failed, four square button faces, and a band with those buttons drawn over by the band
 * colour. All of them are painted in logical pixels onto images that carry the screen's device
 * pixel ratio. TileArt::Get draws a whole set the first time a ratio is asked for and keeps it, so
 * later calls return the same images.
 */
#include "TileArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

// w x h logical pixels at the screen's ratio: painters on it draw in logical pixels.
QImage blank(int w, int h, qreal ratio) {
  // The pixel size is rounded, so for example 64 × 52 at a ratio of 1.5 gives a 96 × 78 image that
  // still paints as 64 × 52.
  QImage image(qRound(w * ratio), qRound(h * ratio), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  return image;
}

// A photo card: rounded paper with a soft shadow, a sky, hills and a sun.
void drawPhotoCard(QPainter& p, const QRectF& card, const QColor& sky, const QColor& hill,
                   const QColor& hillFar, const QColor& sun) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 28));
  p.drawRoundedRect(card.translated(1.5, 2), 5, 5);
  p.setBrush(QColor(0xfb, 0xfc, 0xfd));
  p.setPen(QPen(QColor(0xc5, 0xcb, 0xd3), 1));
  p.drawRoundedRect(card, 5, 5);
  const QRectF inner = card.adjusted(5, 5, -5, -5);
  p.save();
  QPainterPath clip;
  clip.addRoundedRect(inner, 2.5, 2.5);
  p.setClipPath(clip);
  QLinearGradient g(inner.topLeft(), inner.bottomLeft());
  g.setColorAt(0, sky.lighter(115));
  g.setColorAt(1, sky);
  p.setPen(Qt::NoPen);
  p.fillRect(inner, g);
  p.setBrush(sun);
  p.drawEllipse(QPointF(inner.right() - inner.width() * 0.27, inner.top() + inner.height() * 0.3),
                inner.height() * 0.13, inner.height() * 0.13);
  QPainterPath far;
  far.moveTo(inner.left(), inner.bottom());
  far.lineTo(inner.left(), inner.top() + inner.height() * 0.62);
  far.quadTo(inner.left() + inner.width() * 0.55, inner.top() + inner.height() * 0.28,
             inner.right(), inner.top() + inner.height() * 0.66);
  far.lineTo(inner.right(), inner.bottom());
  p.setBrush(hillFar);
  p.drawPath(far);
  QPainterPath near;
  near.moveTo(inner.left(), inner.bottom());
  near.lineTo(inner.left() + inner.width() * 0.08, inner.top() + inner.height() * 0.8);
  near.lineTo(inner.left() + inner.width() * 0.38, inner.top() + inner.height() * 0.45);
  near.lineTo(inner.left() + inner.width() * 0.7, inner.top() + inner.height() * 0.86);
  near.lineTo(inner.right(), inner.top() + inner.height() * 0.74);
  near.lineTo(inner.right(), inner.bottom());
  p.setBrush(hill);
  p.drawPath(near);
  p.restore();
}

QImage makePlaceholder(qreal ratio) {
  // 64 × 52 logical pixels, the same size as the torn card drawn by makeBroken.
  QImage image = blank(64, 52, ratio);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawPhotoCard(p, QRectF(4.5, 4.5, 54, 42), QColor(0xd2, 0xdc, 0xe8), QColor(0x9f, 0xb0, 0xc3),
                QColor(0xbb, 0xc8, 0xd6), QColor(0xf6, 0xf8, 0xfb));
  return image;
}

QImage makeBroken(qreal ratio) {
  QImage image = blank(64, 52, ratio);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The card torn in two along a zigzag, the halves a little apart.
  const QRectF card(4.5, 4.5, 54, 42);
  QPainterPath tear;
  tear.moveTo(card.left() + 27, card.top() - 2);
  // The tear starts 27 pixels into the card and alternates 4 pixels left and right at each listed
  // height; with seven steps, x runs 23, 27, 23, 27, 23, 27, 23 from the card's left edge.
  const double steps[] = {6, 12, 18, 25, 31, 38, 46};
  double x = card.left() + 27;
  bool left = true;
  for (double y : steps) {
    x += left ? -4 : 4;
    left = !left;
    tear.lineTo(x, card.top() + y);
  }
  tear.lineTo(x, card.bottom() + 4);
  // The halves share the tear path and are closed along opposite edges of the image, so together
  // they cover the whole card without overlap.
  QPainterPath leftSide = tear;
  leftSide.lineTo(0, card.bottom() + 4);
  leftSide.lineTo(0, card.top() - 2);
  leftSide.closeSubpath();
  QPainterPath rightSide = tear;
  rightSide.lineTo(64, card.bottom() + 4);
  rightSide.lineTo(64, card.top() - 2);
  rightSide.closeSubpath();
  const QColor sky(0xe6, 0xe6, 0xe6), hill(0xbd, 0xbd, 0xbd), far(0xd2, 0xd2, 0xd2), sun(0xf7, 0xf7, 0xf7);
  p.save();
  p.translate(-2.5, 1.5);
  p.rotate(-4);
  // The clip is set after the translate and rotate, so each half's clip moves with its half of the
  // card.
  p.setClipPath(leftSide);
  drawPhotoCard(p, card, sky, hill, far, sun);
  p.restore();
  p.save();
  p.translate(2.5, -0.5);
  p.rotate(2);
  p.setClipPath(rightSide);
  drawPhotoCard(p, card, sky, hill, far, sun);
  p.restore();
  // A red badge with a white cross.
  const QPointF c(49, 39);
  p.setPen(QPen(QColor(255, 255, 255), 1.5));
  QRadialGradient badge(c - QPointF(2, 2), 10);
  badge.setColorAt(0, QColor(0xf0, 0x5a, 0x4f));
  badge.setColorAt(1, QColor(0xc6, 0x28, 0x28));
  p.setBrush(badge);
  p.drawEllipse(c, 8.5, 8.5);
  p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + QPointF(-3.3, -3.3), c + QPointF(3.3, 3.3));
  p.drawLine(c + QPointF(3.3, -3.3), c + QPointF(-3.3, 3.3));
  return image;
}

// A round-cornered button face with a vertical gradient.
void drawFace(QPainter& p, const QColor& top, const QColor& bottom) {
  // The gradient runs over the 18 pixels of a button's height, from the top colour down to the
  // bottom colour.
  QLinearGradient g(0, 0, 0, 18);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setPen(QPen(bottom.darker(125), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 4, 4);
  // A faint white inner outline one pixel inside the border gives the face a highlight.
  p.setPen(QPen(QColor(255, 255, 255, 70), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(1.5, 1.5, 15, 15), 3, 3);
}

// An open circle with an arrow head at its clockwise end; mirrored for the left turn.
QImage makeRotate(bool clockwise, qreal ratio) {
  QImage image = blank(18, 18, ratio);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawFace(p, QColor(0x5b, 0x9b, 0xe0), QColor(0x2f, 0x6f, 0xbf));
  // Mirrors about the vertical centre line: x becomes 18 − x, turning the clockwise arrow into the
  // anticlockwise one.
  if (!clockwise) p.translate(18, 0), p.scale(-1, 1);
  const QPointF centre(9, 9.6);
  const double radius = 4.4;
  // The gap sits at the upper right, between 15 and 75 degrees; travelling clockwise, the arc
  // ends at 75 degrees, just right of the top.
  p.setPen(QPen(Qt::white, 1.9, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
  // starting at 75 and sweeping 300 ends at 375, that is 15 degrees, leaving the gap between 15
  // and 75.
  p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 75 * 16, 300 * 16);
  const double end = qDegreesToRadians(75.0);
  // The minus before the sine is needed because image y grows downwards.
  const QPointF at(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
  const QPointF along(std::sin(end), std::cos(end));  // clockwise tangent (y grows downwards)
  // A quarter turn of the tangent, used to spread the base of the arrow head on both sides of the
  // arc's end.
  const QPointF across(-along.y(), along.x());
  QPainterPath head;
  head.moveTo(at + along * 3.6);
  head.lineTo(at + across * 3.1 - along * 0.6);
  head.lineTo(at - across * 3.1 - along * 0.6);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(head);
  return image;
}

QImage makeEdit(qreal ratio) {
  QImage image = blank(18, 18, ratio);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawFace(p, QColor(0x6c, 0xc0, 0x6f), QColor(0x3a, 0x8e, 0x3f));
  // The pencil is drawn about the button's centre and turned 45 degrees to lie diagonally.
  p.translate(9, 9);
  p.rotate(45);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(-1.9, -6.5, 3.8, 9.5), 0.8, 0.8);  // the shaft
  QPainterPath tip;
  tip.moveTo(-1.9, 3.6);
  tip.lineTo(1.9, 3.6);
  tip.lineTo(0, 6.8);
  tip.closeSubpath();
  p.drawPath(tip);
  p.setBrush(QColor(0x3a, 0x8e, 0x3f));
  p.drawRect(QRectF(-1.9, -4.2, 3.8, 0.9));  // the band under the eraser
  return image;
}

QImage makeRemove(qreal ratio) {
  QImage image = blank(18, 18, ratio);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawFace(p, QColor(0xee, 0x6a, 0x5f), QColor(0xc0, 0x39, 0x2b));
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5.5, 5.5), QPointF(12.5, 12.5));
  p.drawLine(QPointF(12.5, 5.5), QPointF(5.5, 12.5));
  return image;
}

}  // namespace

const TileArt& TileArt::Get(qreal devicePixelRatio) {
  // One set per screen density, drawn at first use (user interface thread only).
  static std::map<qreal, std::unique_ptr<const TileArt>> sets;
  // Ratios that are not finite count as 1, and others are clamped to 1 through 4; for example 0.5
  // draws at 1 and 6 at 4.
  const qreal ratio = std::isfinite(devicePixelRatio) ? std::clamp<qreal>(devicePixelRatio, 1, 4) : 1;
  // Sets are keyed by the exact ratio, so slightly different ratios each get their own set; map
  // nodes are never erased, so the returned reference stays valid.
  std::unique_ptr<const TileArt>& set = sets[ratio];
  if (!set) {
    auto a = std::make_unique<TileArt>();
    a->placeholder = makePlaceholder(ratio);
    a->broken = makeBroken(ratio);
    a->buttons[int(TileButton::RotateLeft)] = makeRotate(false, ratio);
    a->buttons[int(TileButton::RotateRight)] = makeRotate(true, ratio);
    a->buttons[int(TileButton::Edit)] = makeEdit(ratio);
    a->buttons[int(TileButton::Remove)] = makeRemove(ratio);
    a->fadedBand = blank(116, 25, ratio);
    QPainter p(&a->fadedBand);
    const QColor band = QColor::fromRgba(kBandColor);
    const QRect whole(0, 0, 116, 25);
    p.fillRect(whole, band);
    for (int b = 0; b < kTileButtonCount; ++b)
      p.drawImage(ButtonOrigin(TileButton(b)) - kBandOrigin, a->buttons[b]);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The band colour is painted a second time over the buttons, so they show through only as far
    // as its alpha allows.
    p.fillRect(whole, band);
    // The painter is finished before the images are stored in the cache.
    p.end();
    set = std::move(a);
  }
  return *set;
}
