// WebP over libwebp, decode only. A still picture goes through the incremental decoder, fed
// in slices so that progress is reported and a cancel takes effect between them; a decode
// size hint asks libwebp for its scaled decode (the JPEG rule: 1/2, 1/4 or 1/8 while the
// result stays at least the hint). An animation goes through libwebpdemux's compositor:
// its first frame, the frame asked for, or every frame with load-all-frames, as for GIF.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>
#include <vector>

#include "Codecs.h"
#include "RasterIO.h"

namespace zelvo {
namespace {

// Files are read whole; like HEIF and camera raw, a gigabyte is the most taken in.
constexpr uint64_t kMaxWebpFile = 1ull << 30;
// Data without the signature: the dispatcher's own words, as for an identifier it lacks.
constexpr const char* kWrongFormat = "Decode: Unknown or wrong format";
// Bytes handed to the incremental decoder between progress calls.
constexpr size_t kSlice = 64 * 1024;

bool looksWebp(std::span<const uint8_t> h) {
  return h.size() >= 12 && std::memcmp(h.data(), "RIFF", 4) == 0 && std::memcmp(h.data() + 8, "WEBP", 4) == 0;
}

struct DemuxDelete {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct AnimDelete {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};
struct IdecDelete {
  void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};

// The embedded ICC profile (Image::iccProfile); empty when the file has none.
std::vector<uint8_t> iccProfile(const WebPDemuxer* demux) {
  std::vector<uint8_t> icc;
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk))
    icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return icc;
}

bool cancelled(Image& img, int percent) {
  if (!img.progressCallback || img.progressCallback(img.progressUser, percent) != 0) return false;
  img.destroyPixels();
  img.info.escape = 1;
  return !fail(img, "break");
}

// The JPEG decoder's rule for the size hint: the largest of 1/8, 1/4, 1/2 that leaves at
// least the hint on both sides.
int scaleDenominator(const Image& img, uint32_t w, uint32_t h) {
  if (img.info.hintWidth <= 0 || img.info.hintHeight <= 0) return 1;
  const uint32_t r = std::min(w / uint32_t(img.info.hintWidth), h / uint32_t(img.info.hintHeight));
  return r >= 8 ? 8 : r >= 4 ? 4 : r >= 2 ? 2 : 1;
}

// Copies top-down BGRA rows into the picture and its alpha plane.
void putBgra(Image& img, const uint8_t* bgra, size_t stride, bool withAlpha) {
  const int32_t w = img.width();
  for (int32_t y = 0; y < img.height(); ++y) {
    const uint8_t* src = bgra + size_t(y) * stride;
    uint8_t* dst = rio::topRow(img, y);
    uint8_t* a = withAlpha ? rio::topAlphaRow(img, y) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      std::memcpy(dst + 3 * x, src + 4 * x, 3);
      if (a) a[x] = src[4 * x + 3];
    }
  }
}

bool opaque(const uint8_t* bgra, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i)
    if (bgra[4 * i + 3] != 255) return false;
  return true;
}

bool decodeStill(Image& img, const std::vector<uint8_t>& data, uint32_t w, uint32_t h, bool hasAlpha) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return fail(img, "WebP: decoder version mismatch");
  const int denom = scaleDenominator(img, w, h);
  const uint32_t ow = (w + uint32_t(denom) - 1) / uint32_t(denom),
                 oh = (h + uint32_t(denom) - 1) / uint32_t(denom);
  if (denom > 1) {
    config.options.use_scaling = 1;
    config.options.scaled_width = int(ow);
    config.options.scaled_height = int(oh);
  }
  if (!rio::createChecked(img, ow, oh, 24, ZV_TYPE_WEBP, "WebP: image too large")) return false;

  // Opaque pictures land straight in the rows (bottom-up: libwebp's flip); the others go
  // through a BGRA buffer that is split into colour and alpha plane.
  std::vector<uint8_t> bgra;
  config.output.is_external_memory = 1;
  if (hasAlpha) {
    if (!img.allocAlpha(255)) return fail(img, "Can't allocate memory");
    bgra.resize(size_t(ow) * oh * 4);
    config.output.colorspace = MODE_BGRA;
    config.output.u.RGBA.rgba = bgra.data();
    config.output.u.RGBA.stride = int(ow * 4);
    config.output.u.RGBA.size = bgra.size();
  } else {
    config.options.flip = 1;
    config.output.colorspace = MODE_BGR;
    config.output.u.RGBA.rgba = img.bits();
    config.output.u.RGBA.stride = int(img.stride());
    config.output.u.RGBA.size = size_t(img.stride()) * oh;
  }
  std::unique_ptr<WebPIDecoder, IdecDelete> idec(WebPIDecode(nullptr, 0, &config));
  if (!idec) return fail(img, "WebP: can't start the decoder");
  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  for (size_t at = 0; at < data.size() && status == VP8_STATUS_SUSPENDED; at += kSlice) {
    if (cancelled(img, int(uint64_t(at) * 100 / data.size()))) return false;
    status = WebPIAppend(idec.get(), data.data() + at, std::min(kSlice, data.size() - at));
  }
  if (status == VP8_STATUS_SUSPENDED || status == VP8_STATUS_NOT_ENOUGH_DATA)
    return fail(img, "WebP: file is truncated");
  if (status != VP8_STATUS_OK) return fail(img, "WebP: corrupt data");
  if (hasAlpha) putBgra(img, bgra.data(), size_t(ow) * 4, true);
  return true;
}

