// The eighteen exports a to r: the whole binary interface of the library.
#include <zlib.h>

#include <string_view>

#include "GifWriterObject.h"
#include "core/EngineObjects.h"
#include "core/Image.h"
#include "core/Status.h"
#include "formats/Stream.h"
#include "frames/FrameManager.h"

namespace {

using zelvo::Image;
using zelvo::ImageKind;

struct KindName {
  std::u16string_view name;
  uint32_t type;
  ImageKind kind;
};
// Export a compares the name exactly: null and "" both give a plain image of unknown type, "GIF"
// gives a GIF-kind image, and "gif" matches nothing, so a returns null.
constexpr KindName kKinds[] = {
    {u"", ZV_TYPE_UNKNOWN, ImageKind::Plain},
    {u"JPG", ZV_TYPE_JPG, ImageKind::Jpeg},
    {u"GIF", ZV_TYPE_GIF, ImageKind::Gif},
    {u"RAW", ZV_TYPE_RAW, ImageKind::Raw},
};

// Every object the engine hands out starts with its table; slot 0 destroys it.
using DestroyFn = void (*)(void* self, bool freeMemory);

// The object is made on the first call from any caller; each later call returns that same object.
ZvImage* sharedImage() {
  // Destroyed at unload; its destructor frees frames before pixels.
  static const zelvo::ImagePtr shared = Image::make();
  return shared.get();
}

// Takes the address of the caller's pointer, not the pointer, so that it can clear it. A null
// address is ignored, and a null pointer simply stays null.
void release(void* objectPointerAddress) {
  if (!objectPointerAddress) return;
  void** slot = static_cast<void**>(objectPointerAddress);
  void* object = *slot;
  // The library's own singletons outlive every caller: releasing one only clears the pointer.
  if (object && object != sharedImage() && object != zelvo::frameManager()) {
    // The object's first word is read as a pointer to its table; slot 0 is called with freeMemory
    // true, so the object destroys and frees itself.
    DestroyFn destroy = **static_cast<DestroyFn* const*>(object);
    destroy(object, true);
  }
  *slot = nullptr;
}

}  // namespace

extern "C" {

ZvImage* a(const char16_t* typeName) {
  const std::u16string_view name = typeName ? std::u16string_view(typeName) : std::u16string_view();
  for (const auto& k : kKinds)
    if (k.name == name) return Image::make(k.type, k.kind).release();
  return nullptr;
}

// b, f, h and n are identical: each one releases whatever object the pointer holds.
void b(void* objectPointerAddress) { release(objectPointerAddress); }
void f(void* objectPointerAddress) { release(objectPointerAddress); }
void h(void* objectPointerAddress) { release(objectPointerAddress); }
void n(void* objectPointerAddress) { release(objectPointerAddress); }

ZvImage* c(void) { return sharedImage(); }

ZvFrameTemplate* d(void) { return zelvo::frameManager(); }

void* e(void) { return zelvo::makeTracker(); }

ZvStream* g(const char16_t* kind) { return zelvo::createStreamByName(kind); }

char16_t* i(const char16_t* text) { return zelvo::statusSetText(text); }

// The code is copied to *out when out is given, then stored as the process-wide status.
int32_t j(int32_t* out, int32_t code) {
  if (out) *out = code;
  return zelvo::statusSetCode(code);
}

int32_t k(char16_t* buffer200) { return zelvo::statusRead(buffer200); }

int32_t l(void) { return 6; }

void* m(void) { return zelvo::makePluginHost(); }

ZvComStream* o(ZvImage* image, int32_t flag) { return zelvo::makeBitmapStream(image, flag); }

// *destLen holds the buffer's capacity on entry and becomes the compressed size only on Z_OK; on
// any error it is left as it was. A null source is accepted only when sourceLen is 0.
int32_t p(uint8_t* dest, uint32_t* destLen, const uint8_t* source, uint32_t sourceLen, int32_t level) {
  if (!dest || !destLen || (!source && sourceLen)) return Z_STREAM_ERROR;
  // zlib writes no more than the capacity it is given, so narrowing the result back to 32 bits
  // cannot truncate it.
  uLongf out = *destLen;
  const int r = compress2(dest, &out, source, sourceLen, level);
  if (r == Z_OK) *destLen = uint32_t(out);
  return r;
}

// Follows the same contract as p: *destLen is the capacity on entry and the unpacked size only
// when Z_OK is returned.
int32_t q(uint8_t* dest, uint32_t* destLen, const uint8_t* source, uint32_t sourceLen) {
  if (!dest || !destLen || (!source && sourceLen)) return Z_STREAM_ERROR;
  uLongf out = *destLen;
  const int r = uncompress(dest, &out, source, sourceLen);
  if (r == Z_OK) *destLen = uint32_t(out);
  return r;
}

ZvGifWriter* r(const char16_t* path, ZvImage* options) { return zelvo::makeGifWriter(path, options); }

}  // extern "C"
