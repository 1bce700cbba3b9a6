/*
 * Shows the ordered picture list as a widget that joins an owned model, a tile view over it, a
 * background folder scanner and a thumbnail worker. Files from the dialogs, AddPath and URL drops
 * go through AddFile or the scanner's found batches, and all of them reach the model through
 * append, which emits countChanged. Thumbnail work runs from the view's visibleRangeChanged
 * through scheduleThumbnails and requestThumbnails to the worker, and each made thumbnail returns
 * to the model through the made signal. Removals and clears are passed on to the worker by entry
 * id.
 */
#include "PictureListWidget.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "ControlNames.h"
#include "EditorLauncher.h"
#include "FolderScanner.h"
#include "MallocArenas.h"
#include "PictureFiles.h"
#include "PictureTileView.h"
#include "RegularFile.h"
#include "SetMgr.h"
#include "Shell.h"
#include "ThumbnailWorker.h"
#include "UserDialogs.h"

namespace {

// Thumbnails are asked for this far around the tiles shown.
constexpr int kAheadBefore = 10;
constexpr int kAheadAfter = 100;

}  // namespace

PictureListWidget::PictureListWidget(QWidget* parent)
    : QWidget(parent),
      model_(new PictureListModel(this)),
      view_(new PictureTileView(*model_, this)),
      scanner_(new FolderScanner(this)),
      worker_(std::make_unique<ThumbnailWorker>()) {
  setObjectName(idName(kId));
  setAcceptDrops(true);
  TileArt::Get();  // drawn now rather than inside the first paint
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  // Scan batches use the same append as single files, so pkvAdded and countChanged fire once per
  // batch, not once per picture.
  connect(scanner_, &FolderScanner::found, this, [this](const std::vector<FoundPicture>& batch) { append(batch); });
  connect(scanner_, &FolderScanner::finished, this, &PictureListWidget::scanFinished);
  connect(worker_.get(), &ThumbnailWorker::made, model_, &PictureListModel::SetThumbnail);
  // After the model evicts an entry, a new request pass lets tiles in range ask for their
  // thumbnail again.
  connect(worker_.get(), &ThumbnailWorker::evicted, this, [this](quint64 id) {
    model_->Evict(id);
    scheduleThumbnails();
  });
  // The worker is told about each entry id before that entry leaves the model.
  connect(model_, &PictureListModel::aboutToRemove, this, [this](int, quint64 id) { worker_->PostForget(id); });
  connect(model_, &PictureListModel::cleared, this, [this] { worker_->PostClearCache(); });
  // Scrolls, resizes and model changes all arrive here, and scheduleThumbnails turns them into one
  // request pass.
  connect(view_, &PictureTileView::visibleRangeChanged, this, [this] { scheduleThumbnails(); });
  connect(view_, &PictureTileView::buttonClicked, this, &PictureListWidget::onButton);
  connect(view_, &PictureTileView::tileDoubleClicked, this, &PictureListWidget::EditPicture);
  connect(view_, &PictureTileView::editRequested, this, &PictureListWidget::EditPicture);
  connect(view_, &PictureTileView::removeSelectedRequested, this, &PictureListWidget::RemoveSelected);
  connect(view_, &PictureTileView::contextMenuRequested, this, &PictureListWidget::ShowTileMenu);
}

PictureListWidget::~PictureListWidget() {
  delete scanner_;  // cancels and joins the scan before the list goes
  scanner_ = nullptr;
  worker_.reset();
}

int PictureListWidget::Count() const { return model_->Count(); }

// Returns a copy. An index outside 0..Count()-1 gives false and leaves out untouched.
bool PictureListWidget::ItemAt(int index, PictureItem& out) const {
  if (index < 0 || index >= model_->Count()) return false;
  out = model_->At(index).item;
  return true;
}

// False once the destructor has cleared scanner_.
bool PictureListWidget::IsScanning() const { return scanner_ && scanner_->IsScanning(); }

void PictureListWidget::AddPictures() {
  const QStringList files = UserDialogs::Current().OpenFiles(this, QString(), PictureFileFilter());
  for (const QString& file : files) AddFile(file);
}

void PictureListWidget::AddFolder() {
  const QString folder = UserDialogs::Current().ChooseFolder(
      this, QCoreApplication::translate("PictureListWidget", "选择要添加的目录："));
  if (!folder.isEmpty()) QueueFolderScan(folder);
}

void PictureListWidget::AddPath(const QString& path) {
  if (path.isEmpty()) return;
  if (QFileInfo(path).isDir())
    QueueFolderScan(path);
  else
    AddFile(path);
}

