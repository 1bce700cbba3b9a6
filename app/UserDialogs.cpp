/*
 * Keeps one process-wide UserDialogs that the rest of the program asks for prompts. RealDialogs
 * implements the pure members with QMessageBox and QFileDialog titled "Gallivo". Current returns
 * an installed replacement or else the static gReal. The non-pure members are defined here on the
 * base class, so a replacement that does not override them still opens real dialogs.
 */
#include "UserDialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

class RealDialogs final : public UserDialogs {
 public:
  void Inform(QWidget* parent, const QString& text) override {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Gallivo"), text, QMessageBox::Ok, parent);
    box.exec();
  }
  // Only the Ok button gives true; Cancel or Escape gives false.
  bool Ask(QWidget* parent, const QString& text) override {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Gallivo"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    return box.exec() == QMessageBox::Ok;
  }
  QString ChooseFolder(QWidget* parent, const QString& title) override {
    return QFileDialog::getExistingDirectory(parent, title);
  }
  QString SaveFile(QWidget* parent, const QString& title, const QString& filter) override {
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
  }
  QStringList OpenFiles(QWidget* parent, const QString& title, const QString& filter) override {
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
  }
};

// A namespace-scope object, so Current works before any Install, as at startup in main.
RealDialogs gReal;
UserDialogs* gCurrent = nullptr;

}  // namespace

UserDialogs& UserDialogs::Current() { return gCurrent ? *gCurrent : gReal; }

// Only the pointer is kept: the installed object must outlive its installation.
void UserDialogs::Install(UserDialogs* dialogs) { gCurrent = dialogs; }

QString UserDialogs::OpenFile(QWidget* parent, const QString& title, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

bool UserDialogs::ConfirmReplace(QWidget* parent, const QString& title, const QString& path) {
  // The save dialog's own question, in its style: a warning, yes or no, no by default.
  QMessageBox box(QMessageBox::Warning, title,
                  QCoreApplication::translate("UserDialogs", "“%1”已存在。\n要替换它吗？")
                      .arg(QFileInfo(path).fileName()),
                  QMessageBox::Yes | QMessageBox::No, parent);
  // The object name lets code find this box among open widgets, for example to answer it without a
  // person.
  box.setObjectName(QStringLiteral("replaceQuestion"));
  // No is the default, so pressing Enter never replaces the file.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QColor UserDialogs::ChooseColor(QWidget* parent, const QColor& initial) {
  return QColorDialog::getColor(initial, parent);
}

QString UserDialogs::AskText(QWidget* parent, const QString& title, const QString& label, const QString& initial) {
  bool ok = false;
  const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
  // A cancel gives an empty string even when the field held text.
  return ok ? text : QString();
}

// Builds the dialog by hand: a wrapped caption, a checkable list taking the spare height, then Ok
// and Cancel.
std::optional<QStringList> UserDialogs::ChooseItems(QWidget* parent, const QString& title, const QString& label,
                                                    const QStringList& items, const QStringList& checked) {
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* list = new QListWidget(&dialog);
  for (const QString& text : items) {
    auto* item = new QListWidgetItem(text, list);
    // Without ItemIsSelectable, clicking toggles the ticks but selects no rows.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Matched by exact text, so duplicate items start ticked or unticked alike.
    item->setCheckState(checked.contains(text) ? Qt::Checked : Qt::Unchecked);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  auto* caption = new QLabel(label, &dialog);
  caption->setWordWrap(true);
  layout->addWidget(caption);
  layout->addWidget(list, 1);
  layout->addWidget(buttons);
  // A cancel is nullopt, distinct from an accepted dialog with nothing ticked.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Read in list order: with items {a, b, c} and checked {c, a} left unchanged, the result is {a,
  // c}.
  QStringList ticked;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) ticked << list->item(i)->text();
  return ticked;
}
