/*
 * Builds the settings page for the canvas and the file-size cap, and keeps it in step with the
 * CSetMgr singleton. Each widget gets its object name from an id through control(). A number is
 * stored as soon as its edit finishes, through ValidatedEdit with the currently held setting.
 * Checkboxes and the colour are stored only when CanvasPageToSettings runs. CanvasPageFromSettings
 * refills every control with signals blocked. User actions emit changed so a preview can follow.
 * The colour is held as an int in 0x00BBGGRR order and is converted with ColourOfBgr and
 * BgrOfColour.
 */
#include "CanvasPage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ColourSwatch.h"
#include "SetMgr.h"
#include "SettingsException.h"
#include "SettingsIds.h"
#include "UserDialogs.h"
#include "ValidatedEdit.h"

namespace {

// The extra constructor arguments come before the parent, so a call such as QCheckBox(text,
// parent) works. Naming the widget by idName(id) lets it be found by its id.
template <class W, class... Args>
W* control(int id, QWidget* parent, Args&&... args) {
  auto* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(idName(id));
  return w;
}

QLineEdit* numberEdit(int id, QWidget* parent) {
  auto* edit = control<QLineEdit>(id, parent);
  edit->setMaximumWidth(70);
  return edit;
}


// These are free functions because the edits table and numberEdited store plain void(*)(int32_t)
// pointers, and a setter of the singleton cannot be stored that way.
void setCanvasWidth(int32_t v) { CSetMgr::Instance().set_nCanvasWidth(v); }
void setCanvasHeight(int32_t v) { CSetMgr::Instance().set_nCanvasHeight(v); }
void setCanvasFill(int32_t v) { CSetMgr::Instance().set_nCanvasFill(v); }
void setMaxFileKB(int32_t v) { CSetMgr::Instance().set_nMaxFileKB(v); }

}  // namespace

CanvasPage::CanvasPage(QWidget* parent) : QWidget(parent) {
  using namespace canvasPageId;
  setObjectName(idName(kPage));
  auto* canvasGroup = new QGroupBox(QCoreApplication::translate("CanvasPage", "电商主图画布"), this);
  useCanvas_ = control<QCheckBox>(kUseCanvas, canvasGroup,
                                  QCoreApplication::translate("CanvasPage", "把宝贝居中放在纯色画布上"));
  width_ = numberEdit(kWidth, canvasGroup);
  height_ = numberEdit(kHeight, canvasGroup);
  fill_ = numberEdit(kFill, canvasGroup);
  colourButton_ = control<QPushButton>(kColour, canvasGroup);
  colourButton_->setFixedWidth(48);
  colourButton_->setAutoDefault(false);
  trim_ = control<QCheckBox>(kTrim, canvasGroup,
                             QCoreApplication::translate("CanvasPage", "先裁掉宝贝四周的空白边"));
  enlarge_ = control<QCheckBox>(kEnlarge, canvasGroup,
                                QCoreApplication::translate("CanvasPage", "较小的图片放大到填满"));
  auto* grid = new QGridLayout(canvasGroup);
  grid->addWidget(useCanvas_, 0, 0, 1, 4);
  grid->addWidget(new QLabel(QCoreApplication::translate("CanvasPage", "画布大小："), canvasGroup), 1, 0);
  grid->addWidget(width_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("×"), canvasGroup), 1, 2);
  grid->addWidget(height_, 1, 3);
  grid->addWidget(new QLabel(QCoreApplication::translate("CanvasPage", "像素"), canvasGroup), 1, 4);
  grid->addWidget(new QLabel(QCoreApplication::translate("CanvasPage", "宝贝占画布："), canvasGroup), 2, 0);
  grid->addWidget(fill_, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("%"), canvasGroup), 2, 2);
  grid->addWidget(new QLabel(QCoreApplication::translate("CanvasPage", "画布颜色："), canvasGroup), 3, 0);
  grid->addWidget(colourButton_, 3, 1);
  grid->addWidget(trim_, 4, 0, 1, 5);
  grid->addWidget(enlarge_, 5, 0, 1, 5);
  grid->setColumnStretch(5, 1);

  auto* capGroup = new QGroupBox(QCoreApplication::translate("CanvasPage", "文件大小"), this);
  maxKB_ = numberEdit(kMaxKB, capGroup);
  auto* capGrid = new QGridLayout(capGroup);
  capGrid->addWidget(new QLabel(QCoreApplication::translate("CanvasPage", "每张图片不超过"), capGroup), 0, 0);
  capGrid->addWidget(maxKB_, 0, 1);
  capGrid->addWidget(new QLabel(QCoreApplication::translate("CanvasPage", "KB（0：不限）"), capGroup), 0, 2);
  capGrid->addWidget(
      new QLabel(QCoreApplication::translate("CanvasPage", "超过时自动降低质量，必要时缩小图片。"), capGroup),
      1, 0, 1, 4);
  capGrid->setColumnStretch(3, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(canvasGroup);
  layout->addWidget(capGroup);
  layout->addStretch(1);

  // Only clicked is connected, which fires for the user and not for setChecked. That keeps the
  // loading in CanvasPageFromSettings from emitting changed.
  auto toggled = [this] { emit changed(); };
  connect(useCanvas_, &QCheckBox::clicked, this, toggled);
  connect(trim_, &QCheckBox::clicked, this, toggled);
  connect(enlarge_, &QCheckBox::clicked, this, toggled);
  connect(colourButton_, &QPushButton::clicked, this, &CanvasPage::chooseColour);
  // Each row pairs an edit with the getter of its held value and with its setter.
  const struct {
    QLineEdit* edit;
    int32_t (CSetMgr::*get)() const;
    void (*set)(int32_t);
  } edits[] = {{width_, &CSetMgr::nCanvasWidth, setCanvasWidth},
               {height_, &CSetMgr::nCanvasHeight, setCanvasHeight},
               {fill_, &CSetMgr::nCanvasFill, setCanvasFill},
               {maxKB_, &CSetMgr::nMaxFileKB, setMaxFileKB}};
  // The row is captured by value because the table is local to the constructor. The getter runs
  // when the signal fires, so the held value passed on is the current setting, not the one at
  // construction time.
  for (const auto& e : edits)
    connect(e.edit, &QLineEdit::editingFinished, this,
            [this, e] { numberEdited(e.edit, (CSetMgr::Instance().*e.get)(), e.set); });
}

