// Drag data under the picture list's own type, from anywhere: as it arrives (another list's or
// a forged tag is no move), and behind this list's valid tag (any ids, any count). A drop must
// keep every entry exactly once, numbered by its place.
#include <QByteArray>
#include <QMimeData>
#include <cstdlib>
#include <set>
#include <vector>

#include "PictureListModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PictureListModel model;
  if (model.Count() == 0) {
    std::vector<FoundPicture> found;
    for (int i = 0; i < 8; ++i) found.push_back({QStringLiteral("/p/%1.png").arg(i), {}, {}});
    model.Append(found);
  }
  const QString type = QString::fromLatin1(PictureListModel::kRowsMimeType);
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

  QMimeData raw;
  raw.setData(type, bytes);
  model.RowsOf(&raw);

  // This list's tag, then the fuzzed count and ids.
  QByteArray tagged = model.MimeData(std::vector<int>{})->data(type);
  tagged.chop(4);  // the empty list's count
  tagged += bytes;
  QMimeData own;
  own.setData(type, tagged);
  const int destination = size > 0 ? int(data[0] % 10) - 1 : 0;
  model.DropMimeData(&own, destination);

  std::set<quint64> ids;
  for (int i = 0; i < model.Count(); ++i) {
    if (model.At(i).item.index != i) std::abort();
    ids.insert(model.At(i).id);
  }
  if (model.Count() != 8 || ids.size() != 8) std::abort();
  return 0;
}
