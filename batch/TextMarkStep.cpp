/*
 * Turns the watermark settings into drawn marks in three stages. TextMarkPath lays the text out as
 * an outline path, turns it and moves its box to (0, 0). StampTextMark fills that path once at
 * each position PlaceMarks gives. StampTextMarkOnImage opens a bitmap canvas on the engine
 * picture, paints through it and commits the result back.
 */
#include "TextMarkStep.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "BgrColour.h"
#include "BitmapHandleCanvas.h"
#include "FontCache.h"
#include "GlyphOutlineText.h"
#include "SetMgr.h"

TextMarkSettings TextMarkSettings::FromSettings(const SettingsData& s) {
  TextMarkSettings t;
  t.text = s.strMarkText;
  t.face = s.strMarkFont;
  t.size = s.nMarkFontSize;
  t.bold = s.bMarkFontBold != 0;
  t.italic = s.bMarkFontIt != 0;
  t.underline = s.bMarkFontUnder != 0;
  t.color = s.nMarkColor;
  t.transparent = s.nMarkTransparent;
  t.rotate = s.nMarkRotate;
  t.layout = MarkLayout::FromSettings(s);
  return t;
}

QColor MarkColor(int32_t bgr, int32_t transparent) {
  // Worked example: transparent 20 gives 80 * 255 / 100 = 204. A value over 100 goes negative and
  // a negative one passes 255; the clamp keeps both in range.
  const int alpha = std::clamp((100 - transparent) * 255 / 100, 0, 255);
  return ColourOfBgr(bgr, alpha);
}

namespace {

// Lays the text out with Qt for an installed family, line by line, the first line's top at 0.
void AddTextLines(QPainterPath& path, const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  QString normalised = text;
  // "\r\n" is replaced first so that it becomes a single break rather than two.
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  qreal baseline = metrics.ascent();
  for (const QString& line : normalised.split(QLatin1Char('\n'))) {
    // Empty lines still move the baseline on, so blank lines keep their height.
    if (!line.isEmpty()) path.addText(QPointF(0, baseline), font, line);
    baseline += metrics.lineSpacing();
  }
}

}  // namespace

QPainterPath TextMarkPath(const TextMarkSettings& s, MarkBox* box) {
  QPainterPath path;
  // With odd-even filling, a region covered twice, such as the inside of an "o", stays unfilled.
  path.setFillRule(Qt::OddEvenFill);
  MarkFontKey key;
  key.face = s.face;
  // A zero or negative size setting still asks the cache for a one-pixel font.
  key.size = std::max(1, s.size);
  key.bold = s.bold;
  key.italic = s.italic;
  key.underline = s.underline;
  const std::shared_ptr<const MarkFont> font = FontCache::Instance().Get(key);
  if (!s.text.isEmpty()) {
    if (font->faceKnown)
      AddTextLines(path, font->MakeFont(), s.text);
    else
      GlyphOutlineText(path, font->MakeFont(), s.text, 0, 0);
  }
  // A negative angle in Qt's y-down coordinates turns the path counter-clockwise on screen, as the
  // rotate setting expects.
  path = QTransform().rotate(-s.rotate).map(path);
  MarkBox b = IntegerBounds(path.isEmpty() ? QRectF() : path.boundingRect());
  // Moving by the box's corner puts the turned text's top-left at (0, 0).
  path.translate(-b.x, -b.y);
  b.x = b.y = 0;
  if (box) *box = b;
  return path;
}

int64_t StampTextMark(QPainter& painter, const QTransform& toDevice, int width, int height,
                      const TextMarkSettings& s) {
  const QColor color = MarkColor(s.color, s.transparent);
  if (color.alpha() == 0) return 0;  // fully transparent: nothing would change
  MarkBox box;
  const QPainterPath path = TextMarkPath(s, &box);
  if (box.IsEmpty()) return 0;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  const int64_t drawn = PlaceMarks(s.layout, box.width, box.height, width, height, [&](int64_t x, int64_t y) {
    // Each mark's offset is applied in picture coordinates before toDevice maps it onto the canvas
    // surface.
    painter.setTransform(QTransform::fromTranslate(qreal(x), qreal(y)) * toDevice);
    painter.drawPath(path);
  });
  painter.restore();
  return drawn;
}

bool StampTextMarkOnImage(PictureView image, const TextMarkSettings& s) {
  // An invisible mark leaves the picture untouched: spare the bitmap round trip.
  if (s.text.isEmpty() || MarkColor(s.color, s.transparent).alpha() == 0) return bool(image);
  BitmapHandleCanvas canvas(image);
  if (!canvas.IsOpen()) return false;
  {
    // The painter lives in this block so that it is finished before Commit hands the bitmap back.
    QPainter painter(&canvas.Surface());
    if (!painter.isActive()) return false;
    StampTextMark(painter, canvas.PictureTransform(), canvas.Width(), canvas.Height(), s);
  }
  return canvas.Commit();
}

bool TextMarkStep::Process(const PictureItem&, ImageSlot& slot) {
  if (!slot.image) return false;
  // The stamping result is ignored, so a failed drawing still lets the picture through unchanged.
  StampTextMarkOnImage(slot.image, mark_);
  return true;
}
