#include "GifCollector.h"

void GifCollector::Reset(const std::vector<int>& frameIndexes, const QString& path) {
  std::map<int, Slot> fresh;
  for (int index : frameIndexes) fresh.try_emplace(index);
  std::vector<int> order;
  order.reserve(fresh.size());
  for (const auto& [index, slot] : fresh) order.push_back(index);
  std::unique_lock guard(lock_);
  turn_.wait(guard, [&] { return !writing_; });
  slots_.swap(fresh);
  order_.swap(order);
  next_ = 0;
  early_ = filled_ = 0;
  cancelled_ = false;
  path_ = path;
  held_.reset();
  writer_.reset();
  error_.clear();
}

bool GifCollector::AddFrame(int index, Picture picture) {
  if (!picture.IsValid()) return false;
  {
    std::lock_guard guard(lock_);
    auto place = slots_.find(index);
    if (place == slots_.end() || place->second.state != State::Pending) return false;
    place->second.state = State::Reserved;
  }
  // The reduction runs outside the lock: the other worker keeps going meanwhile.
  picture.DecreaseBpp(8);
  picture.SetFrameDelay(delay_);
  std::unique_lock guard(lock_);
  turn_.wait(guard, [&] {
    return cancelled_ || early_ < window_ || (next_ < order_.size() && order_[next_] == index);
  });
  auto place = slots_.find(index);
  if (place == slots_.end() || place->second.state != State::Reserved) return false;
  Slot& slot = place->second;
  slot.frame = std::move(picture);
  slot.state = State::Ready;
  ++early_;
  ++filled_;
  DrainLocked(guard);
  return true;
}

void GifCollector::Drop(int index) {
  std::unique_lock guard(lock_);
  auto place = slots_.find(index);
  if (place == slots_.end() || place->second.state != State::Pending) return;
  place->second.state = State::Dropped;
  DrainLocked(guard);
}

void GifCollector::Cancel() {
  std::lock_guard guard(lock_);
  cancelled_ = true;
  turn_.notify_all();
}

int GifCollector::FrameCount() const {
  std::lock_guard guard(lock_);
  return int(order_.size());
}

int GifCollector::FilledCount() const {
  std::lock_guard guard(lock_);
  return filled_;
}

// Writes every frame whose turn has come. The thread that finds nobody writing does it,
// with the lock released while it encodes; frames that become ready meanwhile are picked
// up by its next round.
void GifCollector::DrainLocked(std::unique_lock<std::mutex>& guard) {
  if (writing_) return;
  writing_ = true;
  while (next_ < order_.size()) {
    Slot& slot = slots_[order_[next_]];
    if (slot.state == State::Dropped) {
      ++next_;
      continue;
    }
    if (slot.state != State::Ready) break;
    Picture frame = std::move(slot.frame);
    slot.state = State::Done;
    --early_;
    ++next_;
    turn_.notify_all();
    guard.unlock();
    Write(std::move(frame));
    guard.lock();
  }
  writing_ = false;
  turn_.notify_all();
}

void GifCollector::Write(Picture frame) {
  if (!error_.isEmpty()) return;  // the file is gone already; the rest is dropped
  // One picture alone is written as it is: an animation needs two frames.
  if (!writer_ && !held_) {
    held_ = std::move(frame);
    return;
  }
  if (!writer_) {
    writer_.emplace(path_);
    const bool started = writer_->IsOpen() && writer_->AddFrame(held_);
    held_.reset();
    if (!started) {
      error_ = writer_->LastError();
      writer_.reset();
      return;
    }
  }
  if (!writer_->AddFrame(frame)) {
    error_ = writer_->LastError();
    writer_.reset();  // an unfinished file leaves nothing behind
  }
}

bool GifCollector::Finish(QString* error) {
  std::unique_lock guard(lock_);
  // Whatever never came (nothing should, once every worker is done) is left out.
  for (auto& [index, slot] : slots_)
    if (slot.state == State::Pending || slot.state == State::Reserved) slot.state = State::Dropped;
  DrainLocked(guard);
  turn_.wait(guard, [&] { return !writing_; });
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!error_.isEmpty()) return fail(error_);
  if (writer_) {
    const bool ok = writer_->Finish();
    const QString why = writer_->LastError();
    writer_.reset();
    return ok || fail(why);
  }
  if (!held_) return fail(QStringLiteral("no picture made it into the animation"));
  const bool ok = held_.Save(path_, ZV_TYPE_GIF);
  const QString why = held_.LastError();
  held_.reset();
  return ok || fail(why);
}

void GifCollector::ReleaseAnimation() {
  std::unique_lock guard(lock_);
  turn_.wait(guard, [&] { return !writing_; });
  slots_.clear();
  order_.clear();
  next_ = 0;
  early_ = 0;
  held_.reset();
  writer_.reset();
}
