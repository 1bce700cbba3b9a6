/*
 * Builds the right-hand settings panel and keeps its controls and the shared CSetMgr settings in
 * step in both directions. PanelToSettings copies the controls into the settings and
 * SettingsToPanel copies the settings back. Most handlers write one value, tick the matching
 * effect box, then refresh visibility or the size estimate. Presets sit on top: the list, whose
 * entry 0 means none, is refilled from presets::List, choosing one rewrites the settings and
 * reloads the panel, and each user change re-checks whether the chosen preset still matches. The
 * settings dialog is opened only after the panel has been flushed into the settings, and the panel
 * is re-read when it closes.
 */
#include "SettingsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "FrameCatalogue.h"
#include "FrameItemDelegate.h"
#include "GifSpeed.h"
#include "MarkTextPrompt.h"
#include "Presets.h"
#include "SetMgr.h"
#include "SettingsDialog.h"
#include "SettingsIds.h"
#include "SettingsLists.h"
#include "SizeEstimate.h"
#include "SizeEstimator.h"
#include "UpDownControl.h"
#include "UserDialogs.h"
#include "ValidatedEdit.h"

namespace {

// The up-down control's range is 0 to 10000, so resting in the middle lets it move either way;
// upDownMoved turns the distance from here into a speed change and puts it back.
constexpr int kUpDownRest = 5000;  // the up-down control always returns here
// Milliseconds added to the GIF speed per step of the up-down control away from its rest position.
constexpr int kUpDownStepMs = 100;

// Creates a widget of type W with the given constructor arguments followed by the parent, and
// names it after its identifier so it can be found by objectName.
template <class W, class... Args>
W* control(int id, QWidget* parent, Args&&... args) {
  auto* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(idName(id));
  return w;
}

QLabel* label(int id, const QString& text, QWidget* parent) {
  auto* l = control<QLabel>(id, parent, text);
  return l;
}

QComboBox* list(int id, const QStringList& items, QWidget* parent) {
  auto* combo = control<QComboBox>(id, parent);
  combo->addItems(items);
  return combo;
}

// Lays widgets side by side with no margins; the trailing stretch, on by default, keeps them
// packed at the left instead of spread across the row.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) layout->addWidget(w);
  if (stretch) layout->addStretch(1);
  return layout;
}

// The list's choice, or the held value when nothing is chosen (a stored index outside the
// list stays as it is until the user picks an entry).
int32_t chosen(const QComboBox* combo, int32_t held) {
  // QComboBox reports -1 when no entry is current, so for example a stored size type of 9 in a
  // 6-entry list is written back as 9 rather than as -1.
  return combo->currentIndex() >= 0 ? combo->currentIndex() : held;
}

}  // namespace

SettingsPanel::SettingsPanel(const PictureSupply* pictures, QWidget* parent)
    : QWidget(parent), pictures_(pictures) {
  setObjectName(idName(panelId::kPanel));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // The frame list below is filled from the catalogue, so it must be loaded before build runs; a
  // catalogue that is already loaded is not loaded twice.
  if (FrameCatalogue::Instance().Count() == 0) FrameCatalogue::Instance().LoadCatalogue();
  // The estimator computes a SizeEstimate from a width and a quality and reports the result
  // through its ready signal.
  estimator_ = new SizeEstimator([](int width, int quality) { return SizeEstimate(width, quality); }, this);
  connect(estimator_, &SizeEstimator::ready, this, [this](int bytes) {
    // Kept so EstimateBytes can report the last figure; it stays 0 until the first answer arrives.
    estimateBytes_ = bytes;
    estimate_->setText(settingsLists::EstimateText(bytes));
    emit estimateShown(bytes);
  });
  // build must come first: SettingsToPanel writes into the controls it creates.
  build();
  SettingsToPanel();
  // A custom size from the settings file shows its figure from the start.
  if (CSetMgr::Instance().nResizeSimpleType() == settingsLists::kCustomSize) refreshEstimate();
}

// Frees the frame previews held by the shared catalogue when the panel goes away.
SettingsPanel::~SettingsPanel() { FrameCatalogue::Instance().ReleasePreviews(); }

