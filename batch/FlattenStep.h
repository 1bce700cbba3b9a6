// Lays a transparent picture on white right before it becomes a JPEG or a showcase frame:
// neither keeps transparency, and black (what the hidden pixels often hold) is no background
// for a product cut-out. The effect steps before it still see the alpha.
#pragma once

#include "ProcessStep.h"

class FlattenStep : public ProcessStep {
 public:
  bool Process(const PictureItem& item, ImageSlot& slot) override;
};
