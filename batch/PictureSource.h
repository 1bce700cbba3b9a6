// Hands out the pictures of a run one at a time, in order, each once, to any number of
// workers.
#pragma once

#include <atomic>
#include <vector>

#include "PictureItem.h"

class PictureSource {
 public:
  explicit PictureSource(const std::vector<PictureItem>& pictures) : pictures_(pictures) {}

  // The next picture (a copy) and true; false when none is left. Thread-safe.
  bool Next(PictureItem& out) {
    const size_t at = cursor_.fetch_add(1);
    if (at >= pictures_.size()) return false;
    out = pictures_[at];
    return true;
  }
  int Count() const { return int(pictures_.size()); }
  // Pictures not handed out yet.
  int Remaining() const {
    const size_t at = cursor_.load();
    return at >= pictures_.size() ? 0 : int(pictures_.size() - at);
  }

 private:
  const std::vector<PictureItem>& pictures_;
  std::atomic<size_t> cursor_{0};
};
