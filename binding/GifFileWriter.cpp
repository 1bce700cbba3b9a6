/*
 * Opens a GIF writer through the engine table and forwards frames, finishing and error queries to
 * the writer's own ops. refusal_ holds a reason only when no writer was made.
 */
#include "GifFileWriter.h"

GifFileWriter::GifFileWriter(const QString& path) {
  if (!Engine().r) {
    refusal_ = QStringLiteral("the image engine has no GIF writer");
    return;
  }
  writer_.reset(Engine().r(EngineText(path), nullptr));
  if (!writer_) refusal_ = QStringLiteral("no GIF writer for \"%1\"").arg(path);
}

// A writer that exists but already reports a non-empty error text counts as not open.
bool GifFileWriter::IsOpen() const { return writer_ && !writer_->ops->GetLastError(writer_.get())[0]; }

bool GifFileWriter::AddFrame(PictureView frame) {
  return writer_ && frame && writer_->ops->AddFrame(writer_.get(), frame.get());
}

bool GifFileWriter::Finish() { return writer_ && writer_->ops->Finish(writer_.get()); }

int GifFileWriter::FrameCount() const { return writer_ ? writer_->ops->GetFrameCount(writer_.get()) : 0; }

QString GifFileWriter::LastError() const {
  if (!writer_) return refusal_;
  return QString::fromUtf8(writer_->ops->GetLastError(writer_.get()));
}
