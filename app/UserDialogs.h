// Every message box and file dialog of the program goes through here, so that widget tests
// replace them (Install) and answer without a person.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;

  // Information icon, OK button.
  virtual void Inform(QWidget* parent, const QString& text) = 0;
  // Question icon, OK and Cancel; true on OK.
  virtual bool Ask(QWidget* parent, const QString& text) = 0;
  // Folder browser; empty on cancel.
  virtual QString ChooseFolder(QWidget* parent, const QString& title) = 0;
  // Save-file dialog; empty on cancel.
  virtual QString SaveFile(QWidget* parent, const QString& title, const QString& filter) = 0;
  // Multi-select open dialog; empty on cancel.
  virtual QStringList OpenFiles(QWidget* parent, const QString& title, const QString& filter) = 0;
  // Single-file open dialog; empty on cancel.
  virtual QString OpenFile(QWidget* parent, const QString& title, const QString& filter);
  // Asks, as a save dialog does, whether the existing file `path` may be replaced; true on
  // yes. `title` is the save dialog's.
  virtual bool ConfirmReplace(QWidget* parent, const QString& title, const QString& path);
  // Colour chooser; an invalid colour on cancel.
  virtual QColor ChooseColor(QWidget* parent, const QColor& initial);
  // One line of text; empty on cancel.
  virtual QString AskText(QWidget* parent, const QString& title, const QString& label, const QString& initial);
  // A list of items to tick, `checked` ticked at the start; the ticked ones in the list's
  // order, nothing on cancel.
  virtual std::optional<QStringList> ChooseItems(QWidget* parent, const QString& title, const QString& label,
                                                 const QStringList& items, const QStringList& checked);

  // The current one (the real dialogs unless a test installed its own).
  static UserDialogs& Current();
  // Null restores the real dialogs. Not owned.
  static void Install(UserDialogs* dialogs);
};
