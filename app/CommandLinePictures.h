// Pictures and folders named on the command line ("Open With Gallivo", `Gallivo a.jpg shop/`):
// they join the list as a drop of the same files would.
#pragma once

#include <QString>
#include <QStringList>

class PictureListPane;
class QWidget;

// The paths among the program's arguments (without the program name; Qt has taken its own
// options out already): absolute, file:// addresses made local paths. Other arguments
// starting with "-" are skipped; after "--" every argument is a path.
QStringList PicturePathsFromArguments(const QStringList& arguments, const QString& workingFolder);

// Adds the paths to the list once `window` is shown and the event loop runs (a folder scan's
// results then arrive in a visible list). Nothing happens for an empty list of paths.
void AddPicturesWhenShown(QWidget* window, PictureListPane& list, const QStringList& paths);
