// WebP, HEIF (HEIC) and AVIF decoding, judged against the reference decoders (dwebp,
// heif-convert, avifdec) or the source turned by ImageMagick, on a real photograph encoded at
// test time by cwebp, img2webp, heif-enc, avifenc and libheif's own encoder.
#include <cmath>
#include <map>
#include <string_view>

#include "HeifWriter.h"
#include "codec_support.h"

namespace zelvo {
namespace {

using namespace codectest;
namespace fs = std::filesystem;
using gallivo::test::needTool;
using gallivo::test::run;

// The fixed source photograph, scaled to kW x kH in SetUpTestSuite. Every size expected below
// derives from these two numbers, as kH x kW for the rotated rows.
const fs::path kPhoto = "/usr/share/backgrounds/mate/nature/LadyBird.jpg";
constexpr int32_t kW = 640, kH = 400;

// One generated file: the shell line that makes it, the one that makes its reference PNG, and what
// the engine's decode must match. Every per-file test loops over kCases, so a new row is covered
// by all of them, including detection and truncation.
struct Case {
  const char* file;
  uint32_t type;
  const char* make;       // shell; {d} the folder, {out} the file; null: made by libheif below
  const char* reference;  // shell writing {ref} (PNG) from {out}
  bool swapped;           // upright size is the source's turned a quarter
  bool alpha;
  double meanTolerance;  // mean absolute difference per channel
  // The largest difference allowed in any single byte over all four channels; 0 demands identical
  // bytes.
  int maxTolerance;
};

// clang-format off
const Case kCases[] = {
  {"lossy.webp", ZV_TYPE_WEBP, "cwebp -quiet -q 80 {d}/src.png -o {out}", "dwebp -quiet {out} -o {ref}", false, false, 0.0, 0},
  {"alpha.webp", ZV_TYPE_WEBP, "cwebp -quiet -lossless {d}/srcA.png -o {out}", "dwebp -quiet {out} -o {ref}", false, true, 0.0, 0},
  {"anim.webp", ZV_TYPE_WEBP,
   "img2webp -loop 0 -lossless -d 100 {d}/src.png -d 200 {d}/f2.png -d 300 {d}/f3.png -o {out} >/dev/null",
   "webpmux -get frame 1 {out} -o {out}.1.webp >/dev/null && dwebp -quiet {out}.1.webp -o {ref}", false, false, 0.0, 0},
  {"photo.heic", ZV_TYPE_HEIF, "heif-enc -q 80 {d}/src.png -o {out}", "heif-convert {out} {ref}", false, false, 1.5, 6},
  {"photo10.heic", ZV_TYPE_HEIF, "heif-enc -b 10 -q 80 {d}/src16.png -o {out}", "heif-convert {out} {ref}", false, false, 1.5, 6},
  {"rotated.heic", ZV_TYPE_HEIF, nullptr, "convert {d}/src.png -rotate 90 {ref}", true, false, 1.5, 8},
  {"alpha.avif", ZV_TYPE_AVIF, "avifenc -s 8 {d}/srcA.png {out}", "avifdec {out} {ref}", false, true, 1.5, 6},
  {"grid.avif", ZV_TYPE_AVIF, "avifenc -s 8 -g 2x2 {d}/src.png {out}", "avifdec {out} {ref}", false, false, 1.5, 6},
  {"rotated.avif", ZV_TYPE_AVIF, "avifenc -s 8 -l --irot 1 {d}/src.png {out}", "convert {d}/src.png -rotate -90 {ref}", true, false, 1.5, 4},
};
// clang-format on

std::string expand(std::string s, const std::map<std::string, std::string>& vars) {
  // After each replacement the search restarts at the front of the string, so the loop ends only
  // once no copy of the key remains. A command with two {d}s has both replaced.
  for (const auto& [key, value] : vars)
    for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
  return s;
}

// The bytes of a colour profile: carried, not parsed, by the decoders, so any bytes will do.
std::vector<uint8_t> profileBytes() {
  // Each byte is i * 7 + 3 truncated to eight bits, so the pattern wraps: i = 40 gives 283, stored
  // as 27. ColourDescriptionKeptForTheColourConversion builds the same bytes again to compare
  // against.
  std::vector<uint8_t> icc(300);
  for (size_t i = 0; i < icc.size(); ++i) icc[i] = uint8_t(i * 7 + 3);
  return icc;
}

// The source stored as is, losslessly, with an irot turning it a quarter clockwise for
// display and an EXIF orientation 6 saying the same, as a phone writes it; with a profile.
bool writeRotatedHeic(const fs::path& src, const fs::path& out) {
  // imRgba gives four bytes per pixel. The loop keeps the first three of each group and drops
  // alpha, so rgb ends with kW * kH * 3 bytes.
  const std::vector<uint8_t> rgba = imRgba(src);
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  // The size passed is the stored, unturned kW x kH. The tests expect the engine to report kH x kW
  // after applying the turn.
  return gallivo::test::writeTurnedHeic(out, rgb, kW, kH, heif_orientation_rotate_90_cw, true, true,
                                        profileBytes());
}

class ModernFormats : public ::testing::Test {
 protected:
  // Runs once for the whole suite. Tools are checked first, then the derived sources are made,
  // then each case file, since the case commands read src.png, src16.png, srcA.png, f2.png and
  // f3.png. thumb.heic is made here only for SizeHintUsesTheReducedDecodes. A failing ASSERT
  // returns from this setup at that point.
  static void SetUpTestSuite() {
    for (auto [tool, package] : {std::pair{"cwebp", "webp"},
                                 {"heif-enc", "libheif-examples"},
                                 {"avifenc", "libavif-bin"},
                                 {"convert", "imagemagick"}})
      ASSERT_TRUE(needTool(tool, package));
    ASSERT_TRUE(fs::exists(kPhoto)) << "install the Debian package mate-backgrounds";
    dir_ = gallivo::test::freshDir("modern");
    const std::string d = dir_.string();
    // The photograph at 640 x 400, as 16-bit, with a gradient alpha, and two frames more.
    for (const std::string& cmd : {
             "convert '" + kPhoto.string() + "' -resize 640x400! {d}/src.png",
             std::string("convert {d}/src.png -depth 16 PNG48:{d}/src16.png"),
             std::string("convert {d}/src.png \\( -size 640x400 gradient:white-black \\) -alpha off "
                         "-compose CopyOpacity -composite PNG32:{d}/srcA.png"),
             std::string("convert {d}/src.png -flop {d}/f2.png"),
             std::string("convert {d}/src.png -negate {d}/f3.png"),
             std::string("heif-enc -q 80 -t 160 {d}/src.png -o {d}/thumb.heic"),
         }) {
      std::string out;
      // stderr is merged into out, so a failing command's own message shows in the failure report.
      ASSERT_EQ(run(expand(cmd, {{"{d}", d}}) + " 2>&1", &out), 0) << cmd << "\n" << out;
    }
    for (const Case& c : kCases) {
      const fs::path file = dir_ / c.file;
      // A null make marks the row written through libheif rather than by a shell tool.
      if (!c.make) {
        ASSERT_TRUE(writeRotatedHeic(dir_ / "src.png", file));
        continue;
      }
      std::string out;
      ASSERT_EQ(run(expand(c.make, {{"{d}", d}, {"{out}", file.string()}}) + " 2>&1", &out), 0)
          << c.make << "\n"
          << out;
    }
  }

