/*
 * Picks the source of an embedded thumbnail. JPEG pictures use the helper library when it binds
 * and the program's JpegReader otherwise. Raw and TIFF pictures use only the helper.
 */
#include "ExifThumbnail.h"

#include <cstdlib>
#include <cstring>

#include <QFile>

#include "ExifHelper.h"
#include "JpegReader.h"
#include "RegularFile.h"

std::optional<ExifThumbnail> ExifThumbnail::Copy(std::span<const uint8_t> bytes, int orientation) {
  if (bytes.empty() || bytes.size() > UINT32_MAX) return std::nullopt;
  auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
  if (!copy) return std::nullopt;
  std::memcpy(copy, bytes.data(), bytes.size());
  return ExifThumbnail(copy, uint32_t(bytes.size()), ThumbnailKind::Jpeg, orientation,
                       [](void* p) { std::free(p); });
}

std::optional<ExifThumbnail> ReadOwnExifThumbnail(const QString& path) {
  QFile file;
  if (!OpenRegularFile(file, path)) return std::nullopt;
  JpegReader reader;
  // The read's result is not used, so a failure after the Exif section still leaves its parsed
  // thumbnail.
  reader.ReadJpegSections(file, JpegReadExif);
  if (!reader.exifParsed() || reader.thumbnail().empty()) return std::nullopt;
  // The thumbnail points into the reader's sections, so it is copied before the reader goes away.
  return ExifThumbnail::Copy(reader.thumbnail(), reader.orientation());
}

std::optional<ExifThumbnail> ReadExifThumbnail(const QString& path) {
  if (ExifHelper::BindJpegSet()) return ExifHelper::GetExif(path);
  return ReadOwnExifThumbnail(path);
}

std::optional<ExifThumbnail> ReadExifThumbnailRawTiff(const QString& path) {
  if (!ExifHelper::BindRawTiffSet()) return std::nullopt;
  return ExifHelper::GetExif2(path);
}
