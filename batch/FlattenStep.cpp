/*
 * Flattens the slot's picture onto opaque white, failing the slot with the engine's error
 * otherwise.
 */
#include "FlattenStep.h"

bool FlattenStep::Process(const PictureItem&, ImageSlot& slot) {
  if (!slot.image) return false;
  if (!slot.image.FlattenOnto(ZvRGBQuad{255, 255, 255, 0})) {
    slot.Fail(FailureKind::Other, slot.image.LastError());
    return false;
  }
  return true;
}
