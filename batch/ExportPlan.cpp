/*
 * Builds run plans from settings, each holding a copy of the settings and the frame path looked up
 * once. MakeExportPlan also renumbers the pictures. MakeMultiOutputPlan adds the outputs under one
 * absolute folder. OutputPlan gives each output a plan for its own chain.
 */
#include "ExportPlan.h"

#include <QDir>

#include "FrameCatalogue.h"

ExportPlan MakeExportPlan(const SettingsData& settings, std::vector<PictureItem> pictures) {
  ExportPlan plan;
  plan.settings = settings;
  plan.framePath = FrameCatalogue::Instance().FrameFilePath(settings.nFrameFileIndex);
  plan.pictures = std::move(pictures);
  // Each `index` equals the list position; ExportJob drops a failed picture's showcase frame by
  // this index.
  for (size_t i = 0; i < plan.pictures.size(); ++i) plan.pictures[i].index = int(i);
  return plan;
}

ExportPlan ExportPlan::OutputPlan(size_t i) const {
  ExportPlan plan;
  plan.settings = outputs[i].settings;
  plan.framePath = outputs[i].framePath;
  // Only the settings, frame path and exactDecode are carried over, so every output decodes as the
  // run asks.
  plan.exactDecode = exactDecode;
  return plan;
}

ExportOutput MakeExportOutput(const QString& name, const SettingsData& settings) {
  return {name, settings, FrameCatalogue::Instance().FrameFilePath(settings.nFrameFileIndex)};
}

ExportPlan MakeMultiOutputPlan(const SettingsData& settings, const QString& folder, std::vector<ExportOutput> outputs,
                               std::vector<PictureItem> pictures) {
  ExportPlan plan = MakeExportPlan(settings, std::move(pictures));
  // A relative folder such as "out" becomes absolute and ends in '/'.
  plan.settings.strExportDir = QDir(folder).absolutePath() + QLatin1Char('/');
  // Each output's settings say what it writes; the run itself is never a showcase, whatever
  // the stored settings last made.
  plan.settings.bPhotoGIF = 0;
  plan.outputs = std::move(outputs);
  return plan;
}