void SettingsPanel::build() {
  using namespace panelId;
  auto* layout = new QVBoxLayout(this);
  // The 28-pixel top margin leaves room for the heading that paintEvent draws at the top of the
  // panel.
  layout->setContentsMargins(10, 28, 10, 6);
  layout->setSpacing(4);

  presetList_ = control<QComboBox>(kPresetList, this);
  presetList_->setMinimumWidth(160);
  savePreset_ =
      MakeIdButton(this, kSavePreset, QCoreApplication::translate("SettingsPanel", "保存为预设..."));
  deletePreset_ = MakeIdButton(this, kDeletePreset, QCoreApplication::translate("SettingsPanel", "删除预设"));
  presetState_ = label(kPresetState, QString(), this);
  runPresetsButton_ = MakeIdButton(this, kRunPresets, QString());
  // The chooser on a row of its own: beside three buttons it was squeezed under them.
  layout->addLayout(row({label(kPresetLabel, QCoreApplication::translate("SettingsPanel", "预设："), this),
                         presetList_, presetState_}));
  layout->addLayout(row({savePreset_, deletePreset_, runPresetsButton_}));
  // Filled before the effect controls below exist; with entry 0 current, ChosenPreset returns null
  // and showPresetState does not yet read those controls.
  fillPresets(QString());

  resizeCheck_ = control<QCheckBox>(
      kResizeCheck, this,
      QCoreApplication::translate("SettingsPanel", "图片瘦身 - 批量修改图片尺寸，节省图片空间！"));
  sizePreset_ = list(kSizePreset, settingsLists::SizePresets(), this);
  widthLabel_ = label(kWidthLabel, QCoreApplication::translate("SettingsPanel", "图片宽"), this);
  widthEdit_ = control<QLineEdit>(kWidthEdit, this);
  widthEdit_->setMaximumWidth(60);
  widthUnitLabel_ = label(kWidthUnitLabel, QCoreApplication::translate("SettingsPanel", "像素，"), this);
  quality_ = list(kQuality, settingsLists::Qualities(), this);
  estimate_ = label(kEstimate, QString(), this);
  layout->addWidget(resizeCheck_);
  layout->addLayout(
      row({label(kSizePresetLabel, QCoreApplication::translate("SettingsPanel", "调整图片为："), this),
           sizePreset_}));
  layout->addLayout(row({widthLabel_, widthEdit_, widthUnitLabel_, quality_}));
  layout->addWidget(estimate_);

  framesCheck_ = control<QCheckBox>(
      kFramesCheck, this, QCoreApplication::translate("SettingsPanel", "为图片增加边框/圆角 - 美化宝贝图片"));
  cornersLabel_ = label(kCornersLabel, QCoreApplication::translate("SettingsPanel", "将图片"), this);
  corners_ = list(kCorners, settingsLists::Corners(), this);
  radiusLabel_ = label(kRadiusLabel, QCoreApplication::translate("SettingsPanel", "剪裁为"), this);
  radius_ = list(kRadius, settingsLists::Radii(), this);
  frameListLabel_ =
      label(kFrameListLabel, QCoreApplication::translate("SettingsPanel", "选择要添加的边框："), this);
  frameList_ = control<QComboBox>(kFrameList, this);
  const FrameCatalogue& catalogue = FrameCatalogue::Instance();
  // Frames are listed in catalogue order, so a list index is the same as a catalogue index and as
  // the stored frame file index.
  for (int i = 0; i < catalogue.Count(); ++i) frameList_->addItem(catalogue.Entry(i)->ShownName());
  frameList_->setItemDelegate(new FrameItemDelegate(frameList_));
  frameList_->setMaxVisibleItems(4);
  frameList_->setMinimumWidth(180);
  frameButton_ = MakeIdButton(this, kFrameButton,
                              QCoreApplication::translate("SettingsPanel", "修改边框及圆角设置 ..."));
  layout->addWidget(framesCheck_);
  layout->addLayout(row({cornersLabel_, corners_, radiusLabel_}));
  layout->addLayout(row({radius_}));
  layout->addLayout(row({frameListLabel_, frameList_}));
  layout->addLayout(row({frameButton_}));

  markCheck_ = control<QCheckBox>(
      kMarkCheck, this,
      QCoreApplication::translate("SettingsPanel", "为图片增加水印 - 防止图片被盗用，还可以宣传您的店铺！"));
  markTextLabel_ =
      label(kMarkTextLabel, QCoreApplication::translate("SettingsPanel", "添加水印文字："), this);
  markText_ = control<QLineEdit>(kMarkText, this);
  markText_->setPlaceholderText(markTextPrompt::Placeholder());
  markPathLabel_ =
      label(kMarkPathLabel, QCoreApplication::translate("SettingsPanel", "水印图片路径："), this);
  markPath_ = control<QLineEdit>(kMarkPath, this);
  markPath_->setReadOnly(true);
  markPosition_ = label(kMarkPosition, QString(), this);
  markButton_ = MakeIdButton(this, kMarkButton,
                             QCoreApplication::translate("SettingsPanel", "修改水印位置和水印外观 ..."));
  auto* textRow = row({markTextLabel_, markText_}, false);
  textRow->setStretch(1, 1);
  auto* pathRow = row({markPathLabel_, markPath_}, false);
  pathRow->setStretch(1, 1);
  layout->addWidget(markCheck_);
  layout->addLayout(textRow);
  layout->addLayout(pathRow);
  layout->addWidget(markPosition_);
  layout->addLayout(row({markButton_}));

  gifCheck_ =
      control<QCheckBox>(kGifCheck, this,
                         QCoreApplication::translate(
                             "SettingsPanel", "合并生成一张动态宝贝展示图片 - 自动切换，循环展示宝贝图片"));
  speedList_ = control<QComboBox>(kSpeedList, this);
  // One entry for each speed preset value from Fast to Slow inclusive, in that order.
  for (int p = gifSpeed::Fast; p <= gifSpeed::Slow; ++p) speedList_->addItem(gifSpeed::PresetText(p));
  speedEdit_ = control<QLineEdit>(kSpeedEdit, this);
  speedEdit_->setMaximumWidth(50);
  upDown_ = control<UpDownControl>(kSpeedUpDown, this);
  upDown_->SetRange(0, 10000);
  upDown_->SetPosition(kUpDownRest);
  layout->addWidget(gifCheck_);
  layout->addLayout(row(
      {new QLabel(QCoreApplication::translate("SettingsPanel", "宝贝图片切换速度："), this), speedList_}));
  layout->addLayout(
      row({new QLabel(QCoreApplication::translate("SettingsPanel", "每"), this), speedEdit_, upDown_,
           new QLabel(QCoreApplication::translate("SettingsPanel", "秒切换一张图片"), this)}));

  canvasCheck_ = control<QCheckBox>(
      kCanvasCheck, this,
      QCoreApplication::translate("SettingsPanel", "电商主图 - 宝贝居中放在纯白方形画布上"));
  canvasWidth_ = control<QLineEdit>(kCanvasWidth, this);
  canvasWidth_->setMaximumWidth(55);
  canvasHeight_ = control<QLineEdit>(kCanvasHeight, this);
  canvasHeight_->setMaximumWidth(55);
  canvasButton_ =
      MakeIdButton(this, kCanvasButton, QCoreApplication::translate("SettingsPanel", "修改画布设置 ..."));
  maxKB_ = control<QLineEdit>(kMaxKB, this);
  maxKB_->setMaximumWidth(60);
  layout->addWidget(canvasCheck_);
  layout->addLayout(
      row({label(kCanvasSizeLabel, QCoreApplication::translate("SettingsPanel", "画布大小："), this),
           canvasWidth_, new QLabel(QStringLiteral("×"), this), canvasHeight_,
           new QLabel(QCoreApplication::translate("SettingsPanel", "像素"), this), canvasButton_}));
  keepTree_ =
      control<QCheckBox>(kKeepTree, this, QCoreApplication::translate("SettingsPanel", "保持子文件夹结构"));
  keepTree_->setToolTip(QCoreApplication::translate(
      "SettingsPanel", "导出时，添加的文件夹中子文件夹里的图片写入导出文件夹中同名的子文件夹"));
  layout->addLayout(row(
      {label(kMaxKBLabel, QCoreApplication::translate("SettingsPanel", "每张图片不超过"), this), maxKB_,
       label(kMaxKBUnit, QCoreApplication::translate("SettingsPanel", "KB（0：不限）"), this), keepTree_}));
  layout->addStretch(1);

  // These handlers are connected before the preset-state hooks below; Qt calls slots in the order
  // they were connected, so each handler has written its value before showPresetState compares the
  // settings with the preset.
  connect(sizePreset_, &QComboBox::activated, this, &SettingsPanel::sizePresetChosen);
  connect(quality_, &QComboBox::activated, this, &SettingsPanel::qualityChosen);
  connect(widthEdit_, &QLineEdit::editingFinished, this, &SettingsPanel::widthEdited);
  connect(frameList_, &QComboBox::activated, this, &SettingsPanel::frameChosen);
  connect(speedList_, &QComboBox::activated, this, &SettingsPanel::speedPresetChosen);
  connect(upDown_, &UpDownControl::moved, this, &SettingsPanel::upDownMoved);
  connect(speedEdit_, &QLineEdit::editingFinished, this, &SettingsPanel::speedEdited);
  connect(canvasWidth_, &QLineEdit::editingFinished, this, [this] {
    // The held value is read when editing finishes, so a rejected entry falls back to whatever the
    // settings hold at that moment.
    numberEdited(canvasWidth_, CSetMgr::Instance().nCanvasWidth(), [](int32_t v) { CSetMgr::Instance().set_nCanvasWidth(v); });
  });
  connect(canvasHeight_, &QLineEdit::editingFinished, this, [this] {
    numberEdited(canvasHeight_, CSetMgr::Instance().nCanvasHeight(), [](int32_t v) { CSetMgr::Instance().set_nCanvasHeight(v); });
  });
  connect(maxKB_, &QLineEdit::editingFinished, this, [this] {
    numberEdited(maxKB_, CSetMgr::Instance().nMaxFileKB(), [](int32_t v) { CSetMgr::Instance().set_nMaxFileKB(v); });
  });
  // The page numbers match OpenSettingsDialog: 0 frames and corners, 1 watermark, 2 canvas.
  connect(canvasButton_, &QPushButton::clicked, this, [this] { OpenSettingsDialog(2); });
  connect(markText_, &QLineEdit::editingFinished, this, [this] {
    CSetMgr& s = CSetMgr::Instance();
    // markTextPrompt::ToStore is given the stored text as well as the typed one, so it can decide
    // what to keep.
    s.set_strMarkText(markTextPrompt::ToStore(markText_->text(), s.strMarkText()));
  });
  connect(frameButton_, &QPushButton::clicked, this, [this] { OpenSettingsDialog(0); });
  connect(presetList_, &QComboBox::activated, this, &SettingsPanel::presetChosen);
  connect(savePreset_, &QPushButton::clicked, this, &SettingsPanel::SavePreset);
  connect(deletePreset_, &QPushButton::clicked, this, &SettingsPanel::DeletePreset);
  connect(runPresetsButton_, &QPushButton::clicked, this, &SettingsPanel::ChooseRunPresets);
  // Whatever the user changes, the panel says whether the chosen preset still holds.
  for (QCheckBox* box : findChildren<QCheckBox*>())
    connect(box, &QCheckBox::toggled, this, [this] { QMetaObject::invokeMethod(this, [this] { showPresetState(); }, Qt::QueuedConnection); });
  // These loops find only the controls created above, so they must stay after every control is
  // built; a control added later gets no preset-state hook.
  for (QComboBox* combo : findChildren<QComboBox*>())
    if (combo != presetList_) connect(combo, &QComboBox::activated, this, [this] { showPresetState(); });
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    connect(edit, &QLineEdit::editingFinished, this, [this] { showPresetState(); });
  // Queued so it runs after the current call returns: SettingsToPanel does not block the check
  // boxes, and an immediate showPresetState there would copy a half-filled panel back into the
  // settings.
  connect(markButton_, &QPushButton::clicked, this, [this] { OpenSettingsDialog(1); });
}

