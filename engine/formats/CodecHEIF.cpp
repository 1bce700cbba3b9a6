// HEIF (HEIC) and AVIF over libheif, decode only: the file's primary picture, turned and
// mirrored by its own irot/imir/clap (libheif applies them; the EXIF orientation such files
// also carry describes the same turn and is ignored, so the picture turns once), 10- and
// 12-bit pictures brought to 8 bits, alpha into the alpha plane. The two formats share the
// container; the ftyp brands decide which one a file is.
#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "Codecs.h"
#include "RasterIO.h"

namespace zelvo {
namespace {

constexpr uint64_t kMaxHeifFile = 1ull << 30;
// libheif refuses pictures (and grid tiles) wider or taller than this before decoding them.
#if defined(ZELVO_FUZZ_LIMITS)
constexpr int kMaxSide = 4096;
#else
constexpr int kMaxSide = 65535;
#endif

// Brands of the ftyp box: the AVIF ones win over the generic HEIF ones an AVIF file lists too.
constexpr std::array<const char*, 2> kAvifBrands = {"avif", "avis"};
constexpr std::array<const char*, 9> kHeifBrands = {"heic", "heix", "hevc", "heim", "heis",
                                                    "hevm", "hevs", "mif1", "msf1"};

template <size_t N>
bool listed(const std::array<const char*, N>& brands, const uint8_t* b) {
  return std::any_of(brands.begin(), brands.end(), [&](const char* x) { return std::memcmp(b, x, 4) == 0; });
}

// The format the ftyp box names (ZV_TYPE_HEIF or ZV_TYPE_AVIF), 0 for anything else. The
// major brand decides when it is one of ours, else the compatible brands do.
uint32_t familyOf(std::span<const uint8_t> h) {
  if (h.size() < 16 || std::memcmp(h.data() + 4, "ftyp", 4) != 0) return 0;
  const size_t box = std::min<size_t>(rio::be32(h.data()), h.size());
  if (box < 16) return 0;
  const uint8_t* major = h.data() + 8;
  if (listed(kAvifBrands, major)) return ZV_TYPE_AVIF;
  if (listed(kHeifBrands, major)) return ZV_TYPE_HEIF;
  bool heif = false;
  for (size_t at = 16; at + 4 <= box; at += 4) {
    if (listed(kAvifBrands, h.data() + at)) return ZV_TYPE_AVIF;
    heif = heif || listed(kHeifBrands, h.data() + at);
  }
  return heif ? ZV_TYPE_HEIF : 0;
}

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using HandlePtr = std::unique_ptr<heif_image_handle, HandleRelease>;

bool heifFail(Image& img, const heif_error& e, const char* fallback) {
  char text[kLastErrorSize];
  std::snprintf(text, sizeof text, "%s: %s", img.info.type == ZV_TYPE_AVIF ? "AVIF" : "HEIF",
                e.message && *e.message ? e.message : fallback);
  return fail(img, text);
}

// The embedded colour description: ICC bytes, or "nclx" + the colr box's nclx payload.
std::vector<uint8_t> colorProfile(const heif_image_handle* h) {
  std::vector<uint8_t> out;
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(h);
  if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
    out.resize(heif_image_handle_get_raw_color_profile_size(h));
    if (out.empty() || heif_image_handle_get_raw_color_profile(h, out.data()).code != heif_error_Ok)
      out.clear();
  } else if (type == heif_color_profile_type_nclx) {
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(h, &nclx).code == heif_error_Ok && nclx) {
      out = {'n', 'c', 'l', 'x'};
      rio::putBe16(out, uint32_t(nclx->color_primaries));
      rio::putBe16(out, uint32_t(nclx->transfer_characteristics));
      rio::putBe16(out, uint32_t(nclx->matrix_coefficients));
      out.push_back(nclx->full_range_flag ? 0x80 : 0);
    }
    heif_nclx_color_profile_free(nclx);
  }
  return out;
}

// A decode size hint may be served by the file's own thumbnail: the smallest one that still
// covers the hint on both sides.
HandlePtr thumbnailFor(const Image& img, const heif_image_handle* primary) {
  if (img.info.hintWidth <= 0 || img.info.hintHeight <= 0) return nullptr;
  const int n = heif_image_handle_get_number_of_thumbnails(primary);
  if (n <= 0) return nullptr;
  std::vector<heif_item_id> ids(size_t(std::min(n, 64)));
  const int got = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), int(ids.size()));
  const bool primaryLandscape = heif_image_handle_get_width(primary) >= heif_image_handle_get_height(primary);
  HandlePtr best;
  for (int i = 0; i < got; ++i) {
    heif_image_handle* raw = nullptr;
    if (heif_image_handle_get_thumbnail(primary, ids[size_t(i)], &raw).code != heif_error_Ok) continue;
    HandlePtr t(raw);
    const int w = heif_image_handle_get_width(t.get()), h = heif_image_handle_get_height(t.get());
    // A thumbnail that lies across the picture is not the same picture turned the same way.
    if (w < img.info.hintWidth || h < img.info.hintHeight || (w >= h) != primaryLandscape) continue;
    if (!best || int64_t(w) * h < int64_t(heif_image_handle_get_width(best.get())) *
                                      heif_image_handle_get_height(best.get()))
      best = std::move(t);
  }
  return best;
}

struct Progress {
  Image* img;
  int max = 1;
  bool cancel = false;
};

