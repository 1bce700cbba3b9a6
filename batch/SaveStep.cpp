/*
 * Writes the slot's picture as JPEG into the export folder. With `keepTree`, it first adds the
 * picture's sub-folder, lower-cased, and creates it if needed. The name comes from the source
 * path, and the encoded bytes are published through WriteNewFile. The step then empties the slot.
 */
#include "SaveStep.h"

#include "AtomicPublish.h"
#include "ExportFolder.h"
#include "JpegOptions.h"
#include "OutputName.h"

bool SaveStep::Process(const PictureItem& item, ImageSlot& slot) {
  if (!slot.image) return false;
  if (folder_.isEmpty()) {
    slot.Fail(FailureKind::WriteFailed, QStringLiteral("no export folder chosen"));
    return false;
  }
  // A missing trailing slash is added so that sub-folder and file names join into a valid path.
  QString folder = folder_.endsWith(QLatin1Char('/')) ? folder_ : folder_ + QLatin1Char('/');
  if (keepTree_ && !item.subFolder.isEmpty()) {
    // Folder names lower-cased like the file names.
    folder += item.subFolder.toLower() + QLatin1Char('/');
    QString why;
    if (!MakeExportFolder(folder, &why)) {
      slot.Fail(FailureKind::WriteFailed, QStringLiteral("%1: cannot create the folder (%2)").arg(folder, why));
      return false;
    }
  }
  const QString base = OutputBaseName(item.path);
  const QString extension = OutputExtension(item.path, pkvToJpg_);
  const QString target = folder + base + extension;
  // The JPEG options are recomputed from the current options and size just before encoding. This
  // matches how the preview and size-cap steps count bytes.
  slot.image.SetCodecOption(ZV_TYPE_JPG,
                            ExportJpegOptions(slot.image.CodecOption(ZV_TYPE_JPG), slot.image.Size()));
  const QByteArray bytes = slot.image.Encode(ZV_TYPE_JPG);
  if (bytes.isEmpty()) {
    const QString why = slot.image.LastError();
    slot.Fail(FailureKind::WriteFailed,
              QStringLiteral("%1: %2").arg(target, why.isEmpty() ? QStringLiteral("cannot encode") : why));
    return false;
  }
  // Written under a hidden name and published whole: the folder never shows a part of it.
  QString why;
  // The returned path can differ from `target`, which only labels the encode error. The returned
  // path is what goes into the slot.
  const QString path = WriteNewFile(folder, base, extension, bytes, &why);
  if (path.isEmpty()) {
    slot.Fail(FailureKind::WriteFailed, why);
    return false;
  }
  slot.outputPath = path;
  // Later steps find the slot empty.
  slot.image.reset();
  return true;
}