void PictureListWidget::AddFile(const QString& path) {
  // Support is checked on the lower-cased path, and both spellings go into the FoundPicture.
  const QString lower = path.toLower();
  // A non-empty answer from NotAFileKind also rejects the path.
  if (!IsSupportedPicture(lower) || !NotAFileKind(path).isEmpty()) return;
  const FoundPicture picture{lower, path, {}};
  append(std::span(&picture, 1));
}

void PictureListWidget::QueueFolderScan(const QString& folder) {
  // Subfolders are scanned only when bSubDir() is exactly 1.
  if (scanner_) scanner_->Queue(folder, CSetMgr::Instance().bSubDir() == 1);
}

void PictureListWidget::append(std::span<const FoundPicture> pictures) {
  if (pictures.empty()) return;
  bool pkv = false;
  // Any number of paths for which IsPkvPath holds gives just one pkvAdded, emitted after the
  // append so listeners see the new entries.
  for (const FoundPicture& p : pictures) pkv = pkv || IsPkvPath(p.path);
  model_->Append(pictures);
  if (pkv) emit pkvAdded();
  emit countChanged(model_->Count());
}

void PictureListWidget::RemoveAt(int index) {
  if (index < 0 || index >= model_->Count()) return;
  model_->RemoveAt(index);
  emit countChanged(model_->Count());
}

void PictureListWidget::RemoveAll() {
  model_->Clear();
  emit countChanged(0);
  // Runs after the model is cleared, so the memory of the dropped entries is already freed.
  GiveFreedMemoryBack();
}

void PictureListWidget::RemoveSelected() {
  const std::vector<int> rows = view_->SelectedRows();
  if (rows.empty()) return;
  model_->RemoveRows(rows);
  emit countChanged(model_->Count());
}

bool PictureListWidget::Rotate(int index, int delta) { return model_->Rotate(index, delta); }

void PictureListWidget::OpenFolder(int index) {
  if (index < 0 || index >= model_->Count()) return;
  OpenWithShell(QFileInfo(model_->At(index).item.OpenPath()).absolutePath());
}

QMenu* PictureListWidget::ShowTileMenu(int index, const QPoint& globalPos) {
  if (index < 0 || index >= model_->Count()) return nullptr;
  // The selection is held by entry id: the list may change while the menu is open.
  QList<quint64> ids;
  // The ids are taken now, and the actions below turn them back into current rows when they fire.
  for (int row : view_->SelectedRows()) ids.push_back(model_->At(row).id);
  // With no selection, the menu acts on the clicked tile alone.
  if (ids.isEmpty()) ids.push_back(model_->At(index).id);
  const quint64 clicked = model_->At(index).id;
  // Ids no longer in the model are skipped, so an action on a partly removed selection still works
  // on what is left.
  auto rowsOf = [this](const QList<quint64>& of) {
    std::vector<int> rows;
    for (quint64 id : of)
      if (const ListEntry* entry = model_->Find(id)) rows.push_back(entry->item.index);
    return rows;
  };
  // A gone entry gives -1, which EditPicture and OpenFolder reject.
  auto rowOf = [this](quint64 id) {
    const ListEntry* entry = model_->Find(id);
    return entry ? entry->item.index : -1;
  };
  struct Entry {
    int id;
    const char* text;
    std::function<void()> act;
  };
  // The texts are only marked for translation here and are translated when the actions are built.
  const Entry entries[] = {
      {kMenuRotateLeft, QT_TRANSLATE_NOOP("PictureListWidget", "向左旋转"),
       [=, this] {
         // Each surviving selected row is turned one quarter to the left.
         for (int r : rowsOf(ids)) Rotate(r, -1);
       }},
      {kMenuRotateRight, QT_TRANSLATE_NOOP("PictureListWidget", "向右旋转"),
       [=, this] {
         for (int r : rowsOf(ids)) Rotate(r, +1);
       }},
      {kMenuEdit, QT_TRANSLATE_NOOP("PictureListWidget", "编辑图片"), [=, this] { EditPicture(rowOf(clicked)); }},
      {kMenuOpenFolder, QT_TRANSLATE_NOOP("PictureListWidget", "打开所在文件夹"), [=, this] { OpenFolder(rowOf(clicked)); }},
      {kMenuRemove, QT_TRANSLATE_NOOP("PictureListWidget", "移除"),
       [=, this] {
         // Reads the rows again at trigger time, because the menu may have stayed open while
         // entries moved.
         model_->RemoveRows(rowsOf(ids));
         emit countChanged(model_->Count());
       }},
  };
  auto* menu = new QMenu(this);
  menu->setObjectName(idName(kTileMenu));
  // The menu deletes itself when closed, so callers must not keep or delete the returned pointer
  // afterwards.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const Entry& e : entries) {
    QAction* action = menu->addAction(QCoreApplication::translate("PictureListWidget", e.text));
    action->setObjectName(idName(e.id));
    connect(action, &QAction::triggered, this, e.act);
    // Puts a separator after the open-folder entry, which sets the remove entry apart.
    if (e.id == kMenuOpenFolder) menu->addSeparator();
  }
  // popup returns at once, which is why the actions hold ids rather than rows.
  menu->popup(globalPos);
  return menu;
}

