// The GIF writer of export r: an animation written frame by frame into a temporary file
// beside the target, which takes the target's name when the animation is finished.
#include "GifWriterObject.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "core/Image.h"
#include "formats/GifAnimationWriter.h"
#include "formats/ReplacingFile.h"
#include "formats/Stream.h"
#include "zlvplatform.h"

namespace zelvo {
namespace {

// When the target file cannot be made or the stream is missing, writer stays empty and the reason
// goes into error. The object is still handed out, and addFrame then reports that reason.
struct GifWriter : ZvGifWriter {
  GifWriter(const std::string& path, const Image& options)
      : file(path), stream(makeFileStream(file.file(), false)) {
    if (!file.file())
      setError(file.why());
    else if (!stream)
      setError("Encode: out of memory");
    else
      writer.emplace(StreamRef(stream.get()), options);
  }
  // At most 255 bytes are copied, and the last byte keeps the zero from its initializer, so error
  // is always terminated. strncpy's zero padding also clears any longer earlier message.
  void setError(const char* text) { std::strncpy(error, text ? text : "", sizeof error - 1); }

  ReplacingFile file;
  StreamPtr stream;
  std::optional<GifAnimationWriter> writer;
  bool finished = false;
  char error[256] = {};
};

GifWriter* W(ZvGifWriter* s) { return static_cast<GifWriter*>(s); }

bool addFrame(ZvGifWriter* s, ZvImage* frame) {
  GifWriter* w = W(s);
  // Once finished, or after construction failed, every add fails; a reason already stored is kept
  // rather than overwritten.
  if (!w->writer || w->finished) {
    if (!w->error[0]) w->setError("the animation is finished");
    return false;
  }
  if (!frame) {
    w->setError("Bad image pointer");
    return false;
  }
  if (const char* why = w->writer->add(*Image::from(frame))) {
    w->setError(why);
    return false;
  }
  return true;
}

bool finish(ZvGifWriter* s) {
  GifWriter* w = W(s);
  if (!w->writer || w->finished) return false;
  // The writer is marked finished before any check, so a failed finish cannot be retried and later
  // adds fail as well.
  w->finished = true;
  if (w->writer->frames() == 0) {
    w->setError("multipage GIF, no images!");
    return false;
  }
  if (!w->writer->finish()) {
    w->setError("Write Error in GIF file");
    return false;
  }
  // The writer and the stream are dropped before commit, so neither still holds the temporary file
  // when it takes the target's name.
  w->writer.reset();
  w->stream.reset();
  if (!w->file.commit()) {
    w->setError(w->file.why());
    return false;
  }
  return true;
}

const ZvGifWriterOps kOps = {
    [](ZvGifWriter* s, bool freeMemory) {
      // With freeMemory set, the temporary unique_ptr deletes the writer at the end of the
      // statement; without it, nothing happens.
      if (freeMemory) std::unique_ptr<GifWriter> owner(W(s));
    },
    addFrame,
    finish,
    [](ZvGifWriter* s) -> const char* { return W(s)->error; },
    [](ZvGifWriter* s) { return W(s)->writer ? W(s)->writer->frames() : int32_t(0); },
};

}  // namespace

ZvGifWriter* makeGifWriter(const char16_t* path, ZvImage* options) {
  // A null or empty path returns null, and so does any exception thrown below, a failed allocation
  // included.
  if (!path || !*path) return nullptr;
  try {
    // Without options the engine's defaults: loop forever, no comment, LZW.
    ImagePtr defaults;
    if (!options) {
      defaults = Image::make();
      if (!defaults) return nullptr;
    }
    const Image& settings = options ? *Image::from(options) : *defaults;
    auto w = std::make_unique<GifWriter>(zlv::toUtf8(path), settings);
    // The table is attached before the pointer leaves this function, so every call made through
    // the interface finds its operations.
    w->ops = &kOps;
    return w.release();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace zelvo
