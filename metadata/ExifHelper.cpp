/*
 * Loads a helper shared library on demand and calls it to take the embedded EXIF thumbnail out of
 * a picture file. It keeps two separate entry sets: one bound from the companion library path for
 * JPEG, and one bound by bare name for raw and TIFF. A getter returns nothing until its Bind call
 * has succeeded. Each getter copies its set under the lock and then calls the library without
 * holding it.
 */
#include "ExifHelper.h"

#include <dlfcn.h>

#include <mutex>

#include <QFile>

#include "ProgramPaths.h"
#include "RegularFile.h"
#include "zlvexif.h"

namespace {

// A name without a slash, so dlopen searches the loader's usual library paths rather than one
// fixed file.
constexpr const char* kBareName = "libzlvexif.so";

// module is set only when all three symbols resolved, so bound() also means getExif and freeMem
// are non-null.
struct EntrySet {
  void* module = nullptr;
  void* getExif = nullptr;  // fnGetExif or fnGetExif2
  ZlvFnFreeMem freeMem = nullptr;
  bool bound() const { return module != nullptr; }
};

// Guards both sets; getters copy a set out under it and call the library without holding it.
std::mutex gLock;
EntrySet gJpegSet;
EntrySet gRawTiffSet;

// Loads the library and looks up the three names; all of them or none.
EntrySet bindSet(const QByteArray& file, const char* getName, const char* detailName) {
  EntrySet set;
  void* module = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return set;
  void* getExif = dlsym(module, getName);
  void* freeMem = dlsym(module, "fnFreeMem");
  void* detail = dlsym(module, detailName);
  // The detail symbol only has to exist; its address is not kept.
  if (!getExif || !freeMem || !detail) {
    dlclose(module);
    return set;
  }
  set.module = module;
  set.getExif = getExif;
  set.freeMem = reinterpret_cast<ZlvFnFreeMem>(freeMem);
  return set;
}

ZlvExifRecord freshRecord() {
  ZlvExifRecord record{};
  record.version = ZLVEXIF_RECORD_VERSION;
  return record;
}

// The record's buffer becomes ours; an unusable one goes straight back to the library.
std::optional<ExifThumbnail> takeThumbnail(const ZlvExifRecord& record, bool usable,
                                           ThumbnailKind kind, int orientation,
                                           ZlvFnFreeMem freeMem) {
  if (!record.thumbnail) return std::nullopt;
  // An unusable or zero-length buffer goes back at once through the library's own release
  // function, since the library allocated it.
  if (!usable || record.thumbnailSize == 0) {
    freeMem(record.thumbnail);
    return std::nullopt;
  }
  return ExifThumbnail(record.thumbnail, record.thumbnailSize, kind, orientation, freeMem);
}

}  // namespace

namespace ExifHelper {

bool BindJpegSet() {
  std::lock_guard lock(gLock);
  // While the set is unbound, every call retries the load; once bound, later calls only report
  // success.
  if (!gJpegSet.bound())
    gJpegSet = bindSet(QFile::encodeName(CompanionLibraryPath(ExifHelperLibrary)), "fnGetExif",
                       "fnGetDetailInfo");
  return gJpegSet.bound();
}

bool BindRawTiffSet() {
  std::lock_guard lock(gLock);
  if (!gRawTiffSet.bound()) gRawTiffSet = bindSet(kBareName, "fnGetExif2", "fnGetDetailInfo2");
  return gRawTiffSet.bound();
}

std::optional<ExifThumbnail> GetExif(const QString& path) {
  // The helper opens the file itself: a pipe would block it.
  if (!NotAFileKind(path).isEmpty()) return std::nullopt;
  EntrySet set;
  {
    std::lock_guard lock(gLock);
    set = gJpegSet;
  }
  if (!set.bound()) return std::nullopt;
  const QByteArray file = QFile::encodeName(path);
  ZlvExifRecord record = freshRecord();
  // A failed call owns nothing we could safely release: what it left in the record is ignored.
  if (reinterpret_cast<ZlvFnGetExif>(set.getExif)(file.constData(), &record) == 0)
    return std::nullopt;
  // Values above 8 become 0, meaning unknown: 6 stays 6, 9 becomes 0.
  const int orientation = record.orientation <= 8 ? record.orientation : 0;
  return takeThumbnail(record, true, ThumbnailKind::Jpeg, orientation, set.freeMem);
}

std::optional<ExifThumbnail> GetExif2(const QString& path) {
  if (!NotAFileKind(path).isEmpty()) return std::nullopt;
  EntrySet set;
  {
    std::lock_guard lock(gLock);
    set = gRawTiffSet;
  }
  if (!set.bound()) return std::nullopt;
  const QByteArray file = QFile::encodeName(path);
  ZlvExifRecord record = freshRecord();
  // The outcome is read from the record alone: a thumbnail of a kind other than JPEG or PNM is
  // released and nothing is returned.
  reinterpret_cast<ZlvFnGetExif2>(set.getExif)(file.constData(), &record);
  const bool knownKind = record.kind == ZLVEXIF_KIND_JPEG || record.kind == ZLVEXIF_KIND_PNM;
  const ThumbnailKind kind =
      record.kind == ZLVEXIF_KIND_PNM ? ThumbnailKind::Pnm : ThumbnailKind::Jpeg;
  const int orientation = record.orientation <= 8 ? record.orientation : 0;
  return takeThumbnail(record, knownKind, kind, orientation, set.freeMem);
}

void UnbindForTests() {
  std::lock_guard lock(gLock);
  for (EntrySet* set : {&gJpegSet, &gRawTiffSet}) {
    // Closes each loaded module and clears its set, so the next Bind call loads again.
    if (set->module) dlclose(set->module);
    *set = {};
  }
}

}  // namespace ExifHelper
