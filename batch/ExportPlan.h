// Everything one run needs, taken on the user interface thread when an export or a preview
// starts: a copy of the settings (which say where the results go), the frame file the
// catalogue names and the pictures. Workers read only their plan, never the process-wide settings, so two
// runs with different plans can go at the same time.
#pragma once

#include <QString>
#include <vector>

#include "PictureItem.h"
#include "SetMgr.h"

// One output of a run that writes several (one per preset) over the same pictures: its own
// settings, whose export folder is its sub-folder, and its frame file.
struct ExportOutput {
  QString name;  // the preset's name: its sub-folder and how reports call it
  SettingsData settings;
  QString framePath;
};

struct ExportPlan {
  SettingsData settings;
  // The frame file of settings.nFrameFileIndex; empty when the catalogue has no such entry.
  QString framePath;
  std::vector<PictureItem> pictures;  // list positions renumbered 0, 1, 2, ...
  bool exactDecode = false;           // never shrink-on-load (gallivo-batch --exact)
  // Two or more outputs: each picture is decoded once for every distinct decode they need
  // and goes through one chain per output; `settings` then names the folder above theirs.
  // Empty: the one output of `settings`.
  std::vector<ExportOutput> outputs;

  bool Showcase() const { return settings.bPhotoGIF == 1; }
  // Where one file per picture goes, and the showcase GIF.
  const QString& ExportFolder() const { return settings.strExportDir; }
  const QString& GifPath() const { return settings.strGIFPath; }
  bool SeveralOutputs() const { return outputs.size() > 1; }
  // Output i as a plan of its own (without the pictures).
  ExportPlan OutputPlan(size_t i) const;
};

// The plan of these settings over these pictures, the frame file looked up in the frames
// catalogue now (so workers never read it).
ExportPlan MakeExportPlan(const SettingsData& settings, std::vector<PictureItem> pictures);

// A plan writing each of `outputs` into its own folder over these pictures; `folder` (the
// one above theirs) is what the plan's own settings name.
ExportPlan MakeMultiOutputPlan(const SettingsData& settings, const QString& folder, std::vector<ExportOutput> outputs,
                               std::vector<PictureItem> pictures);
// An output of these settings, the frame file looked up now.
ExportOutput MakeExportOutput(const QString& name, const SettingsData& settings);
