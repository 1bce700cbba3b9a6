#include "ColourProfile.h"

#include <lcms2.h>

#include <cmath>
#include <cstring>

namespace zelvo {
namespace {

constexpr uint8_t kIccTag[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr size_t kChunkHead = sizeof kIccTag + 2;  // tag, sequence number, count

struct ProfileCloser {
  void operator()(void* p) const noexcept { cmsCloseProfile(p); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;
struct TransformDeleter {
  void operator()(void* t) const noexcept { cmsDeleteTransform(t); }
};
using TransformPtr = std::unique_ptr<void, TransformDeleter>;

ProfilePtr openProfile(std::span<const uint8_t> bytes) {
  if (bytes.size() < 132 || bytes.size() > kMaxIccProfileBytes) return nullptr;
  return ProfilePtr(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
}

double srgbCurve(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// An RGB matrix-shaper whose primaries and curves are sRGB's needs no conversion: most camera
// files carry such a profile, and skipping them costs nothing.
bool isSrgb(cmsHPROFILE p) {
  if (cmsGetColorSpace(p) != cmsSigRgbData || cmsIsTag(p, cmsSigAToB0Tag)) return false;
  static const cmsCIEXYZ kColorants[3] = {
      {0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}};
  const cmsTagSignature xyz[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  const cmsTagSignature trc[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  for (int i = 0; i < 3; ++i) {
    const auto* c = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, xyz[i]));
    if (!c || std::fabs(c->X - kColorants[i].X) > 0.002 || std::fabs(c->Y - kColorants[i].Y) > 0.002 ||
        std::fabs(c->Z - kColorants[i].Z) > 0.002)
      return false;
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(p, trc[i]));
    if (!curve) return false;
    for (double v : {0.02, 0.1, 0.25, 0.5, 0.75, 1.0})
      if (std::fabs(cmsEvalToneCurveFloat(curve, cmsFloat32Number(v)) - srgbCurve(v)) > 0.002) return false;
  }
  return true;
}

TransformPtr makeTransform(cmsHPROFILE in, cmsUInt32Number inFormat, cmsUInt32Number outFormat,
                           cmsUInt32Number flags = 0) {
  ProfilePtr srgb(cmsCreate_sRGBProfile());
  if (!srgb) return nullptr;
  return TransformPtr(cmsCreateTransform(in, inFormat, srgb.get(), outFormat, INTENT_PERCEPTUAL,
                                         flags | cmsFLAGS_BLACKPOINTCOMPENSATION));
}

void convertPalette(Image& img, cmsHPROFILE profile, cmsColorSpaceSignature space) {
  ZvRGBQuad* pal = img.palette();
  const uint32_t n = img.numColors();
  if (!pal || n == 0) return;
  if (space == cmsSigGrayData) {
    TransformPtr t = makeTransform(profile, TYPE_GRAY_8, TYPE_BGR_8);
    if (!t) return;
    for (uint32_t i = 0; i < n; ++i) {
      // Grey in, grey out: the palette stays one of greys, so the picture stays grey.
      uint8_t g = pal[i].green, bgr[3];
      cmsDoTransform(t.get(), &g, bgr, 1);
      pal[i].blue = pal[i].green = pal[i].red = bgr[1];
    }
  } else {
    TransformPtr t = makeTransform(profile, TYPE_BGRA_8, TYPE_BGRA_8, cmsFLAGS_COPY_ALPHA);
    if (!t) return;
    cmsDoTransform(t.get(), pal, pal, n);
  }
  img.info.cacheValid = false;
}

void convertRows(Image& img, cmsHPROFILE profile) {
  TransformPtr t = makeTransform(profile, TYPE_BGR_8, TYPE_BGR_8);
  if (!t) return;
  for (int32_t y = 0; y < img.height(); ++y) {
    uint8_t* row = img.row(y);
    cmsDoTransform(t.get(), row, row, cmsUInt32Number(img.width()));
  }
}

}  // namespace

void IccChunks::add(std::span<const uint8_t> payload) {
  if (payload.size() < kChunkHead || std::memcmp(payload.data(), kIccTag, sizeof kIccTag) != 0) return;
  const int seq = payload[12], count = payload[13];
  if (count == 0 || seq == 0 || seq > count || (count_ >= 0 && count != count_) || seen_[size_t(seq)]) {
    broken_ = true;
    return;
  }
  count_ = count;
  seen_[size_t(seq)] = true;
  parts_[size_t(seq)].assign(payload.begin() + kChunkHead, payload.end());
}

std::vector<uint8_t> IccChunks::join() const {
  if (broken_ || count_ <= 0) return {};
  size_t total = 0;
  for (int i = 1; i <= count_; ++i) {
    if (!seen_[size_t(i)]) return {};
    total += parts_[size_t(i)].size();
  }
  if (total == 0 || total > kMaxIccProfileBytes) return {};
  std::vector<uint8_t> out;
  out.reserve(total);
  for (int i = 1; i <= count_; ++i) out.insert(out.end(), parts_[size_t(i)].begin(), parts_[size_t(i)].end());
  return out;
}

bool wantsSrgb(const Image& img) {
  const uint32_t type = img.info.type < uint32_t(kCodecWords) ? img.info.type : 0;
  return ((img.info.codecOptions[type] | img.info.codecOptions[0]) & ZV_DECODE_TO_SRGB) != 0;
}

void convertToSrgb(Image& img) {
  std::vector<uint8_t> bytes = std::move(img.iccProfile);
  img.iccProfile.clear();
  if (bytes.empty() || !img.valid()) return;
  ProfilePtr profile = openProfile(bytes);
  if (!profile || isSrgb(profile.get())) return;
  const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
  if (img.palette()) {
    if (space == cmsSigRgbData || (space == cmsSigGrayData && img.isGray()))
      convertPalette(img, profile.get(), space);
  } else if (img.depth() == 24 && space == cmsSigRgbData) {
    convertRows(img, profile.get());
  }
}

CmykToSrgb::CmykToSrgb() = default;
CmykToSrgb::~CmykToSrgb() {
  if (transform_) cmsDeleteTransform(transform_);
}

bool CmykToSrgb::open(std::span<const uint8_t> bytes, bool inverted) {
  ProfilePtr profile = openProfile(bytes);
  if (!profile || cmsGetColorSpace(profile.get()) != cmsSigCmykData) return false;
  TransformPtr t = makeTransform(profile.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, TYPE_BGR_8);
  if (!t) return false;
  if (transform_) cmsDeleteTransform(transform_);
  transform_ = t.release();
  return true;
}

void CmykToSrgb::apply(const uint8_t* cmyk, uint8_t* bgr, uint32_t pixels) const {
  cmsDoTransform(transform_, cmyk, bgr, pixels);
}

}  // namespace zelvo
