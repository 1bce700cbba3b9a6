// Format identifiers by file extension, and the size check every decoder makes before
// it allocates.
#include <array>
#include <string_view>
#include <utility>

#include "Codec.h"

namespace zelvo {
namespace {

// One prefix-table row: three lower-case characters and a terminator, matched against the first
// three characters of an extension, and the ZV_TYPE code they select.
struct ExtensionEntry {
  char16_t ext[4];
  uint32_t type;
};

// Order matters: the first entry whose three characters match wins.
constexpr std::array<ExtensionEntry, 46> kExtensions = {{
    {u"bmp", ZV_TYPE_BMP}, {u"jpg", ZV_TYPE_JPG}, {u"jpe", ZV_TYPE_JPG}, {u"jfi", ZV_TYPE_JPG},
    {u"gif", ZV_TYPE_GIF}, {u"png", ZV_TYPE_PNG}, {u"ico", ZV_TYPE_ICO}, {u"cur", ZV_TYPE_ICO},
    {u"tif", ZV_TYPE_TIF}, {u"tga", ZV_TYPE_TGA}, {u"pcx", ZV_TYPE_PCX}, {u"wbm", ZV_TYPE_WBMP},
    {u"wmf", ZV_TYPE_WMF}, {u"emf", ZV_TYPE_WMF}, {u"jp2", ZV_TYPE_JP2}, {u"j2k", ZV_TYPE_JP2},
    {u"jpc", ZV_TYPE_JPC}, {u"j2c", ZV_TYPE_JPC}, {u"pgx", ZV_TYPE_PGX}, {u"ras", ZV_TYPE_RAS},
    {u"pnm", ZV_TYPE_PNM}, {u"pgm", ZV_TYPE_PNM}, {u"ppm", ZV_TYPE_PNM}, {u"mng", ZV_TYPE_MNG},
    {u"jng", ZV_TYPE_MNG}, {u"ska", ZV_TYPE_SKA},
    {u"nef", ZV_TYPE_RAW}, {u"crw", ZV_TYPE_RAW}, {u"cr2", ZV_TYPE_RAW}, {u"dng", ZV_TYPE_RAW},
    {u"arw", ZV_TYPE_RAW}, {u"erf", ZV_TYPE_RAW}, {u"3fr", ZV_TYPE_RAW}, {u"dcr", ZV_TYPE_RAW},
    {u"raw", ZV_TYPE_RAW}, {u"x3f", ZV_TYPE_RAW}, {u"mef", ZV_TYPE_RAW}, {u"raf", ZV_TYPE_RAW},
    {u"mrw", ZV_TYPE_RAW}, {u"pef", ZV_TYPE_RAW}, {u"sr2", ZV_TYPE_RAW}, {u"orf", ZV_TYPE_RAW},
    {u"psd", ZV_TYPE_PSD}, {u"pdd", ZV_TYPE_PSD}, {u"ljy", ZV_TYPE_LJY},
}};

// Later formats compare the whole extension, so that ".avi" or ".web" name no picture.
constexpr std::array<std::pair<std::u16string_view, uint32_t>, 5> kWholeExtensions = {{
    {u"webp", ZV_TYPE_WEBP}, {u"heic", ZV_TYPE_HEIF}, {u"heif", ZV_TYPE_HEIF}, {u"hif", ZV_TYPE_HEIF},
    {u"avif", ZV_TYPE_AVIF},
}};

// Folds only A to Z; every other code unit, including non-ASCII letters, passes unchanged, so
// matching ignores case for ASCII alone.
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Only `a` is folded, so `lower` must already be lower case; strings of different lengths never
// match.
bool sameIgnoringCase(std::u16string_view a, std::u16string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lower[i]) return false;
  return true;
}

}  // namespace

// A longer extension matches on its first three characters: ".JPEG" loses its dot, folds to "jpe",
// finds the {u"jpe"} row and gives ZV_TYPE_JPG; "tiff" likewise gives ZV_TYPE_TIF.
uint32_t typeFromExtension(std::u16string_view ext) {
  if (!ext.empty() && ext.front() == u'.') ext.remove_prefix(1);
  // This length check also keeps the three indexed reads below inside the view.
  if (ext.size() < 3) return ZV_TYPE_UNKNOWN;
  for (const ExtensionEntry& e : kExtensions) {
    if (lowerAscii(ext[0]) == e.ext[0] && lowerAscii(ext[1]) == e.ext[1] &&
        lowerAscii(ext[2]) == e.ext[2])
      return e.type;
  }
  // Reached only when no prefix row matched; "webp" gets here because no row starts "web".
  for (const auto& [whole, type] : kWholeExtensions)
    if (sameIgnoringCase(ext, whole)) return type;
  return ZV_TYPE_UNKNOWN;
}

// Each side is capped at INT32_MAX before the product, so the unsigned 64-bit multiplication
// cannot overflow; on failure `message` becomes the image's last error.
bool checkDecodeSize(Image& img, int64_t w, int64_t h, const char* message) {
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX ||
      uint64_t(w) * uint64_t(h) > kDecodeMaxPixels) {
    img.setLastError(message);
    return false;
  }
  return true;
}

}  // namespace zelvo
