// The Picture facade over the engine: files it writes are read right by ImageMagick, headers
// give sizes without pixels, the QImage bridge is exact, alpha goes through only when asked,
// bad input fails with a message, and ownership moves and releases once.
#include "Picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "FrameTemplate.h"
#include "TestEnv.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using gallivo::test::needTool;
using gallivo::test::run;

// Builds the path's QString from its native narrow string.
QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Before each test SetUp binds the engine library from the build directory; if binding fails, the
// engine's message is shown.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString problem;
    ASSERT_TRUE(BindEngineFrom(QStringLiteral(GALLIVO_BUILD_DIR "/libzelvo.so"), &problem))
        << problem.toStdString();
  }
};

// Every pixel distinct enough that a swapped channel, a flipped row or a shifted column shows.
QImage Pattern(int w, int h) {
  // Example: pixel (1, 0) is (37, 7, 99) and (0, 1) is (5, 68, 99). Each channel has its own
  // formula, so a swap or shift breaks equality.
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb((x * 37 + y * 5) % 256, (y * 61 + 7) % 256, (x * y * 13 + 99) % 256));
  return img;
}

// The picture as ImageMagick reads it: raw RGB bytes, top row first.
std::string JudgeRgb(const fs::path& file) {
  std::string out;
  // On a failed run the empty string can never equal real pixel data, so the comparison fails.
  if (run("convert '" + file.string() + "' -depth 8 rgb:-", &out) != 0) return {};
  return out;
}

std::string Rgb(const QImage& image) {
  // Only width * 3 bytes are copied from each row, leaving out the padding at its end: a 13-pixel
  // row uses 39 bytes of a 40-byte scan line.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::string out;
  for (int y = 0; y < rgb.height(); ++y)
    out.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), size_t(rgb.width()) * 3);
  return out;
}

std::string Identify(const fs::path& file, const char* format) {
  std::string out;
  // The exit status is ignored; a failed run gives output that does not match the expected text.
  run(std::string("identify -format '") + format + "' '" + file.string() + "'", &out);
  return out;
}

TEST_F(PictureTest, SavedFilesReadTheSameInImageMagickAndBack) {
  ASSERT_TRUE(needTool("convert", "imagemagick"));
  struct Case {
    const char* name;
    uint32_t type;
    QSize size;
  };
  const Case cases[] = {
      {"a.bmp", ZV_TYPE_BMP, {7, 5}},
      {"b.png", ZV_TYPE_PNG, {16, 3}},
      {"c.tif", ZV_TYPE_TIF, {1, 9}},
  };
  const fs::path dir = gallivo::test::freshDir("save");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage source = Pattern(c.size.width(), c.size.height());
    Picture picture = Picture::FromQImage(source);
    ASSERT_TRUE(picture.IsValid());
    // Each case saves with the type given, then checks the file from outside with identify and
    // convert before loading it back.
    ASSERT_TRUE(picture.Save(Q(dir / c.name), c.type)) << picture.LastError().toStdString();
    EXPECT_EQ(Identify(dir / c.name, "%w %h"),
              std::to_string(c.size.width()) + " " + std::to_string(c.size.height()));
    EXPECT_EQ(JudgeRgb(dir / c.name), Rgb(source));
    Picture back = Picture::Create();
    ASSERT_TRUE(back.Load(Q(dir / c.name)));
    // Load must detect the file type from the file itself and match the type it was saved with.
    EXPECT_EQ(back.Type(), c.type);
    EXPECT_EQ(Rgb(back.ToQImage()), Rgb(source));
  }
}

TEST_F(PictureTest, EncodedSizeIsTheSizeOfTheWrittenFile) {
  const fs::path dir = gallivo::test::freshDir("encoded");
  Picture picture = Picture::FromQImage(Pattern(90, 60));
  for (int quality : {40, 90}) {
    SCOPED_TRACE(quality);
    picture.SetJpegQuality(quality);
    const fs::path file = dir / ("q" + std::to_string(quality) + ".jpg");
    ASSERT_TRUE(picture.Save(Q(file), ZV_TYPE_JPG));
    // EncodedSize must equal the byte count on disk at each quality, so it encodes with the
    // current JPEG quality.
    EXPECT_EQ(picture.EncodedSize(ZV_TYPE_JPG), int64_t(fs::file_size(file)));
  }
  // A default-constructed Picture has no engine image and answers -1.
  EXPECT_EQ(Picture().EncodedSize(ZV_TYPE_JPG), -1);
}

