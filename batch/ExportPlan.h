// Everything one run needs, taken on the user interface thread when an export or a preview
// starts: a copy of the settings (which say where the results go), the frame file the
// catalogue names and the pictures. Workers read only their plan, never the process-wide settings, so two
// runs with different plans can go at the same time.
#pragma once

#include <QString>
#include <vector>

#include "PictureItem.h"
#include "SetMgr.h"

struct ExportPlan {
  SettingsData settings;
  // The frame file of settings.nFrameFileIndex; empty when the catalogue has no such entry.
  QString framePath;
  std::vector<PictureItem> pictures;  // list positions renumbered 0, 1, 2, ...
  bool exactDecode = false;           // never shrink-on-load (gallivo-batch --exact)

  bool Showcase() const { return settings.bPhotoGIF == 1; }
  // Where one file per picture goes, and the showcase GIF.
  const QString& ExportFolder() const { return settings.strExportDir; }
  const QString& GifPath() const { return settings.strGIFPath; }
};

// The plan of these settings over these pictures, the frame file looked up in the frames
// catalogue now (so workers never read it).
ExportPlan MakeExportPlan(const SettingsData& settings, std::vector<PictureItem> pictures);
