// Opens the picture: a plain image object from the engine, the file decoded with its format
// detected (a JPEG is turned upright by its EXIF orientation), widened to 24 bits. When the
// chain shrinks the picture anyway, a JPEG or WebP is decoded at a reduced scale (ShrinkOnLoad.h).
#pragma once

#include "ProcessStep.h"
#include "ShrinkOnLoad.h"

class LoadStep : public ProcessStep {
 public:
  // `shrink`: what the chain shrinks the picture to anyway (nothing: decode at full size).
  explicit LoadStep(ShrinkTarget shrink = {}) : shrink_(shrink) {}
  bool Process(const PictureItem& item, ImageSlot& slot) override;

 private:
  ShrinkTarget shrink_;
};
