// JPEG over libjpeg (6b interface): EXIF orientation, reduced-scale and header-only
// reads, cancellation, and the compressor settings taken from the image.
#include <csetjmp>
#include <cstring>
#include <vector>

#include "Codecs.h"
#include "ColourProfile.h"
#include "JpegExif.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace zelvo {
namespace {

// Size of the buffer in Source and in Destination, so each stream read or write moves at most 64
// KiB.
constexpr size_t kIoChunk = 65536;
// APP1 carries the EXIF block and APP2 carries the ICC profile chunks. Both are saved by
// decodeBody before the header is read.
constexpr unsigned kApp1 = JPEG_APP0 + 1;
constexpr unsigned kApp2 = JPEG_APP0 + 2;
// A hostile progressive file can ask for endless scans; real ones use a few dozen.
constexpr int kMaxScans = 500;
#if defined(ZELVO_FUZZ_LIMITS)
// The cap on the library's own memory use is 256 MiB in fuzzing builds. decodeBody applies it just
// before jpeg_start_decompress.
constexpr long kMaxLibraryMemory = 256l << 20;
#else
// The normal cap is 1 GiB.
constexpr long kMaxLibraryMemory = 1024l << 20;
#endif

// ---- errors: longjmp back to the codec, never a message on stderr --------------------

struct ErrorManager {
  // pub must stay the first member, because errorExit turns cinfo->err back into an ErrorManager
  // pointer.
  jpeg_error_mgr pub;
  // Filled by setjmp in decodeBody or encodeBody. errorExit jumps back to it.
  jmp_buf jump;
  // Stays empty unless errorExit formatted a library message. When it is empty, the callers fall
  // back to a generic text.
  char message[JMSG_LENGTH_MAX];
};

// Takes the place of the library's handler, which would print the error and end the process. It
// keeps the text in message and jumps back, so it never returns.
void errorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  err->pub.format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Drops all library text output.
void silentOutput(j_common_ptr) {}

// Scan data that stop at a marker leave the rest of the picture unpainted: a cut file.
void emitMessage(j_common_ptr cinfo, int level) {
  // A negative level is a warning. Hitting a marker inside scan data is made fatal, and other
  // warnings are only counted. Trace messages (level 0 and up) are ignored.
  if (level < 0) {
    if (cinfo->err->msg_code == JWRN_HIT_MARKER) errorExit(cinfo);
    ++cinfo->err->num_warnings;
  }
}

// jpeg_std_error fills in every default first, and the three handlers are then replaced. This must
// run before jpeg_create_* so the error manager exists when the object is created.
void installErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = errorExit;
  err.pub.output_message = silentOutput;
  err.pub.emit_message = emitMessage;
  err.message[0] = '\0';
}

// ---- source and destination over our streams ---------------------------------------

struct Source {
  jpeg_source_mgr pub;
  StreamRef in{nullptr};
  // The 64 KiB buffer sits inside the struct, and decodeJPG allocates Source on the heap.
  JOCTET buffer[kIoChunk];
  // Becomes true after the first non-empty read. An empty stream with no data at all is then an
  // input error, not a cut file.
  bool started = false;
  // Set when a fake end marker was supplied. decodeBody checks it after the scan lines are read.
  bool truncated = false;
};

// Static storage, so next_input_byte still points at valid bytes after fillInput returns.
constexpr JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