// libheif reports per grid tile and cannot stop midway; a cancel takes effect when it returns.
void startProgress(heif_progress_step, int max, void* user) {
  static_cast<Progress*>(user)->max = std::max(max, 1);
}
void onProgress(heif_progress_step, int done, void* user) {
  auto* p = static_cast<Progress*>(user);
  if (p->img->progressCallback && !p->cancel)
    p->cancel = p->img->progressCallback(p->img->progressUser, std::clamp(done * 90 / p->max, 0, 90)) == 0;
}
void endProgress(heif_progress_step, void*) {}

bool cancelled(Image& img, Progress& p, int percent) {
  if (!p.cancel && img.progressCallback) p.cancel = img.progressCallback(img.progressUser, percent) == 0;
  if (!p.cancel) return false;
  img.destroyPixels();
  img.info.escape = 1;
  return !fail(img, "break");
}

bool decodeChecked(Image& img, StreamRef in) {
  const uint32_t family = img.info.type;
  uint8_t head[256] = {};
  std::vector<uint8_t> data;
  auto ours = [family](std::span<const uint8_t> h) { return familyOf(h) == family; };
  // Data without the brands: the dispatcher's own words, as for an identifier it lacks.
  if (!rio::readWholeIf(img, in, head, ours, kMaxHeifFile, data, "Decode: Unknown or wrong format")) return false;

  std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
  if (!ctx) return fail(img, "Can't allocate memory");
  heif_context_set_maximum_image_size_limit(ctx.get(), kMaxSide);
  // Grid tiles are decoded on this thread: libheif reports progress from the thread that
  // decodes a tile, and the caller's callback must run on the caller's thread. An export runs
  // a worker per core anyway.
  heif_context_set_max_decoding_threads(ctx.get(), 0);
  heif_error e = heif_context_read_from_memory_without_copy(ctx.get(), data.data(), data.size(), nullptr);
  if (e.code != heif_error_Ok) return heifFail(img, e, "corrupt file");
  heif_image_handle* raw = nullptr;
  e = heif_context_get_primary_image_handle(ctx.get(), &raw);
  if (e.code != heif_error_Ok || !raw) return heifFail(img, e, "no primary picture");
  HandlePtr primary(raw);

  // The handle's size is the upright one: libheif applies the turn to it as well.
  const int64_t w = heif_image_handle_get_width(primary.get()),
                h = heif_image_handle_get_height(primary.get());
  if (img.info.escape == -1) return rio::headerOnly(img, w, h, 24, family);
  if (!checkDecodeSize(img, w, h) || !checkDecodeSize(img, heif_image_handle_get_ispe_width(primary.get()),
                                                      heif_image_handle_get_ispe_height(primary.get())))
    return false;
  // ICC bytes go where the sRGB conversion looks; an nclx description is kept as it is.
  std::vector<uint8_t> colour = colorProfile(primary.get());
  const bool nclx = colour.size() >= 4 && std::equal(colour.begin(), colour.begin() + 4, "nclx");
  (nclx ? img.colorProfile : img.iccProfile) = std::move(colour);

  HandlePtr thumb = thumbnailFor(img, primary.get());
  const heif_image_handle* source = thumb ? thumb.get() : primary.get();
  const bool withAlpha = heif_image_handle_has_alpha_channel(source) != 0;

  Progress progress{&img};
  if (cancelled(img, progress, 0)) return false;
  std::unique_ptr<heif_decoding_options, OptionsFree> opts(heif_decoding_options_alloc());
  if (!opts) return fail(img, "Can't allocate memory");
  opts->convert_hdr_to_8bit = 1;
  opts->start_progress = startProgress;
  opts->on_progress = onProgress;
  opts->end_progress = endProgress;
  opts->progress_user_data = &progress;
  heif_image* decodedRaw = nullptr;
  e = heif_decode_image(source, &decodedRaw, heif_colorspace_RGB,
                        withAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, opts.get());
  std::unique_ptr<heif_image, ImageRelease> decoded(decodedRaw);
  if (e.code != heif_error_Ok || !decoded) return heifFail(img, e, "corrupt picture data");
  if (cancelled(img, progress, 90)) return false;

  const int dw = heif_image_get_width(decoded.get(), heif_channel_interleaved);
  const int dh = heif_image_get_height(decoded.get(), heif_channel_interleaved);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
  const int channels = withAlpha ? 4 : 3;
  if (!plane || dw <= 0 || dh <= 0 || stride < dw * channels ||
      heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved) != 8)
    return fail(
        img, family == ZV_TYPE_AVIF ? "AVIF: unexpected picture layout" : "HEIF: unexpected picture layout");
  if (!rio::createChecked(img, dw, dh, 24, family)) return false;
  if (withAlpha && !img.allocAlpha(255)) return fail(img, "Can't allocate memory");
  for (int32_t y = 0; y < dh; ++y) {
    if ((y & 255) == 0 && cancelled(img, progress, 90 + y * 10 / dh)) return false;
    const uint8_t* src = plane + size_t(y) * size_t(stride);
    uint8_t* dst = rio::topRow(img, y);
    uint8_t* a = withAlpha ? rio::topAlphaRow(img, y) : nullptr;
    for (int32_t x = 0; x < dw; ++x, src += channels) {
      dst[3 * x] = src[2];
      dst[3 * x + 1] = src[1];
      dst[3 * x + 2] = src[0];
      if (a) a[x] = src[3];
    }
  }
  img.setType(family);
  return true;
}

}  // namespace

// img.info.type is the entry's identifier: ZV_TYPE_HEIF or ZV_TYPE_AVIF.
bool decodeHEIF(Image& img, StreamRef in, uint32_t) {
  if (img.info.type != ZV_TYPE_AVIF) img.setType(ZV_TYPE_HEIF);
  if (decodeChecked(img, in)) return true;
  img.destroyPixels();
  return false;
}

}  // namespace zelvo
