// Camera JPEGs: the embedded EXIF thumbnail is used instead of decoding the photograph, turned
// upright; a thumbnail that does not decode falls back to the whole file.
#include <QBuffer>

#include "ThumbnailMaker.h"
#include "picturelist_support.h"

using namespace picturelist_test;

namespace {

// A 640 x 480 red photograph carrying a 160 x 120 green EXIF thumbnail (written by exiftool).
void writeCameraJpeg(const fs::path& path, const QByteArray& thumbnailBytes, int orientation = 1) {
  QImage photo(640, 480, QImage::Format_RGB32);
  photo.fill(qRgb(220, 20, 20));
  ASSERT_TRUE(photo.save(q(path), "JPG", 90));
  const fs::path thumb = path.string() + ".thumb.jpg";
  writeBytes(thumb, thumbnailBytes);
  ASSERT_TRUE(gallivo::test::haveTool("exiftool")) << "exiftool missing: install libimage-exiftool-perl";
  std::string out;
  ASSERT_EQ(gallivo::test::run("exiftool -q -overwrite_original -Orientation#=" + std::to_string(orientation) +
                                   " '-ThumbnailImage<=" + thumb.string() + "' '" + path.string() + "'",
                               &out),
            0)
      << out;
}

QByteArray greenThumbnail(int w, int h) {
  QImage thumb(w, h, QImage::Format_RGB32);
  thumb.fill(qRgb(20, 200, 40));
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 10; ++y) thumb.setPixel(x, y, qRgb(20, 20, 220));  // a blue top-left corner
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  thumb.save(&buffer, "JPG", 95);
  return bytes;
}

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

}  // namespace

TEST(PictureListExif, EmbeddedThumbnailIsUsedAndTurnedUpright) {
  bindEngine();
  const fs::path dir = freshDir("camera");
  writeCameraJpeg(dir / "upright.jpg", greenThumbnail(160, 120), 1);
  writeCameraJpeg(dir / "turned.jpg", greenThumbnail(160, 120), 6);  // camera held upright
  writeCameraJpeg(dir / "bad-thumb.jpg", QByteArray("\xff\xd8\xff\xdb garbage", 12), 1);

  // Colours within a JPEG tolerance of 40 per channel.
  const QImage upright = MakeThumbnail(q(dir / "upright.jpg"));
  ASSERT_EQ(upright.size(), QSize(115, 86));
  EXPECT_TRUE(near(upright.pixel(60, 43), qRgb(20, 200, 40))) << "not the embedded thumbnail";
  EXPECT_TRUE(near(upright.pixel(2, 2), qRgb(20, 20, 220)));

  // Orientation 6: the photograph is shown 480 x 640. The program's own reader does not report
  // the orientation, so a thumbnail lying across the picture gives way to the whole file.
  const QImage turned = MakeThumbnail(q(dir / "turned.jpg"));
  ASSERT_EQ(turned.size(), QSize(86, 115));
  const QRgb centre = turned.pixel(43, 57);
  EXPECT_TRUE(near(centre, qRgb(220, 20, 20)) || near(centre, qRgb(20, 200, 40)));
  if (near(centre, qRgb(20, 200, 40))) { EXPECT_TRUE(near(turned.pixel(83, 2), qRgb(20, 20, 220))); }

  const QImage fallback = MakeThumbnail(q(dir / "bad-thumb.jpg"));
  ASSERT_EQ(fallback.size(), QSize(115, 86));
  EXPECT_TRUE(near(fallback.pixel(60, 43), qRgb(220, 20, 20))) << "the whole file was not decoded";
}

TEST(PictureListExif, EmbeddedThumbnailOnlyWhenItCoversTheTileInDevicePixels) {
  bindEngine();
  const fs::path dir = freshDir("camera-density");
  writeCameraJpeg(dir / "camera.jpg", greenThumbnail(160, 120), 1);
  const QRgb kGreen = qRgb(20, 200, 40), kRed = qRgb(220, 20, 20);
  const struct {
    int box;
    QSize size;
    QRgb colour;  // green: the 160 x 120 embedded thumbnail; red: the whole photograph
  } cases[] = {
      {115, {115, 86}, kGreen}, {160, {160, 120}, kGreen}, {230, {230, 172}, kRed}, {460, {460, 345}, kRed}};
  for (const auto& c : cases) {
    const QImage tile = MakeThumbnail(q(dir / "camera.jpg"), c.box);
    ASSERT_EQ(tile.size(), c.size) << c.box;
    EXPECT_TRUE(near(tile.pixel(c.size.width() / 2, c.size.height() / 2), c.colour)) << c.box;
  }
}