// Refills the whole buffer from the stream. It always returns TRUE, so the library never suspends.
boolean fillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<Source*>(cinfo->src);
  const size_t n = src->in.read(src->buffer, kIoChunk);
  if (n == 0) {
    // ERREXIT longjmps, so the code below runs only for an empty read that came after some data.
    if (!src->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // The data end early: hand libjpeg an end marker and remember that the file was cut.
    src->truncated = true;
    // Every later call after the end supplies the same two bytes again.
    src->pub.next_input_byte = kFakeEoi;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  src->started = true;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  return TRUE;
}

// Skips count bytes, refilling as often as needed. For example, with 1000 bytes buffered and count
// 70000: 1000 is taken, then a full 65536, and the remaining 3464 come out of the next refill.
void skipInput(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<Source*>(cinfo->src);
  // A zero or negative count is ignored.
  if (count <= 0) return;
  while (size_t(count) > src->pub.bytes_in_buffer) {
    count -= long(src->pub.bytes_in_buffer);
    fillInput(cinfo);
    // At the end of the data the rest of the skip is dropped. The library then sees the fake end
    // marker.
    if (src->truncated) return;
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= size_t(count);
}

// Used for both init_source and term_source, which have nothing to do.
void noOp(j_decompress_ptr) {}

struct Destination {
  jpeg_destination_mgr pub;
  StreamRef out{nullptr};
  JOCTET buffer[kIoChunk];
};

// Hands the whole buffer to the library. It is called at the start of compression and again after
// every flush.
void initDestination(j_compress_ptr cinfo) {
  auto* dst = reinterpret_cast<Destination*>(cinfo->dest);
  dst->pub.next_output_byte = dst->buffer;
  dst->pub.free_in_buffer = kIoChunk;
}

// Called only when the buffer is full, so all kIoChunk bytes are written whatever free_in_buffer
// says. A write failure becomes a library error and jumps to encodeBody's setjmp.
boolean emptyOutput(j_compress_ptr cinfo) {
  auto* dst = reinterpret_cast<Destination*>(cinfo->dest);
  if (!dst->out.writeAll(dst->buffer, kIoChunk)) ERREXIT(cinfo, JERR_FILE_WRITE);
  initDestination(cinfo);
  return TRUE;
}

// Runs from jpeg_finish_compress. It writes the partly filled tail, then flushes the stream.
void termDestination(j_compress_ptr cinfo) {
  auto* dst = reinterpret_cast<Destination*>(cinfo->dest);
  const size_t n = kIoChunk - dst->pub.free_in_buffer;
  if (!dst->out.writeAll(dst->buffer, n) || !dst->out.flush()) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Progress monitor, called by the library from time to time. Once a decompressor passes kMaxScans
// scans, it raises a library error, which ends the decode through the setjmp in decodeBody.
void scanLimit(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    ERREXIT(cinfo, JERR_NOT_COMPILED);
}

// ---- decoding -----------------------------------------------------------------------

struct DecompressGuard {
  // Destroys the decompressor on every return from decodeJPG, including after an error jump.
  jpeg_decompress_struct* c;
  ~DecompressGuard() { jpeg_destroy_decompress(c); }
};

bool uprightWanted(const Image& img) {
  return (img.info.codecOptions[ZV_TYPE_JPG] & ZV_JPEG_UPRIGHT) != 0;
}

// Turns a decoded picture upright from its EXIF orientation, through the image's own
// geometric operations.
bool turnUpright(Image& img, int32_t orientation) {
  // Orientation 1 and any value outside 2..8 leave the picture as it is. For 5 and 7, the mirror
  // is skipped if the rotation fails.
  const ZvImageOps& op = *img.ops;
  switch (orientation) {
    case 2: return op.Mirror(&img, false, true);
    case 3: return op.Rotate180(&img, nullptr);
    case 4: return op.Flip(&img, false, true);
    case 5: return op.RotateRight(&img, nullptr) && op.Mirror(&img, false, true);
    case 6: return op.RotateRight(&img, nullptr);
    case 7: return op.RotateLeft(&img, nullptr) && op.Mirror(&img, false, true);
    case 8: return op.RotateLeft(&img, nullptr);
    default: return true;
  }
}

// Picks the largest power-of-two reduction (at most 1/8) that still keeps both sides at least as
// large as the size hint. For example, 4000x3000 with an 800x800 hint gives min(5, 3) = 3, so the
// denominator is 2 and the output is 2000x1500.
int scaleDenominator(const Image& img, JDIMENSION w, JDIMENSION h) {
  // With no size hint the picture is decoded at full size.
  if (img.info.hintWidth <= 0 || img.info.hintHeight <= 0) return 1;
  const uint32_t r = std::min(w / uint32_t(img.info.hintWidth), h / uint32_t(img.info.hintHeight));
  if (r >= 8) return 8;
  if (r >= 4) return 4;
  if (r >= 2) return 2;
  return 1;
}

// Turns each CMYK pixel into BGR by multiplying the no-ink amounts. When the flag is false, the
// samples are inverted first. For example, a non-inverted (0, 255, 0, 0) becomes (255, 0, 255,
// 255), which gives B=255, G=0, R=255.
void cmykToBgr(const uint8_t* cmyk, uint8_t* bgr, JDIMENSION w, bool inverted) {
  for (JDIMENSION x = 0; x < w; ++x, cmyk += 4, bgr += 3) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    bgr[0] = uint8_t(y * k / 255);
    bgr[1] = uint8_t(m * k / 255);
    bgr[2] = uint8_t(c * k / 255);
  }
}

// The part of the decode that may longjmp: only plain data, the image and the caller's
// buffers live across it.
bool decodeBody(Image& img, jpeg_decompress_struct& c, ErrorManager& err, Source& src,
                std::vector<uint8_t>& cmykRow, IccChunks& icc, CmykToSrgb& cmykProfile) {
  // Any library error lands here. The pixels are then dropped by decodeJPG unless this was a
  // header-only read.
  if (setjmp(err.jump)) return fail(img, err.message[0] ? err.message : "JPEG: decode error");
  // Markers are kept only if asked for before jpeg_read_header, and each is kept up to 0xFFFF
  // bytes.
  jpeg_save_markers(&c, kApp1, 0xFFFF);
  jpeg_save_markers(&c, kApp2, 0xFFFF);
  // Anything other than a complete header with an image ends the decode.
  if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) return fail(img, "JPEG: no image");

  ExifOrientation orient;
  bool exifSeen = false;
  // Only the first APP1 that holds EXIF is used. Every APP2 is collected as an ICC chunk.
  for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next) {
    std::span<const uint8_t> payload(m->data, m->data_length);
    if (m->marker == kApp1 && !exifSeen && isExifPayload(payload)) {
      img.exif.assign(payload.begin(), payload.end());
      orient = readExifOrientation(payload);
      exifSeen = true;
    } else if (m->marker == kApp2) {
      icc.add(payload);
    }
  }
  img.exifOrientation = orient.value;

  const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
  // YCCK is delivered as CMYK and converted below. Colour files are decoded straight into BGR, the
  // byte order of the picture rows.
  c.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  // Computes output_width and output_height for the header-only report and the size check.
  jpeg_calc_output_dimensions(&c);

  // Header-only read. It reports the size the picture will have after turning upright, so
  // orientations 5 to 8, which are quarter turns, swap width and height.
  if (img.info.escape == -1) {
    const bool swap = uprightWanted(img) && orient.value >= 5 && orient.value <= 8;
    img.head.biWidth = int32_t(swap ? c.output_height : c.output_width);
    img.head.biHeight = int32_t(swap ? c.output_width : c.output_height);
    img.head.biBitCount = grey ? 8 : 24;
    img.setType(ZV_TYPE_JPG);
    return true;
  }
  // The size limit is checked against the full size, before any reduced-scale read.
  if (!checkDecodeSize(img, c.output_width, c.output_height)) return false;

  // Scaling changes output_width and output_height, so the dimensions are computed again.
  const int denom = scaleDenominator(img, c.output_width, c.output_height);
  if (denom > 1) {
    c.scale_num = 1;
    c.scale_denom = unsigned(denom);
    jpeg_calc_output_dimensions(&c);
  }
  // Must be set before jpeg_start_decompress, where the library allocates its large buffers.
  c.mem->max_memory_to_use = kMaxLibraryMemory;

  // Every row is written below (or the picture is dropped), so the block is not cleared.
  if (!img.create(c.output_width, c.output_height, grey ? 8 : 24, ZV_TYPE_JPG, false)) return false;
  // The 8-bit grey picture needs a palette mapping index to grey level.
  if (grey) img.setGrayPalette();
  // Unit 1 is dots per inch. Unit 2 is dots per centimetre, converted with rounding: for example,
  // 118 dots/cm times 2.54 is 299.72, plus 0.5, which gives 300 dpi.
  if (c.density_unit == 1) img.setDpi(c.X_density, c.Y_density);
  if (c.density_unit == 2) img.setDpi(int32_t(c.X_density * 2.54 + 0.5), int32_t(c.Y_density * 2.54 + 0.5));

  // Rebuilds the whole profile from the collected APP2 chunks.
  img.iccProfile = icc.join();
  // CMYK cannot wait for the dispatcher: the rows become BGR here, through the profile when
  // one is asked for and usable (and then the picture is sRGB), else by the plain formula.
  if (cmyk && wantsSrgb(img) && cmykProfile.open(img.iccProfile, c.saw_Adobe_marker)) img.iccProfile.clear();

  jpeg_start_decompress(&c);
  // CMYK rows are read into this 4-byte-per-pixel buffer and then converted into the 3-byte
  // picture row.
  if (cmyk) cmykRow.resize(size_t(c.output_width) * 4);
  const JDIMENSION h = c.output_height;
  int lastPercent = -1;
  while (c.output_scanline < h) {
    if (img.progressCallback) {
      // Computed in 64 bits so scanline times 100 cannot overflow. The callback runs only when the
      // whole percent changes, so it is called at most 100 times (0 to 99).
      const int percent = int(uint64_t(c.output_scanline) * 100 / h);
      if (percent != lastPercent) {
        lastPercent = percent;
        // A zero return cancels the decode. escape = 1 marks the cancellation for the caller.
        if (img.progressCallback(img.progressUser, percent) == 0) {
          jpeg_abort_decompress(&c);
          img.destroyPixels();
          img.info.escape = 1;
          return fail(img, "break");
        }
      }
    }
    uint8_t* row = img.row(int32_t(h - 1 - c.output_scanline));
    JSAMPROW target = cmyk ? cmykRow.data() : row;
    // A short read stops the loop. The output_scanline check below then reports it as a cut file.
    if (jpeg_read_scanlines(&c, &target, 1) != 1) break;
    if (cmyk && cmykProfile)
      cmykProfile.apply(cmykRow.data(), row, c.output_width);
    else if (cmyk)
      cmykToBgr(cmykRow.data(), row, c.output_width, c.saw_Adobe_marker);
  }
  // truncated catches a cut that the library padded out without a fatal error. The scanline count
  // catches a loop that stopped early.
  if (src.truncated || c.output_scanline < h) {
    img.destroyPixels();
    return fail(img, "JPEG: premature end of data");
  }
  // A file cut after its last scan line (only the end marker missing) is still whole.
  jpeg_finish_decompress(&c);

  // Orientation 1 and 0 need nothing. A failed turn returns false, and decodeJPG then drops the
  // pixels.
  if (uprightWanted(img) && orient.value >= 2) {
    if (!turnUpright(img, orient.value)) return false;
    // The stored record now describes an upright picture.
    writeExifOrientation(img.exif, orient, 1);
  }
  return true;
}