  // With headerOnly, escape = -1 and loadInfo read only the header, and the tests then expect no
  // pixels. A failed full load is recorded but the image is still returned, so the caller's own
  // checks still run and say what went wrong.
  static ImagePtr loadFile(const fs::path& file, uint32_t type, bool headerOnly = false) {
    ImagePtr img = Image::make();
    if (headerOnly) {
      img->info.escape = -1;
      EXPECT_TRUE(loadInfo(*img, u16(file).c_str(), type)) << file << ": " << img->lastError();
    } else if (!load(*img, u16(file).c_str(), type)) {
      ADD_FAILURE() << file << ": " << img->lastError();
    }
    return img;
  }

  static fs::path dir_;
};
fs::path ModernFormats::dir_;

// Compares two RGBA buffers byte for byte. Byte i belongs to channel i % 4, each channel's summed
// difference is divided by the pixel count, and the largest difference of any byte is checked on
// its own.
void expectClose(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& ref, double meanTolerance,
                 int maxTolerance) {
  ASSERT_EQ(ours.size(), ref.size());
  double sum[4] = {};
  int worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const int d = std::abs(int(ours[i]) - int(ref[i]));
    sum[i % 4] += d;
    worst = std::max(worst, d);
  }
  // ours.size() / 4 is whole pixels: a 640 x 400 image has 1,024,000 bytes, giving 256,000.
  const double pixels = double(ours.size() / 4);
  for (int c = 0; c < 4; ++c) EXPECT_LE(sum[c] / pixels, meanTolerance) << "channel " << c;
  EXPECT_LE(worst, maxTolerance);
}

TEST_F(ModernFormats, DecodeLikeTheReferenceDecoders) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const fs::path file = dir_ / c.file;
    // ZV_TYPE_UNKNOWN makes the engine detect the format, which is then checked against c.type.
    ImagePtr img = loadFile(file, ZV_TYPE_UNKNOWN);
    ASSERT_TRUE(img->valid());
    EXPECT_EQ(img->info.type, c.type);
    EXPECT_EQ(img->width(), c.swapped ? kH : kW);
    EXPECT_EQ(img->height(), c.swapped ? kW : kH);
    // 24 bits are expected even for the alpha rows and the 10-bit HEIC. Alpha is checked on its
    // own through img->alpha, and the 10-bit samples must come out as 8-bit.
    EXPECT_EQ(img->depth(), 24);
    EXPECT_EQ(img->alpha != nullptr, c.alpha);
    EXPECT_EQ(img->exifOrientation, 0);  // the container's turn is applied, EXIF adds none

