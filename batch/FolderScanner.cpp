#include "FolderScanner.h"

#include <algorithm>

namespace {

// Pictures are handed on in slices of this many while a folder is read.
constexpr size_t kDeliverEvery = 500;
static_assert(kDeliverEvery <= size_t(FolderScanner::kBatch));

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
  FoundBlock block{root, {}, {}};
  ScanFolder(
      root, subFolders,
      [&](const QString& file) {
        block.text += file;
        block.ends.push_back(block.text.size());
        if (block.ends.size() >= kDeliverEvery) {
          deliver(std::move(block));
          block = FoundBlock{root, {}, {}};
        }
        return true;
      },
      &cancel_);
  deliver(std::move(block));
  QMetaObject::invokeMethod(this, [this] { scanEnded(); }, Qt::QueuedConnection);
}

void FolderScanner::deliver(FoundBlock&& block) {
  if (block.ends.empty()) return;
  std::lock_guard lock(pendingLock_);
  pending_.push_back(std::move(block));
  if (flushPosted_) return;
  flushPosted_ = true;
  QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
}

// User interface thread: hands on one delivered block (at most kBatch pictures), then yields
// to the event loop.
void FolderScanner::flush() {
  FoundBlock block;
  {
    std::lock_guard lock(pendingLock_);
    if (pending_.empty()) {
      flushPosted_ = false;
      return;
    }
    block = std::move(pending_.front());
    pending_.pop_front();
    flushPosted_ = !pending_.empty();
    if (flushPosted_) QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
  }
  std::vector<FoundPicture> batch;
  batch.reserve(block.ends.size());
  qsizetype start = 0;
  for (const qsizetype end : block.ends) {
    const QString file(block.text.constData() + start, end - start);  // a copy of its own
    start = end;
    batch.push_back({file.toLower(), file, SubFolderOf(block.root, file)});
  }
  emit found(std::move(batch));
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