// The base class fills the white background first, then the bold heading is painted over the top
// margin that build leaves free.
void SettingsPanel::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  QFont font = painter.font();
  font.setBold(true);
  font.setPointSize(12);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(10, 5, width() - 10, 24), Qt::AlignLeft | Qt::AlignTop,
                   QCoreApplication::translate("SettingsPanel", "为左侧列表中的图片设置如下效果："));
}

// Each check box becomes 1 or 0; list choices go through chosen so an unselected list keeps the
// stored value.
void SettingsPanel::PanelToSettings() {
  CSetMgr& s = CSetMgr::Instance();
  s.set_bPhotoResize(resizeCheck_->isChecked() ? 1 : 0);
  s.set_bPhotoFrames(framesCheck_->isChecked() ? 1 : 0);
  s.set_bPhotoMark(markCheck_->isChecked() ? 1 : 0);
  s.set_bPhotoGIF(gifCheck_->isChecked() ? 1 : 0);
  s.set_nResizeSimpleType(chosen(sizePreset_, s.nResizeSimpleType()));
  try {
    s.set_nResizeWidth(TypedNumber(widthEdit_->text()));
  } catch (const SettingsException&) {
    // Only raised when a caller turned reporting on; the held width stays.
  }
  // The corner, radius and frame lists are copied even when hidden, so their last choices are
  // kept.
  s.set_nFrameRoundPos(chosen(corners_, s.nFrameRoundPos()));
  s.set_nFrameRoundRize(chosen(radius_, s.nFrameRoundRize()));
  s.set_nFrameFileIndex(chosen(frameList_, s.nFrameFileIndex()));
  // The typed watermark text is passed together with the stored one, so markTextPrompt::ToStore
  // can decide what to write.
  s.set_strMarkText(markTextPrompt::ToStore(markText_->text(), s.strMarkText()));
  s.set_bPhotoCanvas(canvasCheck_->isChecked() ? 1 : 0);
  s.set_bKeepTree(keepTree_->isChecked() ? 1 : 0);
  // Silent: a value out of range keeps the held one.
  const std::pair<QLineEdit*, void (CSetMgr::*)(int32_t)> numbers[] = {
      {canvasWidth_, &CSetMgr::set_nCanvasWidth}, {canvasHeight_, &CSetMgr::set_nCanvasHeight}, {maxKB_, &CSetMgr::set_nMaxFileKB}};
  // Each field is tried on its own: a rejected canvas width does not stop the height or the size
  // cap from being written.
  for (const auto& [edit, set] : numbers) {
    try {
      (s.*set)(TypedNumber(edit->text()));
    } catch (const SettingsException&) {
    }
  }
  // The speed text is read last and then redisplayed, so the edit shows the speed the settings
  // ended up with.
  applySpeedEdit();
}

