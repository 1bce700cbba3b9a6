// Names of the output files. All outputs go flat into the export folder, named after their
// source; a name already taken gets "[n]" before the extension. The saving step publishes a
// finished file under the first free name (AtomicPublish).
#pragma once

#include <QString>

// The source's file name without folder and last extension, at most 1023 characters.
QString OutputBaseName(const QString& sourcePath);
// ".jpg", or ".pkv" for a source ending exactly in ".pkv" while the conversion is off.
QString OutputExtension(const QString& sourcePath, bool pkvToJpg);