// ---- encoding -----------------------------------------------------------------------

struct CompressGuard {
  // Destroys the compressor on every return from encodeJPG.
  jpeg_compress_struct* c;
  ~CompressGuard() { jpeg_destroy_compress(c); }
};

// Pairs an option bit with the luminance sampling factors it selects.
struct Sampling {
  uint32_t bit;
  int h, v;
};
// Luminance sampling factors; both chroma components stay 1 x 1.
constexpr Sampling kSampling[] = {{ZV_JPEG_SUBSAMPLE_444, 1, 1}, {ZV_JPEG_SUBSAMPLE_422, 2, 1}};

// Sets up and runs the compressor. Any library error, including a stream write failure, returns
// here through setjmp with its message.
bool encodeBody(Image& img, jpeg_compress_struct& c, ErrorManager& err, std::vector<uint8_t>& greyRow) {
  if (setjmp(err.jump)) return fail(img, err.message[0] ? err.message : "JPEG: encode error");
  const uint32_t opts = img.info.codecOptions[ZV_TYPE_JPG];
  // Any depth other than 24 reaches here only as a grey picture, because encodeJPG rejects the
  // rest. It is written as one component.
  const bool indexed = img.depth() != 24;
  const int32_t w = img.width(), h = img.height();

  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  // Input size and colour space must be set before jpeg_set_defaults, which picks the file's
  // colour space from in_color_space.
  c.input_components = indexed ? 1 : 3;
  c.in_color_space = indexed ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  // Colour input is written as a one-component grey file.
  if (!indexed && (opts & ZV_JPEG_GRAYSCALE)) jpeg_set_colorspace(&c, JCS_GRAYSCALE);

  float q = img.info.jpegQuality;
  // Clamped to 0..100 and truncated. For example, 85.7 becomes 85.
  const int quality = q < 0 ? 0 : q > 100 ? 100 : int(q);
  // With the baseline option, quantization values are limited to 8 bits.
  jpeg_set_quality(&c, quality, (opts & ZV_JPEG_BASELINE) ? TRUE : FALSE);

  // The default is 2x2 luminance sampling. The first option bit found in kSampling wins, so 4:4:4
  // takes precedence over 4:2:2.
  if (c.num_components == 3) {
    c.comp_info[0].h_samp_factor = 2;
    c.comp_info[0].v_samp_factor = 2;
    for (const Sampling& s : kSampling) {
      if (opts & s.bit) {
        c.comp_info[0].h_samp_factor = s.h;
        c.comp_info[0].v_samp_factor = s.v;
        break;
      }
    }
    for (int i = 1; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  }

  // A missing or non-positive dpi becomes 96, and values above 65535 are clamped to fit the 16-bit
  // field.
  auto density = [](int32_t dpi) { return UINT16(dpi <= 0 ? 96 : dpi > 65535 ? 65535 : dpi); };
  c.write_JFIF_header = TRUE;
  c.density_unit = 1;
  c.X_density = density(img.info.xdpi);
  c.Y_density = density(img.info.ydpi);

  if (opts & ZV_JPEG_ARITHMETIC) c.arith_code = TRUE;
  if (opts & ZV_JPEG_OPTIMIZE) c.optimize_coding = TRUE;
  if (opts & ZV_JPEG_PROGRESSIVE) jpeg_simple_progression(&c);
  if (opts & ZV_JPEG_SMOOTHING) c.smoothing_factor = 50;

  // TRUE writes all tables. Extra markers must go after this call and before the first scan line.
  jpeg_start_compress(&c, TRUE);
  // 65533 is the largest marker payload, because the two length bytes count toward the 65535
  // limit.
  if ((opts & ZV_JPEG_KEEP_EXIF) && !img.exif.empty() && img.exif.size() <= 65533)
    jpeg_write_marker(&c, kApp1, img.exif.data(), unsigned(img.exif.size()));

  const ZvRGBQuad* pal = img.palette();
  if (indexed) greyRow.resize(size_t(w));
  // Storage is bottom-up, so the last stored row is the top of the file.
  for (int32_t y = h - 1; y >= 0; --y) {
    JSAMPROW row = img.row(y);
    if (indexed) {
      // The grey level is read from the palette's red channel for each index.
      for (int32_t x = 0; x < w; ++x) greyRow[size_t(x)] = pal[img.pixelIndex(x, y)].red;
      row = greyRow.data();
    }
    jpeg_write_scanlines(&c, &row, 1);
  }
  // Sends the remaining data through termDestination, which also flushes the stream.
  jpeg_finish_compress(&c);
  return true;
}

}  // namespace