void SettingsPanel::SettingsToPanel() {
  const CSetMgr& s = CSetMgr::Instance();
  // The lists are blocked while they are set from the settings; the check boxes are not, so their
  // toggled hooks still run, queued until this call ends.
  const QSignalBlocker blockers[] = {QSignalBlocker(sizePreset_), QSignalBlocker(quality_),
                                     QSignalBlocker(corners_),    QSignalBlocker(radius_),
                                     QSignalBlocker(frameList_),  QSignalBlocker(speedList_)};
  resizeCheck_->setChecked(s.bPhotoResize() != 0);
  framesCheck_->setChecked(s.bPhotoFrames() != 0);
  markCheck_->setChecked(s.bPhotoMark() != 0);
  gifCheck_->setChecked(s.bPhotoGIF() != 0);
  // An index outside a list shows no entry (QComboBox takes -1 for that).
  auto select = [](QComboBox* combo, int index) {
    // For example, a stored index of 7 in a 5-entry list clears the list's selection instead of
    // pointing past its end.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  };
  select(sizePreset_, s.nResizeSimpleType());
  widthEdit_->setText(QString::number(s.nResizeWidth()));
  select(quality_, s.nResizeQuality());
  select(corners_, s.nFrameRoundPos());
  select(radius_, s.nFrameRoundRize());
  select(frameList_, s.nFrameFileIndex());
  markText_->setText(markTextPrompt::Shown(s.strMarkText()));
  markPath_->setText(s.strMarkPicPath());
  // The canvas and keep-tree boxes are ticked only when the stored value is exactly 1.
  canvasCheck_->setChecked(s.bPhotoCanvas() == 1);
  keepTree_->setChecked(s.bKeepTree() == 1);
  canvasWidth_->setText(QString::number(s.nCanvasWidth()));
  canvasHeight_->setText(QString::number(s.nCanvasHeight()));
  maxKB_->setText(QString::number(s.nMaxFileKB()));
  markPosition_->setText(settingsLists::PositionDescription(s.nMarkPosStyle(), s.nMarkPosSimple()));
  // The visibility calls come last because they depend on the values just shown.
  showSpeed();
  showCustomSize(s.nResizeSimpleType() == settingsLists::kCustomSize);
  showFrameType(s.nFrameType());
  showMarkStyle(s.nMarkStyle());
}

// The width, quality and estimate controls are shown only when the size list is on the custom
// entry.
void SettingsPanel::showCustomSize(bool custom) {
  for (QWidget* w : std::initializer_list<QWidget*>{quality_, widthLabel_, widthEdit_, estimate_, widthUnitLabel_})
    w->setVisible(custom);
}

void SettingsPanel::showFrameType(int frameType) {
  for (QWidget* w : std::initializer_list<QWidget*>{corners_, cornersLabel_, radiusLabel_, radius_})
    w->setVisible(frameType == 0);
  frameListLabel_->setVisible(frameType == 1);
  frameList_->setVisible(frameType == 1);
}

// Style 0 shows the text edit and style 1 the picture path; any other value hides both.
void SettingsPanel::showMarkStyle(int markStyle) {
  markTextLabel_->setVisible(markStyle == 0);
  markText_->setVisible(markStyle == 0);
  markPathLabel_->setVisible(markStyle == 1);
  markPath_->setVisible(markStyle == 1);
}

void SettingsPanel::showSpeed() {
  const int32_t speed = CSetMgr::Instance().nGIFSpeed();
  speedEdit_->setText(gifSpeed::SecondsText(speed));
  // Blocked so that showing the speed does not count as the user choosing a preset.
  const QSignalBlocker blocker(speedList_);
  speedList_->setCurrentIndex(gifSpeed::PresetOfSpeed(speed));
}

void SettingsPanel::refreshEstimate() {
  const CSetMgr& s = CSetMgr::Instance();
  // Reads width and quality from the settings, not from the edits, so callers write the settings
  // before asking for a new figure.
  estimator_->Request(s.nResizeWidth(), settingsLists::EstimateQuality(s.nResizeQuality()));
}

void SettingsPanel::sizePresetChosen(int index) {
  // The whole panel is copied first, so the new size type and any typed width are in the settings
  // before the estimate is requested.
  PanelToSettings();
  showCustomSize(index == settingsLists::kCustomSize);
  // Choosing a size means resizing is wanted, so the resize box is ticked.
  resizeCheck_->setChecked(true);
  if (index == settingsLists::kCustomSize) refreshEstimate();
}

void SettingsPanel::qualityChosen(int index) {
  // The quality is written straight to the settings, and the estimate is redone for the new
  // quality.
  CSetMgr::Instance().set_nResizeQuality(index);
  refreshEstimate();
}

void SettingsPanel::widthEdited() {
  // A message box takes the focus away from the edit, which would finish the edit again.
  if (inWidthEdit_) return;
  inWidthEdit_ = true;
  CSetMgr& s = CSetMgr::Instance();
  // ValidatedEdit is given the held width and a setter that writes into the settings.
  ValidatedEdit(widthEdit_, s.nResizeWidth(), [&s](int32_t v) { s.set_nResizeWidth(v); });
  inWidthEdit_ = false;
  // The estimate is requested whether or not the typed width was taken, and uses the width now in
  // the settings.
  refreshEstimate();
}

void SettingsPanel::numberEdited(QLineEdit* edit, int32_t held, const std::function<void(int32_t)>& set) {
  // A message box takes the focus away from the edit, which would finish the edit again.
  if (inWidthEdit_) return;
  inWidthEdit_ = true;
  // Returns whether the typed number was accepted and written through set.
  const bool taken = ValidatedEdit(edit, held, set);
  inWidthEdit_ = false;
  // A canvas size typed in means the canvas is wanted.
  if (taken && edit != maxKB_) canvasCheck_->setChecked(true);
}

void SettingsPanel::fillPresets(const QString& select) {
  // Replaces presets_ entirely, so any Preset pointer taken earlier from ChosenPreset no longer
  // refers to it.
  presets_ = presets::List();
  // The list is rebuilt with its signals blocked, so clearing and refilling it does not count as
  // the user choosing a preset.
  const QSignalBlocker blocker(presetList_);
  presetList_->clear();
  presetList_->addItem(QCoreApplication::translate("SettingsPanel", "（不使用预设）"));
  // Entry 0 is the "no preset" line, so preset i sits at list index i + 1; ChosenPreset relies on
  // this offset.
  for (const Preset& p : presets_) {
    presetList_->addItem(p.ShownName());
    const int at = presetList_->count() - 1;
    // The tooltip shows the description of a usable preset, or the reason it cannot be used.
    presetList_->setItemData(
        at,
        p.Usable() ? p.ShownDescription()
                   : QCoreApplication::translate("SettingsPanel", "无法使用：%1").arg(p.problem),
        Qt::ToolTipRole);
    // If several presets share the name, the last one in the list ends up selected.
    if (p.name == select) presetList_->setCurrentIndex(at);
  }
  // With no name matched, the list falls back to entry 0, meaning no preset.
  if (presetList_->currentIndex() < 0) presetList_->setCurrentIndex(0);
  showPresetState();
  showRunPresets();
}

const Preset* SettingsPanel::ChosenPreset() const {
  // Undoes the offset of the "no preset" entry: index 0 gives -1 and so null, index 3 gives
  // presets_[2].
  const int at = presetList_->currentIndex() - 1;
  return at >= 0 && at < int(presets_.size()) ? &presets_[size_t(at)] : nullptr;
}

void SettingsPanel::showPresetState() {
  const Preset* chosen = ChosenPreset();
  // Copies the panel into the settings only when there is a preset to compare against, so that the
  // comparison sees the user's latest changes.
  if (chosen) PanelToSettings();
  presetState_->setText(chosen && !presets::Matches(CSetMgr::Instance(), *chosen)
                            ? QCoreApplication::translate("SettingsPanel", "（已修改）")
                            : QString());
  // Only the user's own presets can be deleted; the button is off for shipped presets and for no
  // preset.
  deletePreset_->setEnabled(chosen && chosen->user);
}

void SettingsPanel::presetChosen(int index) {
  const Preset* chosen = ChosenPreset();
  // Entry 0 or an index with no preset behind it changes nothing but the state label.
  if (index <= 0 || !chosen) {
    showPresetState();
    return;
  }
  QString why;
  // The panel is flushed first, so the settings hold the current controls before the preset is
  // applied over them.
  PanelToSettings();
  if (!presets::Apply(CSetMgr::Instance(), *chosen, &why)) {
    UserDialogs::Current().Inform(
        this,
        QCoreApplication::translate("SettingsPanel", "预设“%1”无法使用：%2").arg(chosen->ShownName(), why));
    const QSignalBlocker blocker(presetList_);
    // After a failed preset the list is moved back to "no preset", with signals blocked so that
    // presetChosen is not entered again.
    presetList_->setCurrentIndex(0);
  }
  // The panel is reloaded in both cases, so it shows whatever the settings hold after the attempt.
  SettingsToPanel();
  showPresetState();
}

void SettingsPanel::SavePreset() {
  const Preset* chosen = ChosenPreset();
  // The chosen preset's name is offered as the default; the answer is trimmed, so a cancelled or
  // blank answer gives an empty name.
  const QString name = UserDialogs::Current()
                           .AskText(this, QCoreApplication::translate("SettingsPanel", "保存为预设"),
                                    QCoreApplication::translate("SettingsPanel", "预设名称："),
                                    chosen ? chosen->name : QString())
                           .trimmed();
  if (name.isEmpty()) return;
  if (const QString problem = presets::NameProblem(name); !problem.isEmpty()) {
    UserDialogs::Current().Inform(this, problem);
    return;
  }
  // Only a user preset of the same name counts as a clash; a shipped preset of that name is not
  // asked about.
  const auto same = std::find_if(presets_.begin(), presets_.end(), [&](const Preset& p) { return p.user && p.name == name; });
  if (same != presets_.end() &&
      !UserDialogs::Current().Ask(
          this, QCoreApplication::translate("SettingsPanel", "预设“%1”已存在。要替换它吗？").arg(name)))
    return;
  // The panel is flushed so that the saved preset holds what the user sees.
  PanelToSettings();
  QString why;
  if (!presets::SaveUserPreset(name, CSetMgr::Instance().Data(), QString(), &why)) {
    UserDialogs::Current().Inform(
        this, QCoreApplication::translate("SettingsPanel", "无法保存预设“%1”：%2").arg(name, why));
    return;
  }
  // Rebuilding the list with the new name selects the preset just saved.
  fillPresets(name);
}

void SettingsPanel::DeletePreset() {
  const Preset* chosen = ChosenPreset();
  // Shipped presets cannot be deleted, and without a chosen preset there is nothing to delete.
  if (!chosen || !chosen->user) return;
  // The name is copied because fillPresets replaces presets_, which the chosen pointer refers
  // into.
  const QString name = chosen->name;
  if (!UserDialogs::Current().Ask(
          this, QCoreApplication::translate("SettingsPanel", "要删除预设“%1”吗？").arg(name)))
    return;
  QString why;
  if (!presets::DeleteUserPreset(name, &why)) UserDialogs::Current().Inform(this, why);
  // A shipped preset of the same name shows again.
  fillPresets(name);
}

void SettingsPanel::ChooseRunPresets() {
  // Shown by the names the preset list shows (English ones in an English window), kept by name.
  QStringList shown, names, ticked;
  for (const Preset& p : presets_) {
    if (!p.Usable()) continue;
    shown << p.ShownName();
    names << p.name;
  }
  for (const QString& name : runPresets_)
    if (const qsizetype at = names.indexOf(name); at >= 0) ticked << shown[at];
  const std::optional<QStringList> chosen = UserDialogs::Current().ChooseItems(
      this, QCoreApplication::translate("SettingsPanel", "同时导出多个预设"),
      QCoreApplication::translate("SettingsPanel", "勾选两个或更多预设，生成图片时每个预设导出到导出文件夹中以预设命名的子文件夹："), shown,
      ticked);
  // A cancelled choice leaves the earlier run list unchanged.
  if (!chosen) return;
  runPresets_.clear();
  for (const QString& item : *chosen)
    if (const qsizetype at = shown.indexOf(item); at >= 0) runPresets_ << names[at];
  showRunPresets();
}

void SettingsPanel::showRunPresets() {
  // The list is kept while the presets are there: a deleted one drops out.
  QStringList kept, keptShown;
  for (const QString& name : runPresets_) {
    const auto p = std::find_if(presets_.begin(), presets_.end(),
                                [&](const Preset& p) { return p.name == name && p.Usable(); });
    // A name whose preset is gone or no longer usable is dropped from runPresets_.
    if (p == presets_.end()) continue;
    kept << name;
    keptShown << p->ShownName();
  }
  runPresets_ = kept;
  // One preset alone counts as not several; for example, three kept names make the button read
  // with a count of 3 and list their shown names in the tooltip.
  const bool several = runPresets_.size() > 1;
  runPresetsButton_->setText(several ? QCoreApplication::translate("SettingsPanel", "多个预设（%1）...").arg(runPresets_.size())
                                     : QCoreApplication::translate("SettingsPanel", "多个预设..."));
  runPresetsButton_->setToolTip(several ? QCoreApplication::translate("SettingsPanel", "生成图片时同时导出：%1").arg(keptShown.join(QCoreApplication::translate("SettingsPanel", "、")))
                                        : QCoreApplication::translate("SettingsPanel", "生成图片时同时导出多个预设"));
}

// Picking a frame means frames are wanted, so the frames box is ticked.
void SettingsPanel::frameChosen(int) { framesCheck_->setChecked(true); }

void SettingsPanel::speedPresetChosen(int index) {
  try {
    // If the preset's speed is refused, the held speed stays and the edit below shows it.
    CSetMgr::Instance().set_nGIFSpeed(gifSpeed::PresetSpeed(index));
  } catch (const SettingsException&) {
  }
  speedEdit_->setText(gifSpeed::SecondsText(CSetMgr::Instance().nGIFSpeed()));
  gifCheck_->setChecked(true);
}

void SettingsPanel::upDownMoved(int position) {
  CSetMgr& s = CSetMgr::Instance();
  // For example, a held speed of 1000 ms and a move to 5003 give 1000 + 3 × 100 = 1300 ms; 64-bit
  // arithmetic and the clamp keep the sum inside int32 before it is written.
  const int64_t speed = int64_t(s.nGIFSpeed()) + int64_t(position - kUpDownRest) * kUpDownStepMs;
  try {
    s.set_nGIFSpeed(int32_t(std::clamp<int64_t>(speed, INT32_MIN, INT32_MAX)));
  } catch (const SettingsException&) {
  }
  // The control goes back to its rest position, so the next move is again measured from 5000.
  upDown_->SetPosition(kUpDownRest);
  showSpeed();
  gifCheck_->setChecked(true);
}

void SettingsPanel::applySpeedEdit() {
  try {
    // Text that cannot be turned into a valid speed leaves the held speed, and showSpeed then puts
    // that speed back into the edit.
    CSetMgr::Instance().set_nGIFSpeed(gifSpeed::SecondsTextToMs(speedEdit_->text()));
  } catch (const SettingsException&) {
  }
  showSpeed();
}

void SettingsPanel::speedEdited() { applySpeedEdit(); }

void SettingsPanel::OpenSettingsDialog(int page) {
  // The panel is flushed first, so the dialog starts from what the panel shows.
  PanelToSettings();
  CSetMgr& s = CSetMgr::Instance();
  // The change flags are cleared so that only changes made in this dialog are counted below.
  s.set_nChangeFlags(0);
  {
    // The dialog is scoped so it is destroyed before the settings are read back.
    SettingsDialog dialog(pictures_, page, this);
    dialog.exec();
  }
  // A frame or watermark change made in the dialog also switches that effect on.
  if (page == 0 && (s.nChangeFlags() & CSetMgr::FrameChanged)) s.set_bPhotoFrames(1);
  if (page == 1 && (s.nChangeFlags() & CSetMgr::MarkChanged)) s.set_bPhotoMark(1);
  // The canvas page has its own switch.
  SettingsToPanel();
}