// inEdit_ guards against re-entry. ValidatedEdit may show a message box, which takes the focus and
// finishes the edit a second time. That nested call returns at once and emits nothing.
void CanvasPage::numberEdited(QLineEdit* edit, int32_t held, void (*set)(int32_t)) {
  if (inEdit_) return;
  inEdit_ = true;
  // Its result decides below whether the canvas is switched on. The file-size edit never switches
  // it.
  const bool taken = ValidatedEdit(edit, held, set);
  inEdit_ = false;
  // A number typed into the canvas means the canvas is wanted.
  if (taken && edit != maxKB_) useCanvas_->setChecked(true);
  // changed is emitted whether or not the number was taken.
  emit changed();
}

void CanvasPage::chooseColour() {
  const QColor chosen = UserDialogs::Current().ChooseColor(this, ColourOfBgr(colour_));
  // An invalid colour means the dialog was cancelled. colour_ then stays unchanged and no signal
  // is sent.
  if (!chosen.isValid()) return;
  // The colour reaches the settings only in CanvasPageToSettings. Here it is held and shown on the
  // button.
  colour_ = BgrOfColour(chosen);
  showColour();
  emit changed();
}

void CanvasPage::showColour() {
  ShowColourSwatch(colourButton_, colour_);
}

void CanvasPage::CanvasPageToSettings() {
  CSetMgr& s = CSetMgr::Instance();
  // Checkboxes are stored as 1 or 0.
  s.set_bPhotoCanvas(useCanvas_->isChecked() ? 1 : 0);
  s.set_bCanvasTrim(trim_->isChecked() ? 1 : 0);
  s.set_bCanvasEnlarge(enlarge_->isChecked() ? 1 : 0);
  s.set_nCanvasColor(colour_);
  // Silent: a value out of range keeps the held one (the edit's own check spoke already).
  const std::pair<QLineEdit*, void (*)(int32_t)> numbers[] = {
      {width_, setCanvasWidth}, {height_, setCanvasHeight}, {fill_, setCanvasFill}, {maxKB_, setMaxFileKB}};
  for (const auto& [edit, set] : numbers) {
    // Both TypedNumber and the setter may throw SettingsException. Catching it inside the loop
    // means one bad field does not stop the fields after it from being stored.
    try {
      set(TypedNumber(edit->text()));
    } catch (const SettingsException&) {
    }
  }
}

void CanvasPage::CanvasPageFromSettings() {
  const CSetMgr& s = CSetMgr::Instance();
  // The blockers cover only the three checkboxes. The edits need none, because setText does not
  // emit editingFinished.
  const QSignalBlocker b1(useCanvas_), b2(trim_), b3(enlarge_);
  // Only a stored 1 checks a box. Any other value shows it unchecked.
  useCanvas_->setChecked(s.bPhotoCanvas() == 1);
  trim_->setChecked(s.bCanvasTrim() == 1);
  enlarge_->setChecked(s.bCanvasEnlarge() == 1);
  width_->setText(QString::number(s.nCanvasWidth()));
  height_->setText(QString::number(s.nCanvasHeight()));
  fill_->setText(QString::number(s.nCanvasFill()));
  maxKB_->setText(QString::number(s.nMaxFileKB()));
  // The stored colour is taken as it is and only shown on the button. It is not checked here.
  colour_ = s.nCanvasColor();
  showColour();
}