// The error manager is attached before jpeg_create_decompress, which already reports errors
// through it.
bool decodeJPG(Image& img, StreamRef in, uint32_t) {
  if (!in.get()) return fail(img, "null file handler");
  jpeg_decompress_struct c;
  ErrorManager err;
  installErrors(err);
  c.err = &err.pub;
  jpeg_create_decompress(&c);
  DecompressGuard guard{&c};

  // Source holds a 64 KiB buffer and is created on the heap. It lives until decodeJPG returns,
  // after the guard has destroyed the decompressor.
  auto src = std::make_unique<Source>();
  src->in = in;
  src->pub.init_source = noOp;
  src->pub.fill_input_buffer = fillInput;
  src->pub.skip_input_data = skipInput;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = noOp;
  c.src = &src->pub;
  // Installs scanLimit so endless progressive scans are stopped.
  jpeg_progress_mgr progress{};
  progress.progress_monitor = scanLimit;
  c.progress = &progress;

  std::vector<uint8_t> cmykRow;
  IccChunks icc;
  CmykToSrgb cmykProfile;
  // Clears the fields decodeBody fills, so a failed decode leaves nothing stale behind.
  img.exif.clear();
  img.exifOrientation = 0;
  img.iccProfile.clear();
  const bool ok = decodeBody(img, c, err, *src, cmykRow, icc, cmykProfile);
  // A header-only read has no pixels to drop. Any other failure removes partly decoded pixels.
  if (!ok && img.info.escape != -1) img.destroyPixels();
  return ok;
}

bool encodeJPG(Image& img, StreamRef out, uint32_t) {
  if (!out.get()) return fail(img, "null file handler");
  if (!img.valid()) return fail(img, "null image!!!");
  // Only 24-bit or grey pictures can be written.
  if (img.depth() != 24 && !img.isGray()) return fail(img, "JPEG can save only RGB or GreyScale images");
  jpeg_compress_struct c;
  ErrorManager err;
  installErrors(err);
  c.err = &err.pub;
  jpeg_create_compress(&c);
  CompressGuard guard{&c};

  auto dst = std::make_unique<Destination>();
  dst->out = out;
  dst->pub.init_destination = initDestination;
  dst->pub.empty_output_buffer = emptyOutput;
  dst->pub.term_destination = termDestination;
  c.dest = &dst->pub;

  // Owned here rather than in encodeBody, which can longjmp, so the buffer is released on every
  // path.
  std::vector<uint8_t> greyRow;
  return encodeBody(img, c, err, greyRow);
}

}  // namespace zelvo
