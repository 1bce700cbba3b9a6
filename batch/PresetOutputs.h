// The outputs of a run with several presets: each preset applied in turn over the current
// settings (the settings themselves are left as they were), each writing into a folder of
// its own named after it. The window's generate command and gallivo-batch both build them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ExportPlan.h"

class CSetMgr;

struct PresetOutputs {
  std::vector<ExportOutput> outputs;
  // When a preset could not be used: its name as asked, whether no preset has that name, and
  // why it cannot be applied (or what `adjust` refused).
  QString failedPreset;
  bool missing = false;
  QString why;
  bool Ok() const { return failedPreset.isEmpty() && why.isEmpty(); }
};

// Applies each of `names` (an empty name: the settings as they are) to a snapshot of the
// settings, then `adjust` (gallivo-batch's --set; returns a refusal or an empty string), and
// takes the result as one output whose export folder is `folder/<preset name>/` (just
// `folder/` for a single output). Stops at the first preset that cannot be used.
PresetOutputs MakePresetOutputs(CSetMgr& settings, const QStringList& names, const QString& folder,
                                const std::function<QString(CSetMgr&)>& adjust = {});

// What stops a run of these outputs before it starts: the first output the generate rules
// refuse (its name and the refusal), or the first export folder that cannot be made (the
// folder and the system's reason). Every output is checked before any folder is made, so a
// refused preset leaves no empty folders behind.
struct OutputsReady {
  QString name;
  QString refusal;
  QString folder;
  QString why;
  bool Ok() const { return refusal.isEmpty() && why.isEmpty(); }
};
OutputsReady PrepareOutputs(int pictures, const std::vector<ExportOutput>& outputs);
