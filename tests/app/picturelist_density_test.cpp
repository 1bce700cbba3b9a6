// Tiles on dense screens: thumbnails made at the screen's device pixels and painted at the
// tile's logical size (ctest also runs this program with QT_SCALE_FACTOR=2), and the
// thumbnail cache bounded in bytes, least recently shown first out.
#include <QPainter>
#include <numeric>

#include "PictureTileView.h"
#include "ThumbnailMaker.h"
#include "ThumbnailWorker.h"
#include "picturelist_support.h"

using namespace picturelist_test;

namespace {

bool near(QRgb a, QRgb b, int tolerance = 12) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace

TEST(PictureListDensity, BoxFollowsThePixelRatio) {
  const struct {
    qreal ratio;
    int box;
  } cases[] = {{1, 115}, {0.5, 115}, {1.25, 144}, {2, 230}, {3, 345}, {4, 460}, {40, 460}, {qQNaN(), 115}};
  for (const auto& c : cases) EXPECT_EQ(ThumbnailBoxFor(c.ratio), c.box) << c.ratio;
}

TEST(PictureListDensity, TileImageHasTheScreensPixels) {
  bindEngine();
  const fs::path dir = freshDir("density");
  writePicture(dir / "wide.png", 600, 400);
  PictureListWidget list;
  list.AddFile(q(dir / "wide.png"));
  list.resize(500, 400);
  list.show();
  ASSERT_TRUE(waitFor([&] { return list.Model().At(0).state != kThumbPending; }));
  ASSERT_EQ(list.Model().At(0).state, kThumbMade);
  const qreal ratio = list.devicePixelRatioF();
  if (qgetenv("QT_SCALE_FACTOR") == "2") {
    EXPECT_EQ(ratio, 2.0);
  }
  const QImage thumb = list.Model().At(0).thumbnail;
  // 115 x 76 logical; at twice the density 230 x 153 pixels.
  EXPECT_EQ(thumb.size(), FitThumbnail(600, 400, ThumbnailBoxFor(ratio)));
  if (ratio == 2.0) {
    EXPECT_EQ(thumb.size(), QSize(230, 153));
  }
  EXPECT_EQ(thumb.devicePixelRatio(), ratio);
  const QSizeF logical = thumb.deviceIndependentSize();
  EXPECT_NEAR(logical.width(), 115, 0.5);
  EXPECT_NEAR(logical.height(), 76.5, 1);

  // What the view paints holds the thumbnail's own pixels, not an enlarged 115-pixel one: the
  // gradient's pixels inside the tile match the thumbnail's, one for one.
  const QImage painted = list.View()->viewport()->grab().toImage();
  ASSERT_EQ(painted.devicePixelRatio(), ratio);
  const QRect area = list.View()->TileRect(0).adjusted(2, 3, -2, -3);
  const QSize shown = logical.toSize();
  const QPoint origin = area.topLeft() + QPoint(area.width() / 2, area.height() / 2 - 12) -
                        QPoint(shown.width() / 2, shown.height() / 2);
  const QPoint device = (QPointF(origin) * ratio).toPoint();
  int matched = 0, tried = 0;
  for (int y = 10; y < thumb.height() - 10; y += 17)
    for (int x = 10; x < thumb.width() - 10; x += 13) {
      ++tried;
      matched += near(painted.pixel(device + QPoint(x, y)), thumb.pixel(x, y));
    }
  EXPECT_GE(matched, tried * 9 / 10) << matched << " of " << tried;

  // A turn keeps the density.
  ASSERT_TRUE(list.Rotate(0, 1));
  EXPECT_EQ(list.Model().At(0).thumbnail.devicePixelRatio(), ratio);
  EXPECT_EQ(list.Model().At(0).thumbnail.size(), thumb.size().transposed());
}

TEST(PictureListDensity, CacheStaysUnderItsByteCapLeastRecentlyShownOut) {
  // Tiles of 100 x 100 x 4 bytes; room for ten.
  constexpr qint64 kTile = 100 * 100 * 4;
  constexpr qint64 kCap = 10 * kTile;
  ThumbnailWorker worker(
      [](const QString&, int box) {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(qRgb(box, 0, 0));
        return image;
      },
      kCap);
  PictureListModel model;
  std::vector<FoundPicture> found;
  for (int i = 0; i < 60; ++i) found.push_back({QStringLiteral("/p/%1.png").arg(i), {}, {}});
  model.Append(found);
  QObject::connect(&worker, &ThumbnailWorker::made, &model, &PictureListModel::SetThumbnail);
  QObject::connect(&worker, &ThumbnailWorker::evicted, &model, &PictureListModel::Evict);
  std::vector<quint64> evicted;
  QObject::connect(&worker, &ThumbnailWorker::evicted, [&](quint64 id) { evicted.push_back(id); });
  auto heldBytes = [&] {
    qint64 bytes = 0;
    for (int i = 0; i < model.Count(); ++i) bytes += model.At(i).thumbnail.sizeInBytes();
    return bytes;
  };
  auto request = [&](int from, int to, QList<quint64> shown = {}) {
    QList<ThumbRequest> r;
    for (int i = from; i < to; ++i) r.push_back({model.At(i).id, model.At(i).item.path, 230, 2});
    worker.PostReplace(r, shown);
  };
  auto made = [&](int from, int to) {
    for (int i = from; i < to; ++i)
      if (model.At(i).state != kThumbMade) return false;
    return true;
  };

  request(0, 10);
  ASSERT_TRUE(waitFor([&] { return made(0, 10); }));
  EXPECT_TRUE(evicted.empty());
  EXPECT_EQ(worker.CacheBytes(), kCap);
  EXPECT_EQ(model.At(0).thumbnail.devicePixelRatio(), 2.0);

  // Tiles 0 and 1 are shown again when 10 and 11 are asked for: 2 and 3 go.
  request(10, 12, {model.At(0).id, model.At(1).id});
  ASSERT_TRUE(waitFor([&] { return made(10, 12); }));
  ASSERT_TRUE(waitFor([&] { return evicted.size() == 2; }));
  EXPECT_EQ(evicted, (std::vector<quint64>{model.At(2).id, model.At(3).id}));
  EXPECT_EQ(model.At(2).state, kThumbPending);
  EXPECT_EQ(model.At(0).state, kThumbMade);

  // Many tiles: never more than the cap, in the worker and in the list.
  for (int from = 12; from < 60; from += 6) {
    request(from, from + 6);
    ASSERT_TRUE(waitFor([&] { return made(from, from + 6); }));
    EXPECT_LE(worker.CacheBytes(), kCap);
    QCoreApplication::processEvents();
    EXPECT_LE(heldBytes(), kCap);
  }
  EXPECT_EQ(worker.CacheBytes(), kCap);
  EXPECT_EQ(evicted.size(), 50u);
}
