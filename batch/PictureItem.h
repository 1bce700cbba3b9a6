// One picture of a run, as the chain sees it. Handed out by value, so a worker never holds a
// pointer into a list that the user interface may change meanwhile.
#pragma once

#include <QString>

struct PictureItem {
  QString path;      // lower-cased: output names and extension tests
  QString filePath;  // the path as found on disk: the file is opened by this one
  int index = 0;     // position in the list when handed out
  int rotation = 0;  // quarter turns clockwise the user applied, 0..3
  QString subFolder; // the folder below the added folder it was found in ("" at the top)

  // The file to open: filePath, or path when no separate on-disk path is known.
  const QString& OpenPath() const { return filePath.isEmpty() ? path : filePath; }
};

// An item for a file as the picture list makes it: the lower-cased path for naming, the path
// as given for opening.
inline PictureItem PictureItemFor(const QString& filePath, int rotation = 0) {
  return PictureItem{filePath.toLower(), filePath, 0, rotation, {}};
}