void PictureListWidget::EditPicture(int index) {
  if (index < 0 || index >= model_->Count()) return;
  const ListEntry& entry = model_->At(index);
  // Only a tile with a made thumbnail can be edited. Pending and failed entries are ignored.
  if (entry.state != kThumbMade) return;
  EditPictureFile(this, entry.item.OpenPath());
}

void PictureListWidget::onButton(int index, TileButton button) {
  switch (button) {
    case TileButton::RotateLeft: Rotate(index, -1); break;
    case TileButton::RotateRight: Rotate(index, +1); break;
    case TileButton::Edit: EditPicture(index); break;
    case TileButton::Remove: RemoveAt(index); break;
  }
}

// Many changes in one event-loop turn (a scan batch, a scroll) make one request.
void PictureListWidget::scheduleThumbnails() {
  // A pass is already queued for this turn of the event loop.
  if (thumbnailsScheduled_) return;
  thumbnailsScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    // The flag is cleared before requesting, so a change made during the request can schedule
    // another pass.
    thumbnailsScheduled_ = false;
    requestThumbnails();
  });
}

void PictureListWidget::requestThumbnails() {
  // Thumbnails are made at the screen's pixel density; on another screen they are made again.
  const qreal ratio = devicePixelRatioF();
  // thumbnailRatio_ starts at 0, so the first pass only records the ratio. A later change, for
  // example from 1.0 to 2.0, drops the thumbnails in both the worker and the model.
  if (thumbnailRatio_ != 0 && ratio != thumbnailRatio_) {
    worker_->PostClearCache();
    model_->ForgetThumbnails();
  }
  thumbnailRatio_ = ratio;
  const int box = ThumbnailBoxFor(ratio);
  const auto [first, last] = view_->VisibleRange();
  QList<ThumbRequest> requests;
  QList<quint64> shown;
  if (first <= last) {
    // Example: with tiles 40..60 shown and 100 entries, from is 30 and to is min(99, 160) = 99.
    const int from = std::max(0, first - kAheadBefore);
    const int to = std::min(model_->Count() - 1, last + kAheadAfter);
    for (int i = from; i <= to; ++i) {
      const ListEntry& entry = model_->At(i);
      // Pending entries anywhere in the window are requested. Made entries are reported as shown
      // only inside first..last.
      if (entry.state == kThumbPending)
        requests.push_back({entry.id, entry.item.OpenPath(), box, ratio});
      else if (entry.state == kThumbMade && i >= first && i <= last)
        shown.push_back(entry.id);
    }
  }
  // Posted even when both lists are empty, as for an empty list where VisibleRange gives {0, -1}.
  worker_->PostReplace(std::move(requests), std::move(shown));
}

bool PictureListWidget::isOwnDrag(const QDropEvent* event) const {
  // A drag is our own when the model recognises the mime data as its own rows.
  return model_->RowsOf(event->mimeData()).has_value();
}

void PictureListWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (isOwnDrag(event)) {
    // Tiles dragged inside the list always move. An external drag carrying URLs keeps its proposed
    // action.
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  }
}

void PictureListWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (isOwnDrag(event)) {
    // DropRowAt works in viewport coordinates, so the position is mapped from this widget first.
    const QPoint at = view_->viewport()->mapFrom(this, event->position().toPoint());
    view_->SetDropMark(view_->DropRowAt(at));
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  }
}

void PictureListWidget::dragLeaveEvent(QDragLeaveEvent* event) {
  // Clears the insertion bar when the drag leaves without dropping.
  view_->SetDropMark(-1);
  QWidget::dragLeaveEvent(event);
}

void PictureListWidget::dropEvent(QDropEvent* event) {
  view_->SetDropMark(-1);
  if (isOwnDrag(event)) {
    // Tiles dragged inside the list: a move, which is also the export's new order.
    const QPoint at = view_->viewport()->mapFrom(this, event->position().toPoint());
    // Reorders the model at the insertion row. Any row from 0 to Count() is valid, and Count()
    // means after the last tile.
    model_->DropMimeData(event->mimeData(), view_->DropRowAt(at));
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return;
  }
  if (!event->mimeData()->hasUrls()) return;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) AddPath(url.toLocalFile());
  event->acceptProposedAction();
}