    const fs::path ref = dir_ / (std::string(c.file) + ".ref.png");
    std::string out;
    ASSERT_EQ(
        run(expand(c.reference, {{"{d}", dir_.string()}, {"{out}", file.string()}, {"{ref}", ref.string()}}) +
                " 2>&1",
            &out),
        0)
        << c.reference << "\n"
        << out;
    // Both sides give four bytes per pixel, so the alpha channel is compared too, against the
    // reference decoder's PNG.
    expectClose(rgba(*img), imRgba(ref), c.meanTolerance, c.maxTolerance);
  }
}

TEST_F(ModernFormats, HeaderOnlyGivesTheUprightSizeWithoutPixels) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    ImagePtr img = loadFile(dir_ / c.file, ZV_TYPE_UNKNOWN, true);
    // Header-only reading must leave the image without pixels yet already report the upright size.
    EXPECT_FALSE(img->valid());
    EXPECT_EQ(img->info.type, c.type);
    EXPECT_EQ(img->width(), c.swapped ? kH : kW);
    EXPECT_EQ(img->height(), c.swapped ? kW : kH);
  }
}

TEST_F(ModernFormats, DetectedByContentWhateverTheName) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    // The copy carries a .jpg name, so the file name gives no clue to the real format.
    const fs::path named = dir_ / (std::string(c.file) + ".jpg");
    fs::copy_file(dir_ / c.file, named, fs::copy_options::overwrite_existing);
    // Three requested types per file: detection, JPEG, and the other ISO-based format (HEIF for
    // AVIF files, AVIF for the rest). Content must win in each case.
    for (uint32_t asked : {uint32_t(ZV_TYPE_UNKNOWN), uint32_t(ZV_TYPE_JPG),
                           c.type == ZV_TYPE_AVIF ? uint32_t(ZV_TYPE_HEIF) : uint32_t(ZV_TYPE_AVIF)}) {
      ImagePtr img = loadFile(named, asked);
      EXPECT_TRUE(img->valid()) << "asked " << asked;
      EXPECT_EQ(img->info.type, c.type) << "asked " << asked;
    }
  }
}

TEST_F(ModernFormats, TruncatedFilesFailWithAMessage) {
  for (const Case& c : kCases) {
    for (double part : {0.5, 0.9}) {
      SCOPED_TRACE(std::string(c.file) + " cut at " + std::to_string(part));
      const std::vector<uint8_t> whole = readFile(dir_ / c.file);
      const fs::path cut = dir_ / (std::string("cut_") + c.file);
      // The length is truncated toward zero: a 10,001-byte file cut at 0.5 keeps 5,000 bytes.
      writeFile(cut, std::span(whole.data(), size_t(double(whole.size()) * part)));
      ImagePtr own = Image::make();
      EXPECT_FALSE(load(*own, u16(cut).c_str(), c.type));
      EXPECT_FALSE(own->valid());
      const std::string prefix = c.type == ZV_TYPE_WEBP   ? "WebP: "
                                 : c.type == ZV_TYPE_HEIF ? "HEIF: "
                                                          : "AVIF: ";
      // rfind(prefix, 0) == 0 is a starts-with test, so the message must begin with the codec's
      // prefix.
      EXPECT_EQ(std::string(own->lastError()).rfind(prefix, 0), 0u) << own->lastError();
      ImagePtr detected = Image::make();
      // When detecting, the cut file is expected to be refused with the generic message rather
      // than the codec's own.
      EXPECT_FALSE(load(*detected, u16(cut).c_str(), ZV_TYPE_UNKNOWN));
      EXPECT_STREQ(detected->lastError(), "Decode: Unknown or wrong format");
    }
  }
}

