// GifFileWriter: an animated GIF written to its file one frame at a time through the
// engine's GIF writer. The file takes its name (replacing one of that name) only on Finish;
// a writer dropped unfinished leaves no file and the old one as it was.
#pragma once

#include <QString>

#include "EngineObjects.h"
#include "Picture.h"

class GifFileWriter {
 public:
  // Loops forever, no comment, LZW: the engine's defaults, as a fresh picture has them.
  explicit GifFileWriter(const QString& path);
  GifFileWriter(GifFileWriter&&) noexcept = default;
  GifFileWriter& operator=(GifFileWriter&&) noexcept = default;

  // False, with the reason in LastError, when the file could not be started.
  bool IsOpen() const;
  // A palette picture (DecreaseBpp first); the first frame gives the screen and colours.
  bool AddFrame(PictureView frame);
  bool Finish();
  int FrameCount() const;
  QString LastError() const;

 private:
  GifWriterOwner writer_;
  QString refusal_;  // why there is no writer at all
};
