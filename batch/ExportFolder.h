// The export folder of a run: made when it is missing, as `mkdir -p` would.
#pragma once

#include <QString>

// Makes `folder` and its missing parents. True when it is a folder now; otherwise false with
// the system's reason in *why ("Permission denied", "Not a directory", ...).
bool MakeExportFolder(const QString& folder, QString* why = nullptr);
