// The low-priority thread that makes the list's thumbnails. It owns its request queue and its
// cache of entries holding a thumbnail (bounded in bytes, least recently shown evicted first);
// the list talks to it only through queued calls (Replace, Forget, ClearCache) and hears back
// through queued signals (made, evicted).
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <list>

#include "ThumbnailMaker.h"

struct ThumbRequest {
  quint64 id = 0;
  QString filePath;
  int box = kThumbnailSize;    // device pixels
  qreal devicePixelRatio = 1;  // set on the thumbnail so it paints at its logical size
};

class ThumbnailWorker : public QObject {
  Q_OBJECT
 public:
  using Maker = std::function<QImage(const QString& filePath, int box)>;
  // The thumbnails held at once: about 2,400 tiles at 115 x 115, 600 at twice the density;
  // far more than a screen shows plus the tiles made ahead of it.
  static constexpr qint64 kCacheBytes = 128LL * 1024 * 1024;

  // Starts its thread at the lowest priority. maker defaults to MakeThumbnail.
  explicit ThumbnailWorker(Maker maker = {}, qint64 cacheBytes = kCacheBytes);
  // Stops the thread after the thumbnail in hand (if any) and joins it.
  ~ThumbnailWorker() override;

  // From the user interface thread; each posts a message to the worker's thread.
  // Discards the pending requests and queues these (ThumbDropQueue + ThumbRequest...); the
  // shown entries that hold a thumbnail count as just used.
  void PostReplace(QList<ThumbRequest> requests, QList<quint64> shown = {});
  // The entry is gone: drop its pending request and its place in the cache.
  void PostForget(quint64 id);
  // The list was emptied: drop everything.
  void PostClearCache();

 signals:
  // Queued to the list: the thumbnail of the entry (null and ok false on failure).
  void made(quint64 id, QImage thumbnail, bool ok);
  // Queued to the list: the entry's thumbnail was pushed out of the cache.
  void evicted(quint64 id);

 public:
  // The bytes of the thumbnails cached now (any thread; for the list's figures and tests).
  qint64 CacheBytes() const { return cacheBytes_.load(); }

 private:
  // These run on the worker thread.
  void replace(QList<ThumbRequest> requests, const QList<quint64>& shown);
  void forget(quint64 id);
  void clearCache();
  void schedule();
  void processOne();

  struct Cached {
    quint64 id;
    qint64 bytes;
  };
  Maker maker_;
  qint64 cacheLimit_;
  std::deque<ThumbRequest> queue_;
  // Least recently used first.
  std::list<Cached> cache_;
  QHash<quint64, std::list<Cached>::iterator> cached_;
  std::atomic<qint64> cacheBytes_ = 0;
  bool scheduled_ = false;
  QThread thread_;
};
