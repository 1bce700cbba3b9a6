// Names of the output files. All outputs go flat into the export folder, named after their
// source; a name already taken gets "[n]" before the extension. The saving step publishes a
// finished file under the first free name (AtomicPublish); MakeOutputName instead reserves a
// name by creating an empty file exclusively, for a caller that then writes it in place.
#pragma once

#include <QString>

// The source's file name without folder and last extension, at most 1023 characters.
QString OutputBaseName(const QString& sourcePath);
// ".jpg", or ".pkv" for a source ending exactly in ".pkv" while the conversion is off.
QString OutputExtension(const QString& sourcePath, bool pkvToJpg);

// Reserves export folder + base name + extension, or the first free "[n]" name after it.
// Returns the reserved path, or an empty string with the reason in *error.
QString MakeOutputName(const QString& folder, bool pkvToJpg, const QString& sourcePath,
                       QString* error = nullptr);
// Reserves the first free folder + base + "[n]" + extension for n = 1, 2, 3, ...
QString MakeUniqueName(const QString& folder, const QString& base, const QString& extension,
                       QString* error = nullptr);

// Creates `path` only when nothing exists there. Returns 0 when reserved, else the errno
// (EEXIST: taken).
int ReserveFile(const QString& path);
