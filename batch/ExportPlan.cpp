#include "ExportPlan.h"

#include "FrameCatalogue.h"

ExportPlan MakeExportPlan(const SettingsData& settings, std::vector<PictureItem> pictures) {
  ExportPlan plan;
  plan.settings = settings;
  plan.framePath = FrameCatalogue::Instance().FrameFilePath(settings.nFrameFileIndex);
  plan.pictures = std::move(pictures);
  for (size_t i = 0; i < plan.pictures.size(); ++i) plan.pictures[i].index = int(i);
  return plan;
}
