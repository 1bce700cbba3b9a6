// A frame template made by the engine's frame manager (export d): the decorative frame a
// picture is rendered into. The template goes back to the manager when its owner goes.
#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "Picture.h"

class FrameTemplate {
 public:
  FrameTemplate() = default;
  FrameTemplate(FrameTemplate&& other) noexcept
      : manager_(std::exchange(other.manager_, nullptr)), frame_(std::exchange(other.frame_, nullptr)) {}
  FrameTemplate& operator=(FrameTemplate&& other) noexcept;
  FrameTemplate(const FrameTemplate&) = delete;
  FrameTemplate& operator=(const FrameTemplate&) = delete;
  ~FrameTemplate() { Destroy(); }

  // The template kind a frame file's extension names; 0 when none (or no frame manager).
  static uint32_t TypeFromExtension(const QString& extension);
  // A new template of that kind; empty when the engine has no frame manager or no such kind.
  static FrameTemplate Create(uint32_t type);

  explicit operator bool() const { return frame_ != nullptr; }
  bool Load(const QString& path);
  // Photo window `index` in template coordinates; none when the template has no such window.
  std::optional<ZvRect> WindowRect(int index) const;
  // Puts the photo into the next photo place, cropped to crop (right == 0: not cropped);
  // returns the place's index or -1. The template only refers to the photo: Reset before the
  // photo goes.
  int AddPhoto(PictureView photo, const ZvRect& crop);
  // Renders the frame with its photos into target.
  bool Render(PictureView target);
  // Empties the photo places, texts and frame picture.
  void Reset();

 private:
  FrameTemplate(ZvFrameTemplate* manager, ZvFrameTemplate* frame) : manager_(manager), frame_(frame) {}
  void Destroy();
  ZvFrameTemplate* manager_ = nullptr;
  ZvFrameTemplate* frame_ = nullptr;
};
