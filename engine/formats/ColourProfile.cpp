#include "ColourProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace zelvo {
namespace {

constexpr uint8_t kIccTag[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr size_t kChunkHead = sizeof kIccTag + 2;  // tag, sequence number, count
constexpr int kFastEncodeSteps = 8192;
constexpr int kFastShift = 8;
constexpr int32_t kFastHalf = 1 << (kFastShift - 1);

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
    if (!c || !(std::fabs(c->X - kColorants[i].X) <= 0.002 && std::fabs(c->Y - kColorants[i].Y) <= 0.002 &&
                std::fabs(c->Z - kColorants[i].Z) <= 0.002))
      return false;
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(p, trc[i]));
    if (!curve) return false;
    for (double v : {0.02, 0.1, 0.25, 0.5, 0.75, 1.0})
      if (!(std::fabs(cmsEvalToneCurveFloat(curve, cmsFloat32Number(v)) - srgbCurve(v)) <= 0.002))
        return false;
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

// The common case, an RGB matrix-shaper profile, as a plain per-pixel path: input curves,
// one matrix into linear sRGB, the sRGB curve. Several times faster than Little CMS's general
// 8-bit path, and checked against it on a grid of colours before it is trusted.
struct FastRgb {
  float m[9];                     // linear input RGB to linear sRGB, row-major
  float lin[3][256];              // input curves (red, green, blue)
  // m times lin per input channel and level, in fixed point (kFastShift bits below
  // kFastEncodeSteps): the three output sums come from three table rows and two additions.
  int32_t part[3][256][4];
  uint8_t enc[kFastEncodeSteps];  // linear sRGB to 8 bits
};

bool colorants(cmsHPROFILE p, double out[9]) {
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int c = 0; c < 3; ++c) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[c]));
    if (!xyz) return false;
    out[0 + c] = xyz->X, out[3 + c] = xyz->Y, out[6 + c] = xyz->Z;  // one column per colorant
  }
  return true;
}

bool invert3(const double a[9], double out[9]) {
  const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                     a[2] * (a[3] * a[7] - a[4] * a[6]);
  if (!std::isfinite(det) || std::fabs(det) < 1e-9) return false;
  out[0] = (a[4] * a[8] - a[5] * a[7]) / det, out[1] = (a[2] * a[7] - a[1] * a[8]) / det;
  out[2] = (a[1] * a[5] - a[2] * a[4]) / det, out[3] = (a[5] * a[6] - a[3] * a[8]) / det;
  out[4] = (a[0] * a[8] - a[2] * a[6]) / det, out[5] = (a[2] * a[3] - a[0] * a[5]) / det;
  out[6] = (a[3] * a[7] - a[4] * a[6]) / det, out[7] = (a[1] * a[6] - a[0] * a[7]) / det;
  out[8] = (a[0] * a[4] - a[1] * a[3]) / det;
  return true;
}

void applyFast(const FastRgb& f, uint8_t* bgr, uint32_t pixels) {
  constexpr int32_t kTop = kFastEncodeSteps - 1;
  for (uint32_t i = 0; i < pixels; ++i, bgr += 3) {
    const int32_t* r = f.part[0][bgr[2]];
    const int32_t* g = f.part[1][bgr[1]];
    const int32_t* b = f.part[2][bgr[0]];
    int32_t v[4];
    for (int c = 0; c < 4; ++c) v[c] = std::clamp((r[c] + g[c] + b[c] + kFastHalf) >> kFastShift, 0, kTop);
    bgr[2] = f.enc[v[0]], bgr[1] = f.enc[v[1]], bgr[0] = f.enc[v[2]];
  }
}