namespace {

// Four quadrants of distinct colours: any turn or mirror moves at least two of them.
struct Quadrants {
  QRgb topLeft, topRight, bottomLeft, bottomRight;
};
constexpr Quadrants kThumbColours{qRgb(230, 30, 30), qRgb(30, 200, 40), qRgb(30, 40, 230),
                                  qRgb(240, 230, 40)};
// The photograph carries darker colours, so a tile made from the whole file tells itself apart.
constexpr Quadrants kPhotoColours{qRgb(110, 0, 0), qRgb(0, 90, 0), qRgb(0, 0, 110), qRgb(100, 100, 0)};

QImage quadrantPicture(int w, int h, const Quadrants& c) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(
          x, y,
          y < h / 2 ? (x < w / 2 ? c.topLeft : c.topRight) : (x < w / 2 ? c.bottomLeft : c.bottomRight));
  return image;
}

// The picture as a camera stores it for an EXIF orientation: stored(x, y) = upright(map(x, y)).
QImage storedFor(const QImage& upright, int orientation) {
  const int W = upright.width(), H = upright.height();
  const bool across = orientation >= 5 && orientation <= 8;
  QImage stored(across ? H : W, across ? W : H, QImage::Format_RGB32);
  for (int y = 0; y < stored.height(); ++y)
    for (int x = 0; x < stored.width(); ++x) {
      QPoint from(x, y);
      switch (orientation) {
        case 2: from = {W - 1 - x, y}; break;
        case 3: from = {W - 1 - x, H - 1 - y}; break;
        case 4: from = {x, H - 1 - y}; break;
        case 5: from = {y, x}; break;
        case 6: from = {W - 1 - y, x}; break;
        case 7: from = {W - 1 - y, H - 1 - x}; break;
        case 8: from = {y, H - 1 - x}; break;
        default: break;  // 1 and values outside 1..8: stored upright
      }
      stored.setPixel(x, y, upright.pixel(from));
    }
  return stored;
}

QByteArray jpegBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 95);
  return bytes;
}

}  // namespace

// The tile of a camera JPEG shows the embedded thumbnail the way the export shows the photo:
// upright, mirrored back where the camera stored it mirrored. Values outside 1..8 mean upright.
TEST(PictureListExif, EveryOrientationGivesAnUprightTile) {
  bindEngine();
  const fs::path dir = freshDir("orientations");
  const QImage uprightThumb = quadrantPicture(160, 120, kThumbColours);
  const QImage uprightPhoto = quadrantPicture(320, 240, kPhotoColours);
  for (int orientation : {1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 65535}) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const fs::path path = dir / ("o" + std::to_string(orientation) + ".jpg");
    const fs::path thumb = path.string() + ".thumb.jpg";
    ASSERT_TRUE(storedFor(uprightPhoto, orientation).save(q(path), "JPG", 95));
    writeBytes(thumb, jpegBytes(storedFor(uprightThumb, orientation)));
    std::string out;
    ASSERT_EQ(
        gallivo::test::run("exiftool -q -overwrite_original -Orientation#=" + std::to_string(orientation) +
                               " '-ThumbnailImage<=" + thumb.string() + "' '" + path.string() + "'",
                           &out),
        0)
        << out;

    const QImage tile = MakeThumbnail(q(path));
    ASSERT_EQ(tile.size(), QSize(115, 86));
    const int l = 8, r = tile.width() - 9, t = 8, b = tile.height() - 9;
    EXPECT_TRUE(near(tile.pixel(l, t), kThumbColours.topLeft)) << std::hex << tile.pixel(l, t);
    EXPECT_TRUE(near(tile.pixel(r, t), kThumbColours.topRight)) << std::hex << tile.pixel(r, t);
    EXPECT_TRUE(near(tile.pixel(l, b), kThumbColours.bottomLeft)) << std::hex << tile.pixel(l, b);
    EXPECT_TRUE(near(tile.pixel(r, b), kThumbColours.bottomRight)) << std::hex << tile.pixel(r, b);
  }
}
