/*
 * Wraps one template object made by the engine's frame manager. Manager() returns null when that
 * table entry is unbound. Create keeps both the manager and the template, because destruction goes
 * back through the manager's DestroyTemplate. Every other call goes straight to the template's own
 * ops and reports failure when no template is held.
 */
#include "FrameTemplate.h"

namespace {
ZvFrameTemplate* Manager() { return Engine().d ? Engine().d() : nullptr; }
}  // namespace

FrameTemplate& FrameTemplate::operator=(FrameTemplate&& other) noexcept {
  if (this != &other) {
    Destroy();
    manager_ = std::exchange(other.manager_, nullptr);
    frame_ = std::exchange(other.frame_, nullptr);
  }
  return *this;
}

// Both pointers are cleared even when there is no template. So when move assignment and then the
// destructor both call Destroy, the template is released only once.
void FrameTemplate::Destroy() {
  if (frame_) manager_->ops->DestroyTemplate(manager_, frame_);
  frame_ = nullptr;
  manager_ = nullptr;
}

uint32_t FrameTemplate::TypeFromExtension(const QString& extension) {
  ZvFrameTemplate* manager = Manager();
  return manager ? manager->ops->TypeFromExtension(manager, EngineText(extension)) : 0;
}

FrameTemplate FrameTemplate::Create(uint32_t type) {
  ZvFrameTemplate* manager = Manager();
  // Type 0 is what TypeFromExtension returns for an unknown extension, so it gives an empty
  // template without asking the manager.
  if (!manager || type == 0) return {};
  ZvFrameTemplate* frame = manager->ops->CreateTemplate(manager, type);
  return frame ? FrameTemplate(manager, frame) : FrameTemplate();
}

bool FrameTemplate::Load(const QString& path) {
  return frame_ && frame_->ops->Load(frame_, EngineText(path));
}

std::optional<ZvRect> FrameTemplate::WindowRect(int index) const {
  ZvRect window{};
  if (!frame_ || !frame_->ops->WindowRect(frame_, index, &window)) return std::nullopt;
  return window;
}

int FrameTemplate::AddPhoto(PictureView photo, const ZvRect& crop) {
  if (!frame_ || !photo) return -1;
  const ZvPhotoEntry entry{photo.get(), crop};
  return frame_->ops->AddPhoto(frame_, &entry);
}

bool FrameTemplate::Render(PictureView target) {
  return frame_ && target && frame_->ops->Render(frame_, target.get());
}

void FrameTemplate::Reset() {
  if (frame_) frame_->ops->Reset(frame_);
}
