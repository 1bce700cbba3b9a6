#include "SaveStep.h"

#include <QFile>

#include "JpegOptions.h"
#include "OutputName.h"

bool SaveStep::Process(const PictureItem& item, ImageSlot& slot) {
  if (!slot.image) return false;
  QString why;
  const QString path = MakeOutputName(folder_, pkvToJpg_, item.path, &why);
  if (path.isEmpty()) {
    slot.Fail(FailureKind::WriteFailed, why);
    return false;
  }
  slot.image.SetCodecOption(ZV_TYPE_JPG,
                            ExportJpegOptions(slot.image.CodecOption(ZV_TYPE_JPG), slot.image.Size()));
  if (!slot.image.Save(path, ZV_TYPE_JPG)) {
    why = slot.image.LastError();
    // The empty file is ours: it was created for this picture a moment ago.
    QFile::remove(path);
    slot.Fail(FailureKind::WriteFailed,
              why.isEmpty() ? QStringLiteral("cannot write %1").arg(path)
                            : QStringLiteral("%1: %2").arg(path, why));
    return false;
  }
  slot.outputPath = path;
  slot.image.reset();
  return true;
}
