/*
 * Holds the list as a vector of owned entries plus a hash from id to the same entry: rows address
 * entries by position, and late thumbnail results find them by id. Every change keeps item.index
 * equal to the entry's row. Ids come from a counter that Clear does not reset, so the id of a
 * removed entry never names a new one. Drags carry ids, which are mapped back to current rows on
 * drop.
 */
#include "PictureListModel.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QTransform>
#include <algorithm>

PictureListModel::PictureListModel(QObject* parent) : QObject(parent) {}
PictureListModel::~PictureListModel() = default;

// Each new entry takes Count() before its push as its index, so appending 3 pictures to 5 entries
// emits appended(5, 7).
void PictureListModel::Append(std::span<const FoundPicture> pictures) {
  if (pictures.empty()) return;
  const int first = Count();
  entries_.reserve(entries_.size() + pictures.size());
  for (const FoundPicture& found : pictures) {
    auto entry = std::make_unique<ListEntry>();
    entry->item.path = found.path;
    entry->item.filePath = found.filePath;
    entry->item.subFolder = found.subFolder;
    entry->item.index = Count();
    entry->id = nextId_++;
    byId_.insert(entry->id, entry.get());
    entries_.push_back(std::move(entry));
  }
  emit appended(first, Count() - 1);
}

void PictureListModel::RemoveAt(int index) {
  if (index < 0 || index >= Count()) return;
  const quint64 id = entries_[size_t(index)]->id;
  // Announced while the entry is still in both containers, so listeners can still look it up by
  // row or id.
  emit aboutToRemove(index, id);
  byId_.remove(id);
  entries_.erase(entries_.begin() + index);
  renumberFrom(size_t(index));
  emit removed(index);
}

void PictureListModel::renumberFrom(size_t first) {
  for (size_t i = first; i < entries_.size(); ++i) entries_[i]->item.index = int(i);
}

namespace {

// The valid rows, sorted, without repeats.
std::vector<int> cleanRows(std::span<const int> rows, int count) {
  // {4, -1, 2, 4} with count 5 gives {2, 4}.
  std::vector<int> out;
  out.reserve(rows.size());
  for (int r : rows)
    if (r >= 0 && r < count) out.push_back(r);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

void PictureListModel::RemoveRows(std::span<const int> rows) {
  const std::vector<int> sorted = cleanRows(rows, Count());
  if (sorted.empty()) return;
  if (sorted.size() == 1) return RemoveAt(sorted.front());
  std::vector<bool> gone(entries_.size(), false);
  // Every aboutToRemove is emitted before anything is erased, so each announced index is still
  // that entry's row.
  for (int r : sorted) {
    gone[size_t(r)] = true;
    emit aboutToRemove(r, entries_[size_t(r)]->id);
    byId_.remove(entries_[size_t(r)]->id);
  }
  size_t at = 0;
  // The counter pairs each entry with its flag in gone by position, which needs one predicate call
  // per element in order.
  std::erase_if(entries_, [&](const std::unique_ptr<ListEntry>&) { return gone[at++]; });
  // Rows before the first removed one are untouched, and removed reports only that row.
  renumberFrom(size_t(sorted.front()));
  emit removed(sorted.front());
}

bool PictureListModel::MoveRows(std::span<const int> rows, int destination) {
  const std::vector<int> sorted = cleanRows(rows, Count());
  if (sorted.empty()) return false;
  destination = std::clamp(destination, 0, Count());
  // The moving entries, and what stays with the insertion point counted among the rest.
  std::vector<std::unique_ptr<ListEntry>> moving, rest;
  moving.reserve(sorted.size());
  rest.reserve(entries_.size() - sorted.size());
  size_t next = 0;
  int insertAt = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (next < sorted.size() && sorted[next] == int(i)) {
      moving.push_back(std::move(entries_[i]));
      ++next;
    } else {
      // insertAt counts the staying entries before destination. With five entries, rows {1, 3} and
      // destination 4: rest is 0, 2, 4, insertAt is 2, and the result is 0, 2, 1, 3, 4.
      if (int(i) < destination) ++insertAt;
      rest.push_back(std::move(entries_[i]));
    }
  }
  rest.insert(rest.begin() + insertAt, std::make_move_iterator(moving.begin()),
              std::make_move_iterator(moving.end()));
  entries_ = std::move(rest);
  bool changed = false;
  // Rows {1, 2} before 3 land where they were: no index changes, no moved signal, and the result
  // is false.
  for (size_t i = 0; i < entries_.size(); ++i) {
    changed = changed || entries_[i]->item.index != int(i);
    entries_[i]->item.index = int(i);
  }
  if (changed) emit moved();
  return changed;
}

namespace {

// Which list a drag came from: this process and this model.
QByteArray sourceTag(const PictureListModel* model) {
  // The tag is the process id and the model address, so data from another process or another list
  // gives a different tag.
  return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
         QByteArray::number(quintptr(model), 16);
}

}  // namespace

std::unique_ptr<QMimeData> PictureListModel::MimeData(std::span<const int> rows) const {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << sourceTag(this);
  const std::vector<int> sorted = cleanRows(rows, Count());
  out << quint32(sorted.size());
  for (int r : sorted) out << entries_[size_t(r)]->id;
  auto data = std::make_unique<QMimeData>();
  data->setData(QString::fromLatin1(kRowsMimeType), bytes);
  return data;
}

std::optional<std::vector<int>> PictureListModel::RowsOf(const QMimeData* data) const {
  if (!data || !data->hasFormat(QString::fromLatin1(kRowsMimeType))) return std::nullopt;
  QDataStream in(data->data(QString::fromLatin1(kRowsMimeType)));
  QByteArray tag;
  quint32 n = 0;
  in >> tag >> n;
  // Truncated or foreign data fails here and yields nullopt.
  if (in.status() != QDataStream::Ok || tag != sourceTag(this)) return std::nullopt;
  std::vector<int> rows;
  // The count is checked against the stream, not trusted for the allocation.
  for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
    quint64 id = 0;
    in >> id;
    if (in.status() != QDataStream::Ok) break;
    // Ids removed since the drag began are skipped. An empty result still means this list's data,
    // so DropMimeData returns true with nothing moved.
    if (const ListEntry* entry = Find(id)) rows.push_back(entry->item.index);
  }
  return rows;
}

