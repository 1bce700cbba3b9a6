// Embedded colour profiles: the APP2 chunk reassembly, where each codec finds its profile,
// and the sRGB conversion that only ZV_DECODE_TO_SRGB turns on.
#include <lcms2.h>

#include <algorithm>
#include <cstdlib>

#include "dispatch_support.h"
#include "formats/ColourProfile.h"

namespace zelvo::test {
namespace {

using gallivo::test::freshDir;
using gallivo::test::run;

const std::filesystem::path kAdobe = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
const std::filesystem::path kSrgb = "/usr/share/color/icc/colord/sRGB.icc";

// Builds one APP2 payload: the tag with its zero (12 bytes), the sequence number, the count, then
// the data. chunk(1, 3, {1, 2, 3}) is 17 bytes long.
Bytes chunk(uint8_t seq, uint8_t count, const Bytes& part) {
  static const char kTag[] = "ICC_PROFILE";  // with its terminating zero
  Bytes p(sizeof kTag + 2 + part.size());
  for (size_t i = 0; i < sizeof kTag; ++i) p[i] = uint8_t(kTag[i]);
  p[sizeof kTag] = seq;
  p[sizeof kTag + 1] = count;
  for (size_t i = 0; i < part.size(); ++i) p[sizeof kTag + 2 + i] = part[i];
  return p;
}

TEST(IccChunks, JoinOnlyACompleteConsistentSet) {
  const Bytes a = {1, 2, 3}, b = {4, 5}, c = {6};
  const Bytes abc = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* name;
    std::vector<Bytes> payloads;
    Bytes expected;
  };
  // Only a complete set numbered 1 to count, with agreeing counts and no repeats, yields bytes,
  // joined by sequence number whatever the arrival order. A payload without the tag is ignored,
  // and every flawed set gives an empty result.
  const Case cases[] = {
      {"in order", {chunk(1, 3, a), chunk(2, 3, b), chunk(3, 3, c)}, abc},
      {"any order", {chunk(3, 3, c), chunk(1, 3, a), chunk(2, 3, b)}, abc},
      {"other APP2 data between", {chunk(1, 2, a), Bytes{'M', 'P', 'F', 0}, chunk(2, 2, b)}, {1, 2, 3, 4, 5}},
      {"one alone", {chunk(1, 1, abc)}, abc},
      {"missing number", {chunk(1, 3, a), chunk(3, 3, c)}, {}},
      {"repeated number", {chunk(1, 2, a), chunk(1, 2, a), chunk(2, 2, b)}, {}},
      {"number zero", {chunk(0, 1, a)}, {}},
      {"number past the count", {chunk(1, 2, a), chunk(3, 2, c)}, {}},
      {"counts disagree", {chunk(1, 2, a), chunk(2, 3, b)}, {}},
      {"count zero", {chunk(1, 0, a)}, {}},
      {"header cut", {Bytes{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1}}, {}},
      {"empty chunks", {chunk(1, 1, {})}, {}},
      {"none", {}, {}},
  };
  // A fresh IccChunks per case, so no chunk carries over from an earlier case.
  for (const Case& c : cases) {
    IccChunks chunks;
    for (const Bytes& p : c.payloads) chunks.add(p);
    EXPECT_EQ(chunks.join(), c.expected) << c.name;
  }
}

// What Little CMS makes of one Adobe RGB colour in sRGB (perceptual, black-point compensation).
Rgb adobeToSrgb(Rgb in) {
  const Bytes profile = readFile(kAdobe);
  cmsHPROFILE adobe = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // TYPE_RGB_8 on both sides: one three-byte pixel in, one out.
  cmsHTRANSFORM t = cmsCreateTransform(adobe, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL,
                                       cmsFLAGS_BLACKPOINTCOMPENSATION);
  uint8_t px[3] = {in.r, in.g, in.b}, out[3];
  cmsDoTransform(t, px, out, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(srgb);
  cmsCloseProfile(adobe);
  return {out[0], out[1], out[2]};
}

// The largest single-channel difference at the centre pixel. (61, 168, 90) against (60, 170, 90)
// gives 2. The images are flat, so the centre stands for all pixels.
int near(const Image& img, Rgb want) {
  const ZvRGBQuad c = img.pixelColor(img.width() / 2, img.height() / 2, false);
  return std::max({std::abs(c.red - want.r), std::abs(c.green - want.g), std::abs(c.blue - want.b)});
}

TEST(ColourProfile, EveryCodecHandsItsProfileAndTheBitConverts) {
  ASSERT_TRUE(gallivo::test::needTool("convert", "imagemagick"));
  ASSERT_TRUE(std::filesystem::exists(kAdobe)) << "install colord-data";
  const auto dir = freshDir("colour-profile");
  const Rgb stored = {60, 170, 90};
  const Rgb converted = adobeToSrgb(stored);
  // The red and green shifts together must exceed 10, or the converted and stored expectations
  // below could not be told apart within their tolerance of 1.
  ASSERT_GT(std::abs(converted.g - stored.g) + std::abs(converted.r - stored.r), 10) << "a colour that moves";
  struct Case {
    const char* file;
    uint32_t type;
  };
  const Case cases[] = {
      {"x.jpg", ZV_TYPE_JPG}, {"x.png", ZV_TYPE_PNG}, {"x.tif", ZV_TYPE_TIF},
      {"x.psd", ZV_TYPE_PSD}, {"p.png", ZV_TYPE_PNG},  // a palette PNG: the palette converts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = (dir / c.file).string();
    // The palette PNG needs -type Palette and the PNG8: prefix. The other files take their format
    // from the extension after a plain space.
    const std::string extra = std::string(c.file) == "p.png" ? " -type Palette PNG8:" : " ";
    // -quality 100 and -sampling-factor 1x1 keep JPEG chroma at full resolution, so the flat
    // colour comes back within 1.
    ASSERT_EQ(run("convert -size 16x16 xc:'rgb(60,170,90)' -quality 100 -sampling-factor 1x1 -profile " +
                  kAdobe.string() + extra + out),
              0);
    // The engine's default: the pixels as stored, the profile kept on the image.
    ImagePtr plain = Image::make();
    ASSERT_TRUE(zelvo::load(*plain, u16(out).c_str(), 0)) << plain->lastError();
    EXPECT_EQ(plain->info.type, c.type);
    EXPECT_EQ(plain->iccProfile, readFile(kAdobe));
    EXPECT_LE(near(*plain, stored), 1);
    // Asked for through word 0 while detecting, and through the format's own word.
    for (uint32_t word : {uint32_t(ZV_TYPE_UNKNOWN), c.type}) {
      for (uint32_t asked : {uint32_t(ZV_TYPE_UNKNOWN), c.type}) {
        ImagePtr img = Image::make();
        img->info.codecOptions[word] |= ZV_DECODE_TO_SRGB;
        ASSERT_TRUE(zelvo::load(*img, u16(out).c_str(), asked)) << img->lastError();
        EXPECT_LE(near(*img, converted), 1) << "word " << word << " type " << asked;
        EXPECT_TRUE(img->iccProfile.empty()) << "the pixels are sRGB now";
      }
    }
  }
}

TEST(ColourProfile, AnSrgbProfileLeavesThePixels) {
  ASSERT_TRUE(gallivo::test::needTool("convert", "imagemagick"));
  const std::string out = (freshDir("colour-srgb") / "s.png").string();
  ASSERT_EQ(run("convert -size 8x8 xc:'rgb(60,170,90)' -type TrueColor -profile " + kSrgb.string() +
                " PNG24:" + out),
            0);
  ImagePtr img = Image::make();
  img->info.codecOptions[0] |= ZV_DECODE_TO_SRGB;
  ASSERT_TRUE(zelvo::load(*img, u16(out).c_str(), 0)) << img->lastError();
  // With an sRGB profile the conversion must leave the colour exactly as stored.
  EXPECT_EQ(near(*img, {60, 170, 90}), 0);
}

}  // namespace
}  // namespace zelvo::test
