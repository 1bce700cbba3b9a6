#include "FolderScanner.h"

#include <algorithm>

namespace {

// Pictures are handed on in slices of this many while a folder is read.
constexpr size_t kDeliverEvery = 500;

}  // namespace

FolderScanner::FolderScanner(QObject* parent) : QObject(parent) {}

FolderScanner::~FolderScanner() {
  CancelAll();
  joinThread();
}

void FolderScanner::Queue(const QString& folder, bool subFolders) {
  if (folder.isEmpty()) return;
  scanning_ = true;
  std::lock_guard lock(scanLock_);
  waiting_.push_back({folder, subFolders});
  if (!running_) startNextLocked();
}

void FolderScanner::CancelAll() {
  std::lock_guard lock(scanLock_);
  waiting_.clear();
  cancel_ = true;
}

// Called with the scan lock held, with no scan thread alive (joined or never started).
void FolderScanner::startNextLocked() {
  if (waiting_.empty()) return;
  running_ = true;
  Waiting next = std::move(waiting_.front());
  waiting_.pop_front();
  cancel_ = false;
  thread_ = std::thread([this, next = std::move(next)] { run(next.folder, next.subFolders); });
}

void FolderScanner::run(QString root, bool subFolders) {
  std::vector<FoundPicture> found;
  ScanFolder(
      root, subFolders,
      [&](const QString& file) {
        found.push_back({file.toLower(), file, SubFolderOf(root, file)});
        if (found.size() >= kDeliverEvery) {
          deliver(std::move(found));
          found.clear();
        }
        return true;
      },
      &cancel_);
  deliver(std::move(found));
  QMetaObject::invokeMethod(this, [this] { scanEnded(); }, Qt::QueuedConnection);
}

void FolderScanner::deliver(std::vector<FoundPicture>&& pictures) {
  if (pictures.empty()) return;
  std::lock_guard lock(pendingLock_);
  pending_.insert(pending_.end(), std::make_move_iterator(pictures.begin()),
                  std::make_move_iterator(pictures.end()));
  if (flushPosted_) return;
  flushPosted_ = true;
  QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
}

// User interface thread: hands on at most kBatch pictures, then yields to the event loop.
void FolderScanner::flush() {
  std::vector<FoundPicture> batch;
  {
    std::lock_guard lock(pendingLock_);
    const size_t n = std::min(pending_.size(), size_t(kBatch));
    batch.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.begin() + n));
    pending_.erase(pending_.begin(), pending_.begin() + n);
    flushPosted_ = !pending_.empty();
    if (flushPosted_) QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
  }
  if (!batch.empty()) emit found(std::move(batch));
}

void FolderScanner::joinThread() {
  if (thread_.joinable()) thread_.join();
}

// User interface thread, after the scan thread has posted its last batch.
void FolderScanner::scanEnded() {
  joinThread();
  {
    std::lock_guard lock(pendingLock_);
    if (!pending_.empty()) {
      // The last pictures are still being handed on: look again after them.
      QMetaObject::invokeMethod(this, [this] { scanEnded(); }, Qt::QueuedConnection);
      return;
    }
  }
  {
    std::lock_guard lock(scanLock_);
    running_ = false;
    if (!waiting_.empty()) {
      startNextLocked();
      return;
    }
  }
  scanning_ = false;
  emit finished();
}