bool PictureListModel::DropMimeData(const QMimeData* data, int destination) {
  const std::optional<std::vector<int>> rows = RowsOf(data);
  if (!rows) return false;
  MoveRows(*rows, destination);
  return true;
}

void PictureListModel::Clear() {
  byId_.clear();
  // Hands the row table back too: a cleared list of 20,000 should not keep its capacity.
  std::vector<std::unique_ptr<ListEntry>>().swap(entries_);
  emit cleared();
}

QImage TurnQuarter(const QImage& image, int quarterTurns) {
  // Normalises to 0..3: -1 gives 3 clockwise turns, and 5 gives 1.
  const int turns = ((quarterTurns % 4) + 4) % 4;
  if (turns == 0 || image.isNull()) return image;
  QImage turned = image.transformed(QTransform().rotate(90.0 * turns));
  // The result gets the source's device pixel ratio, so the turned thumbnail keeps its logical
  // size.
  turned.setDevicePixelRatio(image.devicePixelRatio());
  return turned;
}

// On failure the thumbnail is a null image. On success the entry's rotation is applied, so
// rotation 3 turns it three quarters clockwise.
void PictureListModel::SetThumbnail(quint64 id, const QImage& thumbnail, bool ok) {
  ListEntry* entry = Find(id);
  if (!entry) return;  // removed while the worker was making it
  entry->state = ok ? kThumbMade : kThumbFailed;
  entry->thumbnail = ok ? TurnQuarter(thumbnail, entry->item.rotation) : QImage();
  emit entryChanged(entry->item.index);
}

void PictureListModel::Evict(quint64 id) {
  ListEntry* entry = Find(id);
  if (!entry) return;
  entry->thumbnail = QImage();
  entry->state = kThumbPending;
  emit entryChanged(entry->item.index);
}

void PictureListModel::ForgetThumbnails() {
  for (const auto& entry : entries_) {
    if (entry->state != kThumbMade) continue;
    entry->thumbnail = QImage();
    entry->state = kThumbPending;
    emit entryChanged(entry->item.index);
  }
}

// Refused unless the thumbnail is made, so the rotation and the thumbnail stay in step. The
// rotation wraps: 3 + 1 gives 0, and 0 - 1 gives 3.
bool PictureListModel::Rotate(int index, int delta) {
  if (index < 0 || index >= Count()) return false;
  ListEntry& entry = *entries_[size_t(index)];
  if (entry.state != kThumbMade) return false;
  entry.item.rotation = (((entry.item.rotation + delta) % 4) + 4) % 4;
  // Turned by delta alone, because the stored thumbnail already shows the earlier turns.
  entry.thumbnail = TurnQuarter(entry.thumbnail, delta);
  emit entryChanged(index);
  return true;
}
