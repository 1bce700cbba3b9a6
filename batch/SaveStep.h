// Writes the picture as JPEG under a free name in the export folder (also when the name ends
// in ".pkv"), then releases it. The name appears only with the whole file (AtomicPublish); a
// picture that cannot be written is reported with the system's reason.
#pragma once

#include "ProcessStep.h"

class SaveStep : public ProcessStep {
 public:
  // `pkvToJpg`: a ".pkv" source gets a ".jpg" name too.
  SaveStep(QString folder, bool pkvToJpg) : folder_(std::move(folder)), pkvToJpg_(pkvToJpg) {}
  bool Process(const PictureItem& item, ImageSlot& slot) override;

 private:
  QString folder_;
  bool pkvToJpg_;
};
