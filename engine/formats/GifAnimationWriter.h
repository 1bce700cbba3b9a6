// An animated GIF written one frame at a time, so that a long animation never has to sit in
// memory whole. encodeFramesGIF goes through it too: both give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "GifLzw.h"
#include "core/Image.h"

namespace zelvo {

class GifAnimationWriter {
 public:
  // `options` gives the loop count, comment, disposal and the GIF codec option; it is read
  // here and not kept.
  GifAnimationWriter(StreamRef out, const Image& options);
  GifAnimationWriter(const GifAnimationWriter&) = delete;
  GifAnimationWriter& operator=(const GifAnimationWriter&) = delete;

  // Writes a palette frame (the first one also the header); null, or why it was refused
  // or could not be written.
  const char* add(const Image& frame);
  // The trailer, then everything handed to the stream and flushed; false when no frame
  // was added or a write failed.
  bool finish();
  int32_t frames() const { return count_; }

 private:
  bool sameColours(const Image& frame) const;

  GifOutput o_;
  const int32_t loops_;
  const uint8_t disposal_;
  const bool localTables_;
  const GifCoding coding_;
  char comment_[256];
  int32_t count_ = 0;
  int firstDepth_ = 0;
  std::vector<ZvRGBQuad> firstColours_;
};

}  // namespace zelvo
