// The JPEG ICC chunk reassembly and the sRGB conversion over hostile profiles.
// Input: one mode byte, then APP2 payloads each preceded by a big-endian 16-bit length.
// Mode bits 0-1: the picture converted (24-bit, colour palette, grey palette, CMYK rows),
// bit 2: CMYK stored inverted, bit 3: the payload bytes after the mode are the profile itself.
#include <algorithm>
#include <span>
#include <vector>

#include "formats/ColourProfile.h"
#include "fuzz_support.h"

namespace zelvo {
namespace {

std::vector<uint8_t> profileFrom(std::span<const uint8_t> rest, bool whole) {
  if (whole) return {rest.begin(), rest.end()};
  IccChunks chunks;
  while (rest.size() >= 2) {
    const size_t n = std::min<size_t>((size_t(rest[0]) << 8) | rest[1], rest.size() - 2);
    chunks.add(rest.subspan(2, n));
    rest = rest.subspan(2 + n);
  }
  return chunks.join();
}

void convertPicture(std::vector<uint8_t> profile, int kind) {
  ImagePtr img = Image::make(ZV_TYPE_JPG);
  if (!img) return;
  const uint32_t depth = kind == 0 ? 24 : 8;
  if (!img->create(7, 5, depth, ZV_TYPE_JPG)) return;
  if (kind == 2) img->setGrayPalette();
  for (int32_t y = 0; y < img->height(); ++y)
    for (uint32_t x = 0; x < img->stride(); ++x) img->row(y)[x] = uint8_t(x * 37 + uint32_t(y) * 11);
  img->iccProfile = std::move(profile);
  convertToSrgb(*img);
  fuzz::consumePicture(*img);
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelvo;
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> profile = profileFrom({data + 1, size - 1}, (mode & 8) != 0);
  const int kind = mode & 3;
  if (kind < 3) {
    convertPicture(std::move(profile), kind);
    return 0;
  }
  CmykToSrgb cmyk;
  if (!cmyk.open(profile, (mode & 4) != 0)) return 0;
  uint8_t in[4 * 16], out[3 * 16];
  for (size_t i = 0; i < sizeof in; ++i) in[i] = uint8_t(i * 29);
  cmyk.apply(in, out, 16);
  volatile uint8_t sink = out[0];
  (void)sink;
  return 0;
}
