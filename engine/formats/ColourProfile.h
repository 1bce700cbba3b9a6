// Embedded colour profiles: the JPEG APP2 chunk reassembly, and the conversion of a decoded
// picture from its profile to sRGB (Little CMS) when the caller asks for it with
// ZV_DECODE_TO_SRGB. Decoders store the profile bytes in Image::iccProfile; the dispatcher
// converts after the decode, so a reduced-scale decode keeps the transform small.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/Image.h"

namespace zelvo {

// Profiles larger than this are not kept: real ones are a few kilobytes to a megabyte.
constexpr size_t kMaxIccProfileBytes = size_t(16) << 20;

// Collects the APP2 "ICC_PROFILE" chunks of a JPEG in any order and joins them by their
// sequence numbers. A set with a missing, repeated or out-of-range number, or chunks that
// disagree on the count, gives no profile.
class IccChunks {
 public:
  // Takes one APP2 payload; payloads of other kinds are passed over.
  void add(std::span<const uint8_t> payload);
  // The joined profile, or empty.
  std::vector<uint8_t> join() const;

 private:
  std::array<std::vector<uint8_t>, 256> parts_;
  std::array<bool, 256> seen_{};
  int count_ = -1;
  bool broken_ = false;
};

// Whether the decode was asked to convert to sRGB: the bit in the word of the format that
// decoded, or in word 0, which stands for every format.
bool wantsSrgb(const Image& img);

// Converts the pixels of a freshly decoded picture (24-bit BGR, or indexed through its
// palette) from img.iccProfile to sRGB, perceptual with black-point compensation, and drops
// the profile. A profile that is sRGB already, that does not suit the pixels or that cannot
// be parsed leaves the picture as decoded.
void convertToSrgb(Image& img);

// CMYK rows through a CMYK profile into sRGB BGR, for decoders whose pixels are CMYK.
class CmykToSrgb {
 public:
  CmykToSrgb();
  ~CmykToSrgb();
  CmykToSrgb(const CmykToSrgb&) = delete;
  CmykToSrgb& operator=(const CmykToSrgb&) = delete;
  // False (and no transform) when the profile is not a usable CMYK profile. `inverted`: 0 is
  // full ink (Adobe's way).
  bool open(std::span<const uint8_t> profile, bool inverted);
  explicit operator bool() const { return transform_ != nullptr; }
  void apply(const uint8_t* cmyk, uint8_t* bgr, uint32_t pixels) const;

 private:
  void* transform_ = nullptr;
};

}  // namespace zelvo
