// The last step of a preview chain: fits the picture into 320 x 320 (never enlarging) and
// leaves it in the slot as a QImage, which carries what the picture's JPEG will weigh: the
// texts kPreviewBytes and kPreviewQuality.
#pragma once

#include <QSize>

#include "ProcessStep.h"

inline constexpr char kPreviewBytes[] = "gallivo.jpegBytes";
inline constexpr char kPreviewQuality[] = "gallivo.jpegQuality";

// The preview size of a w x h picture.
QSize PreviewSize(int32_t width, int32_t height);

class PreviewStep : public ProcessStep {
 public:
  bool Process(const PictureItem& item, ImageSlot& slot) override;
};
