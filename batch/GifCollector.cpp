#include "GifCollector.h"

void GifCollector::Reset(const std::vector<int>& frameIndexes) {
  std::map<int, Picture> fresh;
  for (int index : frameIndexes) fresh.emplace(index, Picture{});
  std::lock_guard guard(lock_);
  frames_.swap(fresh);
}

bool GifCollector::AddFrame(int index, Picture picture) {
  if (!picture.IsValid()) return false;
  {
    std::lock_guard guard(lock_);
    auto place = frames_.find(index);
    if (place == frames_.end() || place->second) return false;
  }
  // The reduction runs outside the lock: the other worker keeps going meanwhile.
  picture.DecreaseBpp(8);
  picture.SetFrameDelay(delay_);
  std::lock_guard guard(lock_);
  auto place = frames_.find(index);
  if (place == frames_.end() || place->second) return false;
  place->second = std::move(picture);
  return true;
}

int GifCollector::FrameCount() const {
  std::lock_guard guard(lock_);
  return int(frames_.size());
}

int GifCollector::FilledCount() const {
  std::lock_guard guard(lock_);
  int filled = 0;
  for (const auto& [index, frame] : frames_) filled += frame ? 1 : 0;
  return filled;
}

bool GifCollector::SaveAnimation(const QString& path, QString* error) {
  std::lock_guard guard(lock_);
  std::vector<PictureView> filled;
  for (const auto& [index, frame] : frames_)
    if (frame) filled.push_back(frame);
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (filled.empty()) return fail(QStringLiteral("no picture made it into the animation"));
  // One picture is written as it is: an animation needs two frames.
  if (filled.size() == 1) {
    PictureView only = filled.front();
    return only.Save(path, ZV_TYPE_GIF) || fail(only.LastError());
  }
  Picture animation = Picture::Create();
  if (!animation) return fail(QStringLiteral("the engine made no image object"));
  if (!animation.CreateBlank(1, 1, 24)) return fail(animation.LastError());
  animation.SetLoadAllFrames(true);
  if (!animation.CreateFrames(int(filled.size()), 100)) return fail(animation.LastError());
  for (size_t n = 0; n < filled.size(); ++n) {
    PictureView frame = animation.Frame(int(n));
    if (!frame) return fail(QStringLiteral("the animation lost frame %1").arg(n));
    frame.CopyFrom(filled[n]);
  }
  animation.DecreaseBpp(8);
  if (!animation.Save(path, ZV_TYPE_GIF)) return fail(animation.LastError());
  return true;
}

void GifCollector::ReleaseAnimation() {
  std::lock_guard guard(lock_);
  frames_.clear();
}