TEST_F(PictureTest, HeaderGivesTheSizeWithoutPixels) {
  const fs::path file = gallivo::test::freshDir("header") / "h.png";
  ASSERT_TRUE(Picture::FromQImage(Pattern(40, 30)).Save(Q(file), ZV_TYPE_PNG));
  Picture header = Picture::Create();
  ASSERT_TRUE(header.LoadHeader(Q(file)));
  EXPECT_EQ(header.Size(), QSize(40, 30));
  EXPECT_EQ(header.Type(), uint32_t(ZV_TYPE_PNG));
  // A header-only load reports size and type but allocates no pixel data, so no QImage can be made
  // from it.
  EXPECT_EQ(header.Bits(), nullptr);
  EXPECT_TRUE(header.ToQImage().isNull());
}

TEST_F(PictureTest, ResampleGivesTheAskedSizeAndRefusesAbsurdOnes) {
  struct Case {
    QSize to;
    bool ok;
  };
  const Case cases[] = {
      {{20, 10}, true},          {{1, 1}, true},        {{300, 7}, true}, {{0, 5}, false}, {{-3, 4}, false},
      {{100000, 100000}, false}, {{INT_MAX, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.to.width()) + "x" + std::to_string(c.to.height()));
    Picture picture = Picture::FromQImage(Pattern(50, 40));
    // Zero, negative, overflowing and absurdly large targets are refused, and the picture keeps
    // its 50 x 40 size and records an error message.
    EXPECT_EQ(picture.Resample(c.to), c.ok);
    EXPECT_EQ(picture.Size(), c.ok ? c.to : QSize(50, 40));
    if (!c.ok) {
      EXPECT_FALSE(picture.LastError().isEmpty());
    }
  }
}

TEST_F(PictureTest, QImageRoundTripIsExactFor24Bits) {
  // Odd widths leave padding in the QImage rows, multiples of four do not.
  for (QSize size : {QSize(13, 7), QSize(16, 4), QSize(1, 1)}) {
    SCOPED_TRACE(size.width());
    const QImage source = Pattern(size.width(), size.height());
    Picture picture = Picture::FromQImage(source);
    ASSERT_EQ(picture.Depth(), 24);
    const QImage back = picture.ToQImage();
    // The engine's 24-bit picture comes back as BGR888, so it is converted to RGB32 before being
    // compared with the source.
    EXPECT_EQ(back.format(), QImage::Format_BGR888);
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), source);
    // Top row first: the engine's bottom row is the QImage's last.
    EXPECT_EQ(back.pixel(0, 0), source.pixel(0, 0));
  }
}

TEST_F(PictureTest, AlphaGoesThroughOnlyWhenAsked) {
  QImage source(6, 4, QImage::Format_ARGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) source.setPixel(x, y, qRgba(x * 40, y * 60, 200, x * 50 + y));
  struct Case {
    const char* what;
    PictureAlpha in, out;
    QImage::Format format;
  };
  const Case cases[] = {
      {"kept both ways", PictureAlpha::Keep, PictureAlpha::Keep, QImage::Format_ARGB32},
      {"dropped on the way out", PictureAlpha::Keep, PictureAlpha::Drop, QImage::Format_BGR888},
      {"dropped on the way in", PictureAlpha::Drop, PictureAlpha::Keep, QImage::Format_BGR888},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture picture = Picture::FromQImage(source, c.in);
    ASSERT_TRUE(picture.IsValid());
    const QImage back = picture.ToQImage(c.out);
    ASSERT_EQ(back.format(), c.format);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const QRgb want = source.pixel(x, y), got = back.pixel(x, y);
        EXPECT_EQ(qRed(got), qRed(want));
        EXPECT_EQ(qGreen(got), qGreen(want));
        EXPECT_EQ(qBlue(got), qBlue(want));
        // Whenever alpha is dropped, in either direction, the result has no alpha channel, so
        // every pixel reads as opaque 255.
        EXPECT_EQ(qAlpha(got), c.format == QImage::Format_ARGB32 ? qAlpha(want) : 255);
      }
  }
}

