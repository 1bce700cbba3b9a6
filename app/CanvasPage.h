// The settings dialog's canvas page (148): the marketplace canvas (size, fill, colour, trim,
// enlarging) and the file-size cap.
#pragma once

#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPushButton;

class CanvasPage : public QWidget {
  Q_OBJECT
 public:
  explicit CanvasPage(QWidget* parent = nullptr);

  // The page into the settings (typed numbers through the validated setters, silently) and back.
  void CanvasPageToSettings();
  void CanvasPageFromSettings();

 signals:
  // The user changed something the preview shows.
  void changed();

 private:
  void numberEdited(QLineEdit* edit, int32_t held, void (*set)(int32_t));
  void chooseColour();
  void showColour();

  QCheckBox* useCanvas_ = nullptr;
  QLineEdit* width_ = nullptr;
  QLineEdit* height_ = nullptr;
  QLineEdit* fill_ = nullptr;
  QPushButton* colourButton_ = nullptr;
  QCheckBox* trim_ = nullptr;
  QCheckBox* enlarge_ = nullptr;
  QLineEdit* maxKB_ = nullptr;
  int32_t colour_ = 0xFFFFFF;  // 0x00BBGGRR
  bool inEdit_ = false;        // a message box takes the focus and would finish the edit again
};