// One composited canvas as a picture of its own.
ImagePtr canvasFrame(Image& err, const uint8_t* bgra, uint32_t w, uint32_t h, int32_t index, int32_t delay) {
  ImagePtr f = Image::make(ZV_TYPE_WEBP);
  if (!f || !rio::createChecked(*f, w, h, 24, ZV_TYPE_WEBP, "WebP: image too large")) {
    err.setLastError(f ? f->lastError() : "Can't allocate memory");
    return nullptr;
  }
  const bool withAlpha = !opaque(bgra, size_t(w) * h);
  if (withAlpha && !f->allocAlpha(255)) {
    err.setLastError("Can't allocate memory");
    return nullptr;
  }
  putBgra(*f, bgra, size_t(w) * 4, withAlpha);
  f->info.frameIndex = index;
  f->info.frameDelay = delay;
  return f;
}

bool decodeAnimation(Image& img, const std::vector<uint8_t>& data, uint32_t w, uint32_t h, uint32_t count) {
  const int32_t index = img.info.frameIndex;
  if (index < 0 || uint32_t(index) >= count) return fail(img, "WebP: frame index out of range");
  const uint32_t built = img.info.loadAllFrames ? count : uint32_t(index) + 1;
  // Kept frames share one budget, checked before anything is allocated.
  const uint64_t kept = img.info.loadAllFrames ? count : 1;
  if (uint64_t(w) * h * kept > kDecodeMaxPixels) return fail(img, "WebP: image too large");

  WebPAnimDecoderOptions opts;
  if (!WebPAnimDecoderOptionsInit(&opts)) return fail(img, "WebP: decoder version mismatch");
  opts.color_mode = MODE_BGRA;
  opts.use_threads = 0;
  const WebPData wd{data.data(), data.size()};
  std::unique_ptr<WebPAnimDecoder, AnimDelete> dec(WebPAnimDecoderNew(&wd, &opts));
  if (!dec) return fail(img, "WebP: corrupt animation");

  std::vector<ImagePtr> frames;
  ImagePtr shown;
  int previous = 0;
  for (uint32_t i = 0; i < built; ++i) {
    if (cancelled(img, int(uint64_t(i) * 100 / built))) return false;
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(dec.get(), &canvas, &timestamp) || !canvas)
      return fail(img, "WebP: corrupt animation frame");
    const int32_t delay = std::max(0, (timestamp - previous) / 10);
    previous = timestamp;
    if (!img.info.loadAllFrames && i != uint32_t(index)) continue;
    ImagePtr f = canvasFrame(img, canvas, w, h, int32_t(i), delay);
    if (!f) return false;
    if (i == uint32_t(index)) {
      shown = Image::make(ZV_TYPE_WEBP);
      if (!shown) return fail(img, "Can't allocate memory");
      shown->copy(*f, true, false, true, false);
    }
    frames.push_back(std::move(f));
  }
  if (!shown || !shown->valid()) return fail(img, "Can't allocate memory");
  const ImageInfo callerInfo = img.info;
  img.transfer(*shown, false);
  const uint32_t stride = img.info.stride;
  img.info = callerInfo;
  img.info.stride = stride;
  img.info.frameDelay = frames[img.info.loadAllFrames ? size_t(index) : 0]->info.frameDelay;
  img.setType(ZV_TYPE_WEBP);
  if (img.info.loadAllFrames) {
    img.destroyFrames();
    for (ImagePtr& f : frames)
      if (!img.appendFrame(std::move(f))) return fail(img, "Can't allocate memory");
  }
  return true;
}

bool decodeChecked(Image& img, StreamRef in) {
  uint8_t head[12] = {};
  std::vector<uint8_t> data;
  if (!rio::readWholeIf(img, in, head, looksWebp, kMaxWebpFile, data, kWrongFormat)) return false;
  const WebPData wd{data.data(), data.size()};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemuxPartial(&wd, &state));
  if (!demux || state == WEBP_DEMUX_PARSE_ERROR) return fail(img, "WebP: corrupt file");
  if (state != WEBP_DEMUX_DONE) return fail(img, "WebP: file is truncated");
  const uint32_t w = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const uint32_t h = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  const uint32_t count = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
  if (count == 0) return fail(img, "WebP: no picture");
  if (img.info.escape == -1) return rio::headerOnly(img, w, h, 24, ZV_TYPE_WEBP);
  if (!checkDecodeSize(img, w, h, "WebP: image too large")) return false;

  img.iccProfile = iccProfile(demux.get());

  if (flags & ANIMATION_FLAG) return decodeAnimation(img, data, w, h, count);
  // The features of the picture itself: a VP8X header may claim alpha the bitstream lacks.
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK)
    return fail(img, "WebP: corrupt file");
  if (uint32_t(features.width) != w || uint32_t(features.height) != h) return fail(img, "WebP: corrupt file");
  return decodeStill(img, data, w, h, features.has_alpha != 0);
}

}  // namespace

bool decodeWEBP(Image& img, StreamRef in, uint32_t) {
  if (decodeChecked(img, in)) return true;
  img.destroyPixels();
  img.destroyFrames();
  return false;
}

}  // namespace zelvo
