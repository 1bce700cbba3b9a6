// The save dialog of the showcase GIF: the name chosen there gets ".gif" unless it ends so.
// The dialog asks about replacing the name as typed; when ".gif" was added and a file of
// that name exists, the user is asked here too, and a no returns to the dialog.
#pragma once

#include <QString>

class QWidget;
class UserDialogs;

// The GIF file to write; empty when the user cancelled.
QString ChooseGifFile(QWidget* parent, UserDialogs& dialogs);