TEST_F(ModernFormats, AnimatedWebpGivesItsFramesAsGifDoes) {
  const fs::path file = dir_ / "anim.webp";
  const std::vector<uint8_t> frames[] = {imRgba(dir_ / "src.png"), imRgba(dir_ / "f2.png"),
                                         imRgba(dir_ / "f3.png")};
  ImagePtr all = Image::make();
  // With loadAllFrames every frame lands in frames, and the image itself holds the first one.
  all->info.loadAllFrames = true;
  ASSERT_TRUE(load(*all, u16(file).c_str(), ZV_TYPE_WEBP)) << all->lastError();
  ASSERT_EQ(all->frames.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all->frames[i]->info.frameIndex, int32_t(i));
    // img2webp was given 100, 200 and 300 ms, and the frames must report 10, 20 and 30, i.e.
    // hundredths of a second.
    EXPECT_EQ(all->frames[i]->info.frameDelay, int32_t(10 * (i + 1)));
    EXPECT_EQ(differingPixels(rgba(*all->frames[i]), frames[i]), 0u);
  }
  EXPECT_EQ(differingPixels(rgba(*all), frames[0]), 0u);

  ImagePtr second = Image::make();
  // A chosen frameIndex decodes just that frame into the image and leaves frames empty.
  second->info.frameIndex = 1;
  ASSERT_TRUE(load(*second, u16(file).c_str(), ZV_TYPE_WEBP)) << second->lastError();
  EXPECT_TRUE(second->frames.empty());
  EXPECT_EQ(differingPixels(rgba(*second), frames[1]), 0u);

  ImagePtr beyond = Image::make();
  // Index 3 is one past the last of the three frames, 0 to 2.
  beyond->info.frameIndex = 3;
  EXPECT_FALSE(load(*beyond, u16(file).c_str(), ZV_TYPE_WEBP));
  EXPECT_STREQ(beyond->lastError(), "WebP: frame index out of range");
}

TEST_F(ModernFormats, SizeHintUsesTheReducedDecodes) {
  // WebP scales like the JPEG decoder (the largest of 1/2, 1/4, 1/8 leaving at least the
  // hint); HEIF uses the file's thumbnail when it covers the hint.
  const struct {
    const char* file;
    int32_t hintW, hintH, w, h;
    double meanTolerance;  // against ImageMagick's 160 x 100 of the source
  } cases[] = {
      {"lossy.webp", 160, 100, 160, 100, 6.0},
      {"lossy.webp", 100, 100, 160, 100, 6.0},
      {"lossy.webp", 300, 300, 640, 400, 0.0},
      {"anim.webp", 80, 50, 640, 400, 0.0},
      // heif-enc scales its thumbnail by sampling and codes it at the picture's quality.
      {"thumb.heic", 115, 72, 160, 100, 10.0},
      {"thumb.heic", 200, 100, 640, 400, 0.0},
      {"photo.heic", 115, 115, 640, 400, 0.0},
  };
  // The reference reduction is made once. The lambda returns a value, so it uses EXPECT rather
  // than ASSERT.
  const std::vector<uint8_t> small = [&] {
    EXPECT_EQ(
        run("convert " + (dir_ / "src.png").string() + " -resize 160x100! " + (dir_ / "small.png").string()),
        0);
    return imRgba(dir_ / "small.png");
  }();
  // For lossy.webp at 640 x 400 with hint 160 x 100, 1/4 gives 160 x 100, which covers the hint,
  // while 1/8 gives 80 x 50, which does not. The same holds for hint 100 x 100. With hint 300 x
  // 300, 1/2 gives 320 x 200, too low, so the full size is kept. anim.webp and photo.heic stay
  // full size. thumb.heic's 160 x 100 thumbnail covers 115 x 72 but not 200 x 100.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " hint " + std::to_string(c.hintW) + "x" + std::to_string(c.hintH));
    ImagePtr img = Image::make();
    ASSERT_TRUE(img->setDecodeSizeHint(c.hintW, c.hintH));
    ASSERT_TRUE(load(*img, u16(dir_ / c.file).c_str(), ZV_TYPE_UNKNOWN)) << img->lastError();
    EXPECT_EQ(img->width(), c.w);
    EXPECT_EQ(img->height(), c.h);
    // Only the reduced results are compared, and a maxTolerance of 255 leaves just the mean
    // checked.
    if (c.w == 160) expectClose(rgba(*img), small, c.meanTolerance, 255);
  }
}

