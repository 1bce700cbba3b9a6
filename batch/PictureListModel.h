// The entries of the picture list, in order, with their thumbnails. Lives on the user
// interface thread only: the folder scan and the thumbnail worker reach it through queued
// calls, so nothing here is locked.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "PictureFiles.h"
#include "PictureItem.h"

// Thumbnail states of an entry (the numbers are the ones the list has always used).
enum ThumbState : int { kThumbMade = 0, kThumbPending = 1, kThumbFailed = 2 };

struct ListEntry {
  PictureItem item;
  quint64 id = 0;  // stable while the entry lives; the thumbnail worker knows entries by it
  int state = kThumbPending;
  QImage thumbnail;
};

class QMimeData;

class PictureListModel : public QObject {
  Q_OBJECT
 public:
  explicit PictureListModel(QObject* parent = nullptr);
  ~PictureListModel() override;

  int Count() const { return int(entries_.size()); }
  const ListEntry& At(int index) const { return *entries_[size_t(index)]; }
  ListEntry* Find(quint64 id) const { return byId_.value(id, nullptr); }

  void Append(std::span<const FoundPicture> pictures);
  void RemoveAt(int index);
  // Several entries in one pass (20,000 selected tiles stay quick); rows in any order.
  void RemoveRows(std::span<const int> rows);
  void Clear();
  // Moves the entries at rows (any order) so that they stand together, in list order, before
  // the entry that was at destination (Count(): at the end). False when nothing moved.
  bool MoveRows(std::span<const int> rows, int destination);

  // Dragging tiles inside the list: the entries travel as their ids, tagged with this process
  // and list, so a drop elsewhere (or of a stale drag) is never taken for a move here.
  static constexpr const char* kRowsMimeType = "application/x-gallivo-picture-rows";
  std::unique_ptr<QMimeData> MimeData(std::span<const int> rows) const;
  // The rows a drag of this list carries, still present; nullopt for other data.
  std::optional<std::vector<int>> RowsOf(const QMimeData* data) const;
  // Moves the dragged entries before destination; false for data of another list.
  bool DropMimeData(const QMimeData* data, int destination);

  // Results of the thumbnail worker. The thumbnail arrives upright as decoded; the entry's
  // own quarter turns are applied here so that a remade thumbnail matches its rotation.
  void SetThumbnail(quint64 id, const QImage& thumbnail, bool ok);
  void Evict(quint64 id);
  // Every made thumbnail dropped and pending again (the screen's density changed).
  void ForgetThumbnails();
  // Quarter turns: -1 left, +1 right. Only on a made thumbnail; false otherwise.
  bool Rotate(int index, int delta);

 signals:
  void appended(int first, int last);
  void aboutToRemove(int index, quint64 id);
  // After removals: index is the first row removed.
  void removed(int index);
  // After a move (every row may show another entry now).
  void moved();
  void cleared();
  void entryChanged(int index);

 private:
  void renumberFrom(size_t first);

  std::vector<std::unique_ptr<ListEntry>> entries_;
  QHash<quint64, ListEntry*> byId_;
  quint64 nextId_ = 1;
};

// The thumbnail turned by quarter turns clockwise (negative: counter-clockwise).
QImage TurnQuarter(const QImage& image, int quarterTurns);
