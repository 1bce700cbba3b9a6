// HEIC files that carry a turn of their own (irot/imir), written through libheif's encoder:
// heif-enc has no option for it. Like a phone's file they may also carry an EXIF block giving
// the same turn as an orientation, which a reader must not apply a second time. The test
// program links libheif.
#pragma once

#include <libheif/heif.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace gallivo::test {

// `rgb`: top-down 8-bit RGB of w x h, stored as is; `orientation` the EXIF-style turn the
// reader applies for display (1 none). Lossless keeps 4:4:4 colour; `icc` (when not empty)
// is stored as the picture's colour profile. False on any failure.
inline bool writeTurnedHeic(const std::filesystem::path& out, const std::vector<uint8_t>& rgb, int w, int h,
                            heif_orientation orientation, bool lossless, bool withExif,
                            const std::vector<uint8_t>& icc = {}) {
  if (rgb.size() != size_t(w) * size_t(h) * 3) return false;
  heif_context* ctx = heif_context_alloc();
  heif_encoder* enc = nullptr;
  heif_image* im = nullptr;
  heif_image_handle* handle = nullptr;
  heif_encoding_options* opts = heif_encoding_options_alloc();
  bool ok =
      heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &enc).code == heif_error_Ok &&
      (!lossless || (heif_encoder_set_lossless(enc, 1).code == heif_error_Ok &&
                     heif_encoder_set_parameter_string(enc, "chroma", "444").code == heif_error_Ok)) &&
      (lossless || heif_encoder_set_lossy_quality(enc, 85).code == heif_error_Ok) &&
      heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &im).code == heif_error_Ok &&
      heif_image_add_plane(im, heif_channel_interleaved, w, h, 8).code == heif_error_Ok &&
      (icc.empty() ||
       heif_image_set_raw_color_profile(im, "prof", icc.data(), icc.size()).code == heif_error_Ok);
  if (ok) {
    int stride = 0;
    uint8_t* p = heif_image_get_plane(im, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y)
      for (size_t x = 0; x < size_t(w) * 3; ++x)
        p[size_t(y) * size_t(stride) + x] = rgb[size_t(y) * size_t(w) * 3 + x];
    opts->image_orientation = orientation;
    ok = heif_context_encode_image(ctx, im, enc, opts, &handle).code == heif_error_Ok;
  }
  if (ok && withExif) {
    // A TIFF header and one IFD entry: Orientation = the same turn.
    const uint8_t exif[] = {
        'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation),
        0,   0,   0,  0, 0, 0, 0};
    ok = heif_context_add_exif_metadata(ctx, handle, exif, int(sizeof exif)).code == heif_error_Ok;
  }
  ok = ok && heif_context_write_to_file(ctx, out.c_str()).code == heif_error_Ok;
  if (handle) heif_image_handle_release(handle);
  heif_encoding_options_free(opts);
  if (im) heif_image_release(im);
  if (enc) heif_encoder_release(enc);
  heif_context_free(ctx);
  return ok;
}

}  // namespace gallivo::test
