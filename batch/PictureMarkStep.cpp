/*
 * Stamps a picture watermark. The mark file is read under a pixel limit, and the bounding box of
 * the mark turned by its angle is computed. PlaceMarks picks each copy's top-left corner, and each
 * copy is drawn through the turn, then a shift to that corner, then the canvas's picture-to-device
 * transform. The process step fails an item when it has no image, when no mark file is chosen or
 * when the path is not a file; a mark that then cannot be read draws nothing and the step still
 * returns true.
 */
#include "PictureMarkStep.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>

#include "BitmapHandleCanvas.h"
#include "RegularFile.h"
#include "SetMgr.h"

PictureMarkSettings PictureMarkSettings::FromSettings(const SettingsData& s) {
  PictureMarkSettings p;
  p.path = s.strMarkPicPath;
  p.transparent = s.nMarkTransparent;
  p.rotate = s.nMarkRotate;
  p.layout = MarkLayout::FromSettings(s);
  return p;
}

QImage ReadMarkPicture(const QString& path, QString* why) {
  QFile file;
  if (!OpenRegularFile(file, path, why)) return {};
  QImageReader reader(&file);
  // Metadata orientation is ignored, so the mark is drawn as stored.
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  // Check the size the header announces before anything is decoded.
  if (size.isValid() && int64_t(size.width()) * size.height() > kMaxMarkPicturePixels) {
    if (why) *why = QStringLiteral("watermark picture too large: %1 x %2").arg(size.width()).arg(size.height());
    return {};
  }
  QImage logo;
  if (!reader.read(&logo) || logo.isNull()) {
    if (why) *why = reader.errorString();
    return {};
  }
  // Checked again after decoding, for formats whose header gives no size.
  if (int64_t(logo.width()) * logo.height() > kMaxMarkPicturePixels) {
    if (why) *why = QStringLiteral("watermark picture too large");
    return {};
  }
  return logo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

MarkBox TurnedPictureBox(int width, int height, int32_t rotate, QTransform* turn) {
  const QTransform rotation = QTransform().rotate(-rotate);
  const MarkBox box = IntegerBounds(rotation.map(QPolygonF(QRectF(0, 0, width, height))).boundingRect());
  // A 100 x 50 picture at 90 degrees maps to x 0..50 and y -100..0. The shift by (0, 100) puts its
  // 50 x 100 box at the origin.
  if (turn) *turn = rotation * QTransform::fromTranslate(qreal(-box.x), qreal(-box.y));
  return {0, 0, box.width, box.height};
}

int64_t StampPictureMark(QPainter& painter, const QTransform& toDevice, int width, int height, const QImage& logo,
                         const PictureMarkSettings& s) {
  if (logo.isNull()) return 0;  // an unreadable picture is an empty mark
  // transparent 30 gives opacity 0.7, while 100 or more gives 0 and nothing is drawn.
  const qreal opacity = std::clamp((100 - s.transparent) * 0.01, 0.0, 1.0);
  if (opacity <= 0) return 0;
  QTransform turn;
  const MarkBox box = TurnedPictureBox(logo.width(), logo.height(), s.rotate, &turn);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Only a turned picture is resampled; at right angles pixels map one to one.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, s.rotate % 90 != 0);
  painter.setOpacity(opacity);
  const QRectF source(0, 0, logo.width(), logo.height());
  const int64_t drawn = PlaceMarks(s.layout, box.width, box.height, width, height, [&](int64_t x, int64_t y) {
    // The turn fits the logo into its box, the shift moves the box to the tile corner in picture
    // pixels, and toDevice maps those pixels to the surface.
    painter.setTransform(turn * QTransform::fromTranslate(qreal(x), qreal(y)) * toDevice);
    painter.drawImage(source, logo, source);
  });
  painter.restore();
  return drawn;
}

bool StampPictureMarkOnImage(PictureView image, const QImage& logo, const PictureMarkSettings& s) {
  if (!image) return false;
  if (logo.isNull() || s.transparent >= 100) return true;  // nothing visible to draw
  BitmapHandleCanvas canvas(image);
  if (!canvas.IsOpen()) return false;
  {
    QPainter painter(&canvas.Surface());
    if (!painter.isActive()) return false;
    StampPictureMark(painter, canvas.PictureTransform(), canvas.Width(), canvas.Height(), logo, s);
  }
  return canvas.Commit();
}

bool PictureMarkStep::Process(const PictureItem&, ImageSlot& slot) {
  if (!slot.image) return false;
  const PictureMarkSettings& s = mark_;
  // The seller chose a file that is gone: the picture gets no output, and the run says why.
  if (s.path.isEmpty()) {
    slot.Fail(FailureKind::WatermarkMissing, QStringLiteral("no watermark picture chosen"));
    return false;
  }
  if (!QFileInfo(s.path).isFile()) {
    slot.Fail(FailureKind::WatermarkMissing, s.path);
    return false;
  }
  StampPictureMarkOnImage(slot.image, ReadMarkPicture(s.path), s);
  return true;
}