TEST_F(PictureTest, BadInputFailsWithAMessage) {
  const fs::path dir = gallivo::test::freshDir("bad");
  std::ofstream(dir / "junk.jpg") << "not a picture at all";
  struct Case {
    const char* what;
    std::function<bool(Picture&)> call;
  };
  const Case cases[] = {
      {"missing file", [&](Picture& p) { return p.Load(Q(dir / "missing.png")); }},
      {"missing header", [&](Picture& p) { return p.LoadHeader(Q(dir / "missing.png")); }},
      {"junk file", [&](Picture& p) { return p.Load(Q(dir / "junk.jpg")); }},
      {"junk bytes",
       [](Picture& p) {
         const uint8_t junk[] = {0xff, 0xd8, 0x00, 0x13};
         return p.DecodeMemory(junk, ZV_TYPE_JPG);
       }},
      {"absurd blank", [](Picture& p) { return p.CreateBlank(100000, 100000, 24); }},
      {"huge width", [](Picture& p) { return p.CreateBlank(INT_MAX, 2, 24); }},
      {"empty blank", [](Picture& p) { return p.CreateBlank(0, 3, 24); }},
  };
  // Each failing call must leave the picture invalid with a non-empty error, and the next case
  // starts from a fresh Picture.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture picture = Picture::Create();
    ASSERT_TRUE(picture);
    EXPECT_FALSE(c.call(picture));
    EXPECT_FALSE(picture.IsValid());
    EXPECT_FALSE(picture.LastError().isEmpty());
  }
  // A null QImage gives an empty Picture.
  EXPECT_FALSE(Picture::FromQImage(QImage()));
}

TEST_F(PictureTest, MovesLeaveTheSourceEmptyAndReleaseOnce) {
  Picture a = Picture::FromQImage(Pattern(4, 4));
  ZvImage* const raw = a.get();
  ASSERT_NE(raw, nullptr);
  Picture b = std::move(a);
  EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(b.get(), raw);
  // An empty picture answers every call without reaching the engine.
  EXPECT_EQ(a.Size(), QSize(0, 0));
  EXPECT_FALSE(a.Load(QStringLiteral("/nonexistent.png")));
  EXPECT_TRUE(a.ToQImage().isNull());
  EXPECT_TRUE(a.LastError().isEmpty());
  // Assigning over a picture releases the one it held (ASan reports a leak or a double release).
  Picture c = Picture::FromQImage(Pattern(2, 2));
  c = std::move(b);
  EXPECT_EQ(c.get(), raw);
  EXPECT_EQ(c.Size(), QSize(4, 4));
  // Move-assigning into an empty picture takes the image without anything to release.
  Picture d;
  d = std::move(c);
  EXPECT_FALSE(c);
  EXPECT_EQ(d.get(), raw);
  // reset empties the picture.
  d.reset();
  EXPECT_FALSE(d);
  // An owner's image becomes a picture's.
  Picture e = NewImage();
  EXPECT_TRUE(e);
}

