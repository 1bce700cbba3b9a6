// Writes the picture as JPEG under a free name in the export folder (also when the name ends
// in ".pkv"), then releases it. The name appears only with the whole file (AtomicPublish); a
// picture that cannot be written is reported with the system's reason.
#pragma once

#include "ProcessStep.h"

class SaveStep : public ProcessStep {
 public:
  // `pkvToJpg`: a ".pkv" source gets a ".jpg" name too.
  // `keepTree`: a picture found below an added folder goes into the same sub-folder of the
  // export folder (lower-cased, made as needed).
  SaveStep(QString folder, bool pkvToJpg, bool keepTree = false)
      : folder_(std::move(folder)), pkvToJpg_(pkvToJpg), keepTree_(keepTree) {}
  bool Process(const PictureItem& item, ImageSlot& slot) override;

 private:
  QString folder_;
  bool pkvToJpg_;
  bool keepTree_;
};
