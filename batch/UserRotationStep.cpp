#include "UserRotationStep.h"

bool UserRotationStep::Process(const PictureItem& item, ImageSlot& slot) {
  Picture& image = slot.image;
  if (!image) return false;
  // A turn the engine cannot make leaves the picture as it is.
  switch (item.rotation) {
    case 1: image.RotateRight(); break;
    case 2: image.Rotate180(); break;
    case 3: image.RotateLeft(); break;
    default: break;
  }
  if (item.rotation == 1 || item.rotation == 3) slot.fullSize.transpose();
  return true;
}
