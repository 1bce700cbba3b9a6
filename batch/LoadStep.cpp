#include "LoadStep.h"

#include <algorithm>

#include "Picture.h"
#include "ShrinkOnLoad.h"

namespace {

// The decode size hint for shrink-on-load, and the full-scale size it replaces. Reads the
// file's header only; nothing when the picture is not a JPEG, a WebP (libwebp's scaled decode
// follows the JPEG rule) or a camera raw, or needs no shrinking. A camera raw develops at full
// or at half size (LibRaw's half size skips the demosaicing, several times faster), so 1/2 is
// as far as it goes.
QSize ShrinkHint(const QString& path, ShrinkTarget target, int userRotation, QSize* fullSize) {
  if (target.width <= 0) return {};
  Picture header = Picture::Create();
  if (!header || !header.LoadHeader(path)) return {};
  const uint32_t type = header.Type();
  if (type != ZV_TYPE_JPG && type != ZV_TYPE_WEBP && type != ZV_TYPE_RAW) return {};
  // The header reports the upright size (the EXIF or camera turn applied).
  const QSize upright = header.Size();
  const int scale = ShrinkScale(target, upright, userRotation);
  for (int d = type == ZV_TYPE_RAW ? std::min(scale, 2) : scale; d > 1; d /= 2) {
    const QSize hint = HintForScale(upright, d);
    if (hint.isEmpty()) continue;
    *fullSize = upright;
    return hint;
  }
  return {};
}

}  // namespace

DecodeRequest LoadStep::RequestFor(const PictureItem& item) const {
  DecodeRequest request;
  request.hint = ShrinkHint(item.OpenPath(), shrink_, item.rotation, &request.fullSize);
  return request;
}

bool LoadStep::Process(const PictureItem& item, ImageSlot& slot) { return Decode(item, RequestFor(item), slot); }

bool LoadStep::Decode(const PictureItem& item, const DecodeRequest& request, ImageSlot& slot) {
  slot.image.reset();
  Picture image = Picture::Create();
  if (!image) {
    slot.Fail(FailureKind::Unreadable, QStringLiteral("the engine made no image object"));
    return false;
  }
  const QString& path = item.OpenPath();
  const QSize& hint = request.hint;
  const QSize& fullSize = request.fullSize;
  if (!hint.isEmpty()) image.SetDecodeSizeHint(hint);
  if (slot.cancel) image.SetCancelFlag(slot.cancel);
  if (!image.Load(path) || !image.IsValid()) {
    const QString why = image.LastError();
    slot.Fail(FailureKind::Unreadable, why.isEmpty() ? QStringLiteral("cannot be decoded") : why);
    return false;
  }
  // Every step works on 24 bits; a picture that cannot be widened is not usable.
  if (image.Depth() != 24 && !image.IncreaseBpp(24)) {
    slot.Fail(FailureKind::Unreadable, image.LastError());
    return false;
  }
  if (!hint.isEmpty() && image.Size() != fullSize) slot.fullSize = fullSize;
  slot.image = std::move(image);
  return true;
}