TEST_F(PictureTest, AnimationFramesBelongToTheAnimation) {
  ASSERT_TRUE(needTool("identify", "imagemagick"));
  Picture animation = Picture::Create();
  // A 1 x 1 blank is needed before frames can be created; with SetLoadAllFrames set, CreateFrames
  // makes three frames, here with 100 as its second argument.
  ASSERT_TRUE(animation.CreateBlank(1, 1, 24));
  animation.SetLoadAllFrames(true);
  ASSERT_TRUE(animation.CreateFrames(3, 100));
  for (int n = 0; n < 3; ++n) {
    PictureView frame = animation.Frame(n);
    // Each frame is a view into the animation, and CopyFrom replaces its content, so frame n ends
    // up 8 + n wide.
    ASSERT_TRUE(frame);
    // A GIF frame carries a palette: each is reduced before it goes in.
    Picture content = Picture::FromQImage(Pattern(8 + n, 6));
    ASSERT_TRUE(content.DecreaseBpp(8));
    ASSERT_TRUE(frame.CopyFrom(content));
  }
  EXPECT_EQ(animation.Frame(1).Size(), QSize(9, 6));
  // The animation as a whole is also reduced to 8 bits before it is saved as GIF.
  ASSERT_TRUE(animation.DecreaseBpp(8));
  const fs::path file = gallivo::test::freshDir("gif") / "a.gif";
  ASSERT_TRUE(animation.Save(Q(file), ZV_TYPE_GIF)) << animation.LastError().toStdString();
  // identify prints one "w h," per frame, so this checks the frame count, the order and each
  // frame's size.
  EXPECT_EQ(Identify(file, "%w %h,"), "8 6,9 6,10 6,");
}

TEST_F(PictureTest, FrameTemplateRendersAPhoto) {
  // An unknown extension maps to type 0, and Create(0) gives an empty template.
  EXPECT_EQ(FrameTemplate::TypeFromExtension(QStringLiteral("txt")), 0u);
  EXPECT_FALSE(FrameTemplate::Create(0));
  const QString path = Q(gallivo::test::sourceDir() / "data" / "frames" / "polaroid.zlve");
  FrameTemplate frame = FrameTemplate::Create(FrameTemplate::TypeFromExtension(QStringLiteral("zlve")));
  ASSERT_TRUE(frame);
  ASSERT_TRUE(frame.Load(path));
  const std::optional<ZvRect> window = frame.WindowRect(0);
  ASSERT_TRUE(window);
  EXPECT_GT(window->right - window->left, 0);
  // A window index the template lacks yields no rectangle.
  EXPECT_FALSE(frame.WindowRect(99));
  Picture photo = Picture::FromQImage(Pattern(60, 40));
  // An all-zero rectangle is passed with the photo; a non-negative result counts as success.
  EXPECT_GE(frame.AddPhoto(photo, ZvRect{0, 0, 0, 0}), 0);
  Picture framed = Picture::Create();
  EXPECT_TRUE(frame.Render(framed));
  EXPECT_TRUE(framed.IsValid());
  frame.Reset();
  FrameTemplate moved = std::move(frame);
  // Moving leaves the source template empty, as with Picture.
  EXPECT_FALSE(frame);  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(moved);
}

}  // namespace

namespace {

// A set cancel flag stops a decode where it stands and the load fails; a clear flag, or none,
// changes nothing.
TEST_F(PictureTest, CancelFlagStopsTheDecode) {
  const fs::path dir = gallivo::test::freshDir("cancel");
  const fs::path jpeg = dir / "p.jpg";
  // Qt writes the JPEG at quality 90, so the engine decodes a file it did not write.
  ASSERT_TRUE(Pattern(400, 300).save(Q(jpeg), "JPG", 90));
  struct Case {
    const char* what;
    bool giveFlag;
    bool flagSet;
    bool loads;
  };
  const Case cases[] = {
      {"no flag", false, false, true},
      {"flag clear", true, false, true},
      {"flag set", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag is set before Load starts, so a set flag must stop the decode at once.
    std::atomic<bool> cancel{c.flagSet};
    Picture picture = Picture::Create();
    ASSERT_TRUE(picture);
    if (c.giveFlag) picture.SetCancelFlag(&cancel);
    // A cancelled load must fail or leave the picture invalid; without a flag, or with a clear
    // one, the full 400 x 300 picture loads.
    EXPECT_EQ(picture.Load(Q(jpeg)) && picture.IsValid(), c.loads);
    if (c.loads) {
      EXPECT_EQ(picture.Size(), QSize(400, 300));
    }
  }
}

}  // namespace