// The fast path for this profile, or null when it is no matrix-shaper or strays more than
// one level from Little CMS anywhere on the check grid.
std::unique_ptr<FastRgb> buildFast(cmsHPROFILE profile, cmsHTRANSFORM reference) {
  if (cmsGetColorSpace(profile) != cmsSigRgbData) return nullptr;
  ProfilePtr srgb(cmsCreate_sRGBProfile());
  double in[9], out[9], outInv[9];
  if (!srgb || !colorants(profile, in) || !colorants(srgb.get(), out) || !invert3(out, outInv))
    return nullptr;
  auto f = std::make_unique<FastRgb>();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      f->m[r * 3 + c] =
          float(outInv[r * 3] * in[c] + outInv[r * 3 + 1] * in[3 + c] + outInv[r * 3 + 2] * in[6 + c]);
  const cmsTagSignature trc[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  for (int c = 0; c < 3; ++c) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, trc[c]));
    if (!curve) return nullptr;
    for (int v = 0; v < 256; ++v) {
      // A hostile curve may answer anything: only finite values in range reach the arithmetic.
      const float y = cmsEvalToneCurveFloat(curve, cmsFloat32Number(v / 255.0));
      if (!std::isfinite(y)) return nullptr;
      f->lin[c][v] = std::clamp(y, 0.0f, 1.0f);
    }
  }
  for (float m : f->m)
    if (!std::isfinite(m) || std::fabs(m) > 64) return nullptr;
  // |m| <= 64 and lin in [0, 1]: every part fits 31 bits, and so does the sum of three.
  constexpr double kScale = double(kFastEncodeSteps - 1) * (1 << kFastShift);
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) {
      for (int o = 0; o < 3; ++o)
        f->part[c][v][o] = int32_t(std::lround(f->m[o * 3 + c] * f->lin[c][v] * kScale));
      f->part[c][v][3] = 0;
    }
  for (int i = 0; i < kFastEncodeSteps; ++i) {
    const double v = double(i) / (kFastEncodeSteps - 1);
    const double e = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    f->enc[i] = uint8_t(std::clamp(e * 255.0 + 0.5, 0.0, 255.0));
  }
  std::vector<uint8_t> grid, ours;
  for (int b = 0; b < 256; b += 15)
    for (int g = 0; g < 256; g += 15)
      for (int r = 0; r < 256; r += 15) grid.insert(grid.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
  ours = grid;
  const uint32_t n = uint32_t(grid.size() / 3);
  cmsDoTransform(reference, grid.data(), grid.data(), n);
  applyFast(*f, ours.data(), n);
  for (size_t i = 0; i < grid.size(); ++i)
    if (std::abs(int(grid[i]) - int(ours[i])) > 1) return nullptr;
  return f;
}

// What was decided for a profile seen lately: a batch usually brings one camera's profile
// many times, and opening it, checking it and building a transform cost more than the
// conversion of a slimmed picture.
enum class Verdict { Unknown, Keep, Fast, General };

class ProfileCache {
 public:
  Verdict find(const std::vector<uint8_t>& bytes, std::shared_ptr<const FastRgb>* fast) {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
      if (e.bytes == bytes) {
        *fast = e.fast;
        return e.verdict;
      }
    return Verdict::Unknown;
  }
  void add(const std::vector<uint8_t>& bytes, Verdict verdict, std::shared_ptr<const FastRgb> fast) {
    if (bytes.size() > kLargestKept) return;
    try {
      std::lock_guard lock(mutex_);
      if (entries_.size() >= kEntries) entries_.erase(entries_.begin());
      entries_.push_back({bytes, verdict, std::move(fast)});
    } catch (const std::bad_alloc&) {
      // Not remembered: the next picture decides again.
    }
  }

 private:
  struct Entry {
    std::vector<uint8_t> bytes;
    Verdict verdict;
    std::shared_ptr<const FastRgb> fast;
  };
  static constexpr size_t kEntries = 8;
  static constexpr size_t kLargestKept = size_t(1) << 20;
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

ProfileCache& profileCache() {
  static ProfileCache cache;
  return cache;
}

void applyRows(Image& img, const FastRgb* fast, cmsHTRANSFORM t) {
  for (int32_t y = 0; y < img.height(); ++y) {
    uint8_t* row = img.row(y);
    if (fast)
      applyFast(*fast, row, uint32_t(img.width()));
    else
      cmsDoTransform(t, row, row, cmsUInt32Number(img.width()));
  }
}

void convertRows(Image& img, cmsHPROFILE profile, const std::vector<uint8_t>& bytes) {
  TransformPtr t = makeTransform(profile, TYPE_BGR_8, TYPE_BGR_8);
  if (!t) return;
  std::shared_ptr<const FastRgb> fast = buildFast(profile, t.get());
  profileCache().add(bytes, fast ? Verdict::Fast : Verdict::General, fast);
  applyRows(img, fast.get(), t.get());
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
  const bool rows = !img.palette() && img.depth() == 24;
  if (rows) {
    std::shared_ptr<const FastRgb> fast;
    const Verdict known = profileCache().find(bytes, &fast);
    if (known == Verdict::Keep) return;
    if (known == Verdict::Fast) return applyRows(img, fast.get(), nullptr);
  }
  ProfilePtr profile = openProfile(bytes);
  if (!profile) return;
  if (isSrgb(profile.get())) {
    profileCache().add(bytes, Verdict::Keep, nullptr);
    return;
  }
  const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
  if (img.palette()) {
    if (space == cmsSigRgbData || (space == cmsSigGrayData && img.isGray()))
      convertPalette(img, profile.get(), space);
  } else if (rows && space == cmsSigRgbData) {
    convertRows(img, profile.get(), bytes);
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
