// Editing a picture of the list: the maker's picture editor when it is installed, otherwise
// the desktop's default application for the picture's type.
#pragma once

#include <QString>

class QWidget;

// Starts "zelvo" from the editor folder (EditorFolder()) with the picture path as its one
// argument, detached. False when the folder is unset or missing, or the editor cannot be
// started there.
bool LaunchEditor(const QString& picturePath);

// The edit command on a listed picture: the editor first; without it the file goes to the
// desktop (OpenUrlWithDesktop, a file:// address). A file gone from the disk, or a desktop
// that opens nothing, is told in a message on `parent`. True when something was started.
bool EditPictureFile(QWidget* parent, const QString& picturePath);
