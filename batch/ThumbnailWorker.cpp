/*
 * Makes thumbnails on a thread of its own. The Post methods queue lambdas onto that thread, so the
 * queue and the cache are touched from one thread only and need no lock. processOne handles one
 * request per event, evicts the least recently shown entries until the new one fits, and then
 * schedules itself again.
 */
#include "ThumbnailWorker.h"

#include <algorithm>

#include "ThumbnailMaker.h"

ThumbnailWorker::ThumbnailWorker(Maker maker, qint64 cacheBytes)
    : maker_(maker ? std::move(maker) : Maker(&MakeThumbnail)), cacheLimit_(std::max<qint64>(1, cacheBytes)) {
  thread_.setObjectName(QStringLiteral("thumbnails"));
  moveToThread(&thread_);
  thread_.start(QThread::LowestPriority);
}

ThumbnailWorker::~ThumbnailWorker() {
  thread_.quit();
  thread_.wait();
}

void ThumbnailWorker::PostReplace(QList<ThumbRequest> requests, QList<quint64> shown) {
  QMetaObject::invokeMethod(
      this, [this, r = std::move(requests), s = std::move(shown)]() mutable { replace(std::move(r), s); },
      Qt::QueuedConnection);
}

void ThumbnailWorker::PostForget(quint64 id) {
  QMetaObject::invokeMethod(this, [this, id] { forget(id); }, Qt::QueuedConnection);
}

void ThumbnailWorker::PostClearCache() {
  QMetaObject::invokeMethod(this, [this] { clearCache(); }, Qt::QueuedConnection);
}

void ThumbnailWorker::replace(QList<ThumbRequest> requests, const QList<quint64>& shown) {
  for (quint64 id : shown) {
    const auto it = cached_.constFind(id);
    // A splice moves a shown entry to the most recent end and keeps the iterators stored in
    // cached_ valid.
    if (it != cached_.constEnd()) cache_.splice(cache_.end(), cache_, *it);
  }
  queue_.assign(std::make_move_iterator(requests.begin()), std::make_move_iterator(requests.end()));
  schedule();
}

void ThumbnailWorker::forget(quint64 id) {
  std::erase_if(queue_, [id](const ThumbRequest& r) { return r.id == id; });
  const auto it = cached_.constFind(id);
  if (it != cached_.constEnd()) {
    cacheBytes_ -= (*it)->bytes;
    cache_.erase(*it);
    cached_.erase(it);
  }
}

void ThumbnailWorker::clearCache() {
  // Cleared entries emit no evicted signal.
  queue_.clear();
  cache_.clear();
  cached_.clear();
  cacheBytes_ = 0;
}

// One thumbnail per message, so that a Replace or Forget posted meanwhile is seen before the
// next one.
void ThumbnailWorker::schedule() {
  // scheduled_ keeps at most one processOne message pending.
  if (scheduled_ || queue_.empty()) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, [this] { processOne(); }, Qt::QueuedConnection);
}

void ThumbnailWorker::processOne() {
  scheduled_ = false;
  if (queue_.empty()) return;
  const ThumbRequest request = std::move(queue_.front());
  queue_.pop_front();
  // A request for an entry that already holds a thumbnail (asked twice) makes nothing new.
  if (!cached_.contains(request.id)) {
    QImage thumbnail = maker_(request.filePath, request.box);
    if (!thumbnail.isNull()) thumbnail.setDevicePixelRatio(request.devicePixelRatio);
    // A failed thumbnail is null and counts as zero bytes. It is still cached, so it is not tried
    // again.
    const qint64 bytes = thumbnail.sizeInBytes();
    // Room first: the least recently shown go (a single thumbnail over the cap stays alone).
    while (!cache_.empty() && cacheBytes_ + bytes > cacheLimit_) {
      // Copied before pop_front destroys the element. Example: with a limit of 100, entries of 60
      // and 30, and a new one of 40, only the 60 goes.
      const Cached oldest = cache_.front();
      cached_.remove(oldest.id);
      cache_.pop_front();
      cacheBytes_ -= oldest.bytes;
      emit evicted(oldest.id);
    }
    cached_.insert(request.id, cache_.insert(cache_.end(), Cached{request.id, bytes}));
    cacheBytes_ += bytes;
    emit made(request.id, thumbnail, !thumbnail.isNull());
  }
  schedule();
}
