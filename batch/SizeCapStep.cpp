/*
 * Keeps a picture's JPEG under a byte cap. FitUnderCap first tries the current quality. It then
 * searches for the highest quality that fits, and if even kCapLowestQuality is too large, it
 * shrinks the picture a tenth at a time. Every size comes from sizeAt, which encodes with the same
 * options the saving step uses. SizeCapStep turns the result into a failure or a note.
 */
#include "SizeCapStep.h"

#include <algorithm>

#include "JpegOptions.h"
#include "SetMgr.h"

// For example, 200 KB gives 204800 bytes; a value outside 10..50000 gives 0.
int64_t SizeCapBytes(const SettingsData& settings) {
  const int32_t kb = settings.nMaxFileKB;
  return kb >= 10 && kb <= 50000 ? int64_t(kb) * 1024 : 0;
}

namespace {

// Counted with the options the saving step writes with.
int64_t sizeAt(PictureView image, int quality) {
  image.SetJpegQuality(quality);
  image.SetCodecOption(ZV_TYPE_JPG, ExportJpegOptions(image.CodecOption(ZV_TYPE_JPG), image.Size()));
  return image.EncodedSize(ZV_TYPE_JPG);
}

bool fitsAt(PictureView image, int quality, int64_t cap, int64_t* bytes) {
  const int64_t n = sizeAt(image, quality);
  // An encode that reports a negative size counts as not fitting, and *bytes keeps its earlier
  // value.
  if (n < 0) return false;
  *bytes = n;
  return n <= cap;
}

}  // namespace

CapResult FitUnderCap(Picture& image, int64_t cap) {
  CapResult r;
  const int top = std::max(image.JpegQuality(), kCapLowestQuality);
  // When the current quality already fits, nothing changes and the scale stays at 100.
  if (fitsAt(image, top, cap, &r.bytes)) return {true, top, 100, r.bytes};
  // Highest fitting quality: bisection (file size grows with quality), then a climb for the
  // odd quality where it does not.
  int lo = kCapLowestQuality, hi = top - 1, best = -1;
  int64_t bestBytes = 0, bytes = 0;
  while (lo <= hi) {
    const int q = (lo + hi) / 2;
    if (fitsAt(image, q, cap, &bytes)) {
      best = q;
      bestBytes = bytes;
      lo = q + 1;
    } else {
      hi = q - 1;
    }
  }
  if (best >= 0) {
    // Steps up one quality at a time past the bisection result, staying below `top`, which is
    // already known not to fit.
    while (best + 1 < top && fitsAt(image, best + 1, cap, &bytes)) {
      ++best;
      bestBytes = bytes;
    }
    // Sets the chosen quality explicitly, since the trial encodes may have left another quality on
    // the picture.
    image.SetJpegQuality(best);
    return {true, best, 100, bestBytes};
  }
  // The lowest quality is too large: the picture itself gets smaller, a tenth at a time.
  const int w = image.Width(), h = image.Height();
  for (int tenths = 9; tenths >= 1; --tenths) {
    // For example, w = 4000 gives 3600, then 3200, and so on, but never below min(w,
    // kCapNarrowest).
    const int sw = std::max<int>(int(int64_t(w) * tenths / 10), std::min(w, kCapNarrowest));
    // The height keeps the aspect ratio: h = 3000 with sw = 3600 gives 2700.
    const int sh = std::max<int>(int(int64_t(h) * sw / std::max(w, 1)), 1);
    Picture smaller = Picture::Create();
    // Each try works on a copy, so `image` is replaced only by a copy that fits.
    if (!smaller || !smaller.CopyFrom(image) || !smaller.Resample(QSize(sw, sh))) break;
    smaller.SetJpegQuality(kCapLowestQuality);
    if (fitsAt(smaller, kCapLowestQuality, cap, &bytes)) {
      image = std::move(smaller);
      return {true, kCapLowestQuality, tenths * 10, bytes};
    }
    if (sw <= kCapNarrowest) break;
  }
  // On failure the picture keeps its size and goes back to the starting quality.
  image.SetJpegQuality(top);
  return {false, kCapLowestQuality, 100, bytes};
}

bool SizeCapStep::Process(const PictureItem&, ImageSlot& slot) {
  if (!slot.image) return false;
  // Computed the same way as `top` in FitUnderCap, so an unchanged quality at 100 % means no note
  // is written.
  const int before = std::max(slot.image.JpegQuality(), kCapLowestQuality);
  const CapResult r = FitUnderCap(slot.image, cap_);
  // Rounded up: 204800 bytes gives 200 KB, and 204801 bytes gives 201 KB.
  const int kb = int((cap_ + 1023) / 1024);
  if (!r.fits) {
    slot.Fail(FailureKind::WriteFailed, QStringLiteral("does not fit in %1 KB even at quality %2 and %3 pixels wide")
                                            .arg(kb)
                                            .arg(kCapLowestQuality)
                                            .arg(kCapNarrowest));
    return false;
  }
  if (r.quality != before || r.scalePercent != 100)
    slot.note = QStringLiteral("%1 KB at quality %2, %3 x %4 (%5 %)")
                    .arg((r.bytes + 1023) / 1024)
                    .arg(r.quality)
                    .arg(slot.image.Width())
                    .arg(slot.image.Height())
                    .arg(r.scalePercent);
  return true;
}
