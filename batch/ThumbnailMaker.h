// Makes the list's 115-pixel thumbnail of one file through the engine. Runs on the thumbnail
// worker; touches no widget.
#pragma once

#include <QImage>
#include <QString>

constexpr int kThumbnailSize = 115;
// A tile on a high-density screen is made at its device pixels; beyond 4x the box is capped
// (a bogus scale factor must not ask for huge thumbnails).
constexpr int kMaxThumbnailBox = 4 * kThumbnailSize;

// The thumbnail box for a screen's device pixel ratio: 115 at 1, 230 at 2, capped.
int ThumbnailBoxFor(qreal devicePixelRatio);

// The thumbnail size for a picture of width x height: fitted into box x box, aspect kept,
// never enlarged (integer arithmetic, truncating).
QSize FitThumbnail(int width, int height, int box = kThumbnailSize);

// The thumbnail of the file at filePath (the path as on disk) fitted into box x box (device
// pixels), or a null image when the file cannot be read or decoded, or the engine is not bound.
// A camera's embedded thumbnail serves when it is at least as large as that fit.
QImage MakeThumbnail(const QString& filePath, int box = kThumbnailSize);
