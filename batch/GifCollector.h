// The builder of a run's showcase GIF, owned by its export job. The pre-pass tells it which
// pictures of the list have a frame and where the GIF goes; the workers hand in their
// finished pictures in whatever order they complete. Each frame is written to the file as
// soon as every frame before it in list order is written or known to be missing, so memory
// holds a few canvases whatever the length of the list; a picture that failed after the
// pre-pass leaves no gap.
#pragma once

#include <QString>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "GifFileWriter.h"
#include "Picture.h"

class GifCollector {
 public:
  // Frames that came before their turn and may wait in memory; a worker whose frame finds
  // them all taken waits until its frame is next or a place is free.
  static constexpr int kDefaultWindow = 4;

  // Every frame shows for `speedMs` milliseconds (nGIFSpeed).
  explicit GifCollector(int32_t speedMs = 1000, int window = kDefaultWindow)
      : delay_(uint32_t(speedMs > 0 ? speedMs / 10 : 0)), window_(window < 1 ? 1 : window) {}
  GifCollector(const GifCollector&) = delete;
  GifCollector& operator=(const GifCollector&) = delete;

  // Forgets every frame and any unfinished file; the pictures at these list positions each
  // get one frame, written in list order to `path`.
  void Reset(const std::vector<int>& frameIndexes, const QString& path = {});
  // Reduces the picture to the engine's standard palette with the showcase's delay; it
  // becomes the frame of list position `index`. May wait for earlier frames (see
  // kDefaultWindow). False (the picture released) when that position has no frame or its
  // frame was already handed in.
  bool AddFrame(int index, Picture picture);
  // The picture at `index` gives no frame: later frames stop waiting for it.
  void Drop(int index);
  // No worker waits any more (frames are still taken): a cancelled run ends promptly.
  void Cancel();
  int FrameCount() const;
  // Frames handed in so far.
  int FilledCount() const;
  // Once every worker is done: ends the GIF (a single frame alone is written as a plain
  // one-picture GIF) and gives it its name, replacing a file of that name. False with the
  // reason when no frame was handed in or the file could not be written.
  bool Finish(QString* error = nullptr);
  // Drops whatever is unfinished; an unfinished file leaves nothing behind.
  void ReleaseAnimation();

 private:
  enum class State { Pending, Reserved, Ready, Dropped, Done };
  struct Slot {
    State state = State::Pending;
    Picture frame;
  };

  void DrainLocked(std::unique_lock<std::mutex>& lock);
  void Write(Picture frame);

  const uint32_t delay_;  // hundredths of a second
  const int window_;
  mutable std::mutex lock_;
  std::condition_variable turn_;
  std::map<int, Slot> slots_;  // list position -> its frame's state
  std::vector<int> order_;     // list positions with a frame, in list order
  size_t next_ = 0;            // the first position of order_ not yet written or dropped
  int early_ = 0;              // frames ready before their turn
  int filled_ = 0;
  bool writing_ = false;  // one thread at a time writes; the fields below are its own
  bool cancelled_ = false;
  QString path_;
  Picture held_;  // the first frame, until a second one shows it is an animation
  std::optional<GifFileWriter> writer_;
  QString error_;
};