TEST_F(ModernFormats, ProgressCallbackCancels) {
  for (const char* file : {"lossy.webp", "anim.webp", "photo.heic", "grid.avif"}) {
    SCOPED_TRACE(file);
    ImagePtr img = Image::make();
    int calls = 0;
    img->progressUser = &calls;
    // A captureless lambda converts to the plain function pointer the image stores. Returning 0
    // asks the decoder to stop at its first report.
    img->progressCallback = [](void* user, int32_t) -> int32_t {
      ++*static_cast<int*>(user);
      return 0;
    };
    EXPECT_FALSE(load(*img, u16(dir_ / file).c_str(), ZV_TYPE_UNKNOWN));
    EXPECT_STREQ(img->lastError(), "break");
    // Exactly one call: the decoder must stop at the first cancelling report rather than keep
    // reporting.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(img->valid());
  }
}

TEST_F(ModernFormats, ColourDescriptionKeptForTheColourConversion) {
  // avifenc writes an nclx colr box, heif-enc none; the ICC profiles put into a WebP (by
  // webpmux) and a HEIC (by libheif) come out as they went in.
  const std::vector<uint8_t> icc = profileBytes();
  // The profile is written to disk because webpmux takes it from a file.
  writeFile(dir_ / "profile.icc", icc);
  ASSERT_EQ(run("webpmux -set icc " + (dir_ / "profile.icc").string() + " " + (dir_ / "lossy.webp").string() +
                " -o " + (dir_ / "icc.webp").string() + " >/dev/null 2>&1"),
            0);
  const struct {
    const char* file;
    std::vector<uint8_t> profile;
  } cases[] = {
      {"icc.webp", icc},
      {"lossy.webp", {}},
      {"photo.heic", {}},
      {"rotated.heic", icc},
      {"grid.avif", {'n', 'c', 'l', 'x', 0, 1, 0, 13, 0, 6, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ImagePtr img = loadFile(dir_ / c.file, ZV_TYPE_UNKNOWN);
    // ICC bytes where the sRGB conversion finds them; nclx kept apart.
    const bool nclx = c.profile.size() >= 4 && std::equal(c.profile.begin(), c.profile.begin() + 4, "nclx");
    EXPECT_EQ(nclx ? img->colorProfile : img->iccProfile, c.profile);
  }
}

TEST(ModernFormatTypes, ExtensionsAndEncodeRefusal) {
  const struct {
    const char16_t* ext;
    uint32_t type;
  } cases[] = {
      {u"webp", ZV_TYPE_WEBP},
      {u".WebP", ZV_TYPE_WEBP},
      {u"heic", ZV_TYPE_HEIF},
      {u"HEIF", ZV_TYPE_HEIF},
      {u"hif", ZV_TYPE_HEIF},
      {u"avif", ZV_TYPE_AVIF},
      {u".AVIF", ZV_TYPE_AVIF},
      {u"avi", 0},
      {u"web", 0},
      {u"webpx", 0},
      {u"heics", 0},
      {u"avifs", 0},
      {u"hei", 0},
      {u"jpeg", ZV_TYPE_JPG},
      {u"tiff", ZV_TYPE_TIF},
      {u"wbmp", ZV_TYPE_WBMP},
  };
  for (const auto& c : cases) {
    // The view stops at the literal's terminating zero.
    const std::u16string_view ext(c.ext);
    // Each UTF-16 unit is narrowed to a char for the message, which is enough for these ASCII
    // extensions.
    EXPECT_EQ(typeFromExtension(ext), c.type) << std::string(ext.begin(), ext.end());
  }

  ImagePtr img = Image::make();
  ASSERT_TRUE(rio::createChecked(*img, 4, 4, 24, 0));
  for (uint32_t type : {ZV_TYPE_WEBP, ZV_TYPE_HEIF, ZV_TYPE_AVIF}) {
    StreamPtr out = makeMemoryWriter();
    // Each of the three formats is expected to be refused for encoding, with the same message.
    EXPECT_FALSE(encode(*img, out.get(), type));
    EXPECT_STREQ(img->lastError(), "Encode: Unknown format");
  }
  EXPECT_EQ(img->ops->GetNumTypes(img.get()), 22u);
}

}  // namespace
}  // namespace zelvo
