// Opens the picture: a plain image object from the engine, the file decoded with its format
// detected (a JPEG is turned upright by its EXIF orientation), widened to 24 bits. When the
// chain shrinks the picture anyway, a JPEG or WebP is decoded at a reduced scale (ShrinkOnLoad.h).
#pragma once

#include "ProcessStep.h"
#include "ShrinkOnLoad.h"

// How one picture is decoded: the size hint for a reduced decode (empty: full size) and the
// full-scale size it stands for. Chains with equal requests get equal pictures, so several
// outputs of one run can share one decode.
struct DecodeRequest {
  QSize hint;
  QSize fullSize;
  bool operator==(const DecodeRequest&) const = default;
};

class LoadStep : public ProcessStep {
 public:
  // `shrink`: what the chain shrinks the picture to anyway (nothing: decode at full size).
  explicit LoadStep(ShrinkTarget shrink = {}) : shrink_(shrink) {}
  bool Process(const PictureItem& item, ImageSlot& slot) override;

  // The decode this step makes of the picture (reads the file's header only).
  DecodeRequest RequestFor(const PictureItem& item) const;
  // Decodes the picture as asked into the slot: what Process does once the request is known.
  static bool Decode(const PictureItem& item, const DecodeRequest& request, ImageSlot& slot);

 private:
  ShrinkTarget shrink_;
};
