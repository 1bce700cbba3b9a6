/*
 * Turns a list of preset names into export outputs and checks them before a run. MakePresetOutputs
 * applies each name to a snapshot of the settings, runs `adjust`, fixes the export folder and
 * records an ExportOutput. It stops at the first failure with no outputs kept. PrepareOutputs then
 * asks the generate rules about every output before it makes any folder, so a refusal leaves the
 * disk untouched.
 */
#include "PresetOutputs.h"

#include <QDir>

#include "ExportFolder.h"
#include "GenerateRules.h"
#include "Presets.h"
#include "SetMgr.h"

PresetOutputs MakePresetOutputs(CSetMgr& settings, const QStringList& names, const QString& folder,
                                const std::function<QString(CSetMgr&)>& adjust) {
  PresetOutputs result;
  const QString base = QDir(folder).absolutePath();
  for (const QString& name : names) {
    // Each snapshot is popped on both the failure and the success path, so the caller's settings
    // end as they began.
    settings.PushSnapshot();
    QString shownName;
    if (!name.isEmpty()) {
      const std::optional<Preset> preset = presets::Find(name);
      // Overwritten for each name; when the loop stops, it describes the name that failed.
      result.missing = !preset;
      if (preset && presets::Apply(settings, *preset, &result.why)) shownName = preset->name;
      if (!preset || !result.why.isEmpty()) result.failedPreset = name;
    }
    // `adjust` runs only once the preset applied cleanly, and its return becomes the refusal.
    if (result.Ok() && adjust) result.why = adjust(settings);
    if (!result.Ok()) {
      settings.PopSnapshot(true);
      // A failure returns no outputs at all, not the ones built so far.
      result.outputs.clear();
      return result;
    }
    // Several outputs: each in a folder named after its preset.
    QString dir = base;
    if (names.size() > 1) dir += QLatin1Char('/') + shownName;
    // The trailing slash lets later steps append file names directly.
    settings.set_strExportDir(dir + QLatin1Char('/'));
    result.outputs.push_back(MakeExportOutput(shownName, settings.Data()));
    settings.PopSnapshot(true);
  }
  return result;
}

OutputsReady PrepareOutputs(int pictures, const std::vector<ExportOutput>& outputs) {
  OutputsReady ready;
  for (const ExportOutput& output : outputs) {
    // The refusal is overwritten for each output; the first non-empty one returns with its
    // output's name.
    ready.refusal = GenerateRefusal(pictures, output.settings);
    if (!ready.refusal.isEmpty()) {
      ready.name = output.name;
      return ready;
    }
  }
  for (const ExportOutput& output : outputs) {
    // Made as `mkdir -p` would, else every picture would fail for the same reason.
    if (!MakeExportFolder(QDir(output.settings.strExportDir).absolutePath(), &ready.why)) {
      ready.name = output.name;
      ready.folder = output.settings.strExportDir;
      return ready;
    }
  }
  return ready;
}
