/*
 * Shows the frame, watermark and canvas pages in tabs next to a live preview of one picture from
 * the list. The pages are first loaded from CSetMgr, a snapshot is pushed, and the first preview
 * starts. Every page change calls StartPreview, which writes the pages into the settings and hands
 * a one-picture export plan to PreviewWorker. At most one preview runs: a request while one is
 * running cancels it and sets previewPending_, and previewEnded then starts the next. OK and
 * Cancel both go through finish, which pops the snapshot (restoring the settings on Cancel) and
 * sets closed_; the destructor restores the settings if neither ran.
 */
#include "SettingsDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CanvasPage.h"
#include "ExportPlan.h"
#include "FontList.h"
#include "FramePage.h"
#include "MarkPage.h"
#include "PreviewArea.h"
#include "PreviewStep.h"
#include "PreviewWorker.h"
#include "SetMgr.h"
#include "SettingsIds.h"
#include "UserDialogs.h"

QString SettingsDialog::EmptyListStatus() {
  return QCoreApplication::translate("SettingsDialog", "您还未导入任何图像 ...");
}
QString SettingsDialog::BusyStatus() {
  return QCoreApplication::translate("SettingsDialog", "正在生成预览 ...");
}

// pictures may be null; pictureCount then treats the list as empty.
SettingsDialog::SettingsDialog(const PictureSupply* pictures, int page, QWidget* parent)
    : QDialog(parent), pictures_(pictures) {
  using namespace dialogId;
  setObjectName(idName(kDialog));
  setWindowTitle(QCoreApplication::translate("SettingsDialog", "更多图片生成设置"));

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(idName(kTabs));
  framePage_ = new FramePage(tabs_);
  markPage_ = new MarkPage(FontList(), tabs_);
  tabs_->addTab(framePage_, QCoreApplication::translate("SettingsDialog", "边框/圆角设置"));
  canvasPage_ = new CanvasPage(tabs_);
  tabs_->addTab(markPage_, QCoreApplication::translate("SettingsDialog", "水印设置"));
  tabs_->addTab(canvasPage_, QCoreApplication::translate("SettingsDialog", "画布/大小设置"));
  // Tabs follow addTab order (frames 0, watermark 1, canvas 2), and any other page number opens
  // the first tab.
  tabs_->setCurrentIndex(page == 1 || page == 2 ? page : 0);

  auto* previewGroup = new QGroupBox(QCoreApplication::translate("SettingsDialog", "效果预览"), this);
  preview_ = new PreviewArea(previewGroup);
  preview_->setObjectName(idName(kPreviewArea));
  auto* groupLayout = new QVBoxLayout(previewGroup);
  groupLayout->addWidget(preview_, 1);
  // Under the preview: what the export's JPEG of this picture will weigh.
  weight_ = new QLabel(previewGroup);
  weight_->setObjectName(idName(kWeight));
  groupLayout->addWidget(weight_);
  // The buttons are the dialog's own children: the watermark page uses the same numbers.
  previous_ = new QPushButton(QCoreApplication::translate("SettingsDialog", "上一张"), this);
  previous_->setObjectName(idName(kPrevious));
  // Without auto-default, Enter reaches the default OK button rather than the focused picture
  // button.
  previous_->setAutoDefault(false);
  next_ = new QPushButton(QCoreApplication::translate("SettingsDialog", "下一张"), this);
  next_->setObjectName(idName(kNext));
  next_->setAutoDefault(false);
  auto* ok = new QPushButton(QCoreApplication::translate("SettingsDialog", "确定"), this);
  ok->setObjectName(idName(kOk));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QCoreApplication::translate("SettingsDialog", "取消"), this);
  cancel->setObjectName(idName(kCancel));
  cancel->setAutoDefault(false);

  auto* right = new QVBoxLayout;
  right->addWidget(previewGroup, 1);
  auto* changeRow = new QHBoxLayout;
  changeRow->addWidget(new QLabel(QCoreApplication::translate("SettingsDialog", "换张图片："), this));
  changeRow->addWidget(previous_);
  changeRow->addWidget(next_);
  changeRow->addStretch(1);
  right->addLayout(changeRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addLayout(right);

  connect(previous_, &QPushButton::clicked, this, &SettingsDialog::ShowPrevious);
  connect(next_, &QPushButton::clicked, this, &SettingsDialog::ShowNext);
  connect(ok, &QPushButton::clicked, this, &SettingsDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &SettingsDialog::reject);
  connect(framePage_, &FramePage::changed, this, &SettingsDialog::StartPreview);
  connect(markPage_, &MarkPage::previewWanted, this, &SettingsDialog::StartPreview);
  connect(canvasPage_, &CanvasPage::changed, this, &SettingsDialog::StartPreview);
  // The watermark page calls this before it writes settings, calling off a preview built on the
  // old values.
  markPage_->SetBeforeWrite([this] { cancelPreview(); });

  worker_ = std::make_unique<PreviewWorker>([this](const QImage& picture) { previewArrived(picture); },
                                            [this] { previewEnded(); });

  // The pages read the settings before the snapshot is taken, and the snapshot comes before
  // StartPreview writes the pages back. This lets Cancel restore exactly what was set before the
  // dialog opened.
  framePage_->FramePageFromSettings();
  markPage_->MarkPageFromSettings();
  canvasPage_->CanvasPageFromSettings();
  CSetMgr::Instance().PushSnapshot();
  StartPreview();
}

SettingsDialog::~SettingsDialog() {
  // The callback captures this, so it is cleared before the dialog goes away.
  markPage_->SetBeforeWrite(nullptr);
  worker_.reset();
  // Closed some other way than OK or Cancel (the parent went away): undo like Cancel.
  if (!closed_) CSetMgr::Instance().PopSnapshot(true);
}

int SettingsDialog::pictureCount() const { return pictures_ ? pictures_->Count() : 0; }

void SettingsDialog::pagesToSettings() {
  framePage_->FramePageToSettings();
  markPage_->MarkPageToSettings();
  canvasPage_->CanvasPageToSettings();
}

void SettingsDialog::cancelPreview() {
  if (worker_) worker_->Cancel();
}

void SettingsDialog::StartPreview() {
  if (closed_) return;
  // An empty or absent list shows the empty-list status instead of starting a worker.
  if (pictureCount() <= 0) {
    preview_->ClearPicture();
    weight_->clear();
    preview_->SetStatus(EmptyListStatus());
    return;
  }
  if (previewRunning_) {
    // The running preview shows settings or a picture no longer wanted: it is called off and
    // the new one starts when it has ended.
    worker_->Cancel();
    previewPending_ = true;
    return;
  }
  preview_->SetStatus(BusyStatus());
  pagesToSettings();
  CSetMgr& s = CSetMgr::Instance();
  // A change flagged for frames or for the watermark switches that effect on in the settings
  // before the plan is built.
  if (s.nChangeFlags() & CSetMgr::FrameChanged) s.set_bPhotoFrames(1);
  if (s.nChangeFlags() & CSetMgr::MarkChanged) s.set_bPhotoMark(1);
  // The list may have shrunk since the index was chosen.
  if (previewIndex_ >= pictureCount()) previewIndex_ = 0;
  PictureItem item;
  // If the item cannot be read, the status is left empty and no preview is marked running.
  if (!pictures_->ItemAt(previewIndex_, item)) {
    preview_->SetStatus(QString());
    return;
  }
  previewPending_ = false;
  gotPicture_ = false;
  // The preview runs on what the pages say now; later edits start another preview.
  previewRunning_ = worker_->Start(MakeExportPlan(s.Data(), {item}));
}

void SettingsDialog::ShowPrevious() {
  const int count = pictureCount();
  if (count <= 0) return;
  // Wraps backwards. With 5 pictures, index 0 goes to 4 and index 3 goes to 2; an index of 7 left
  // over from a longer list gives min(7, 5) - 1 = 4.
  previewIndex_ = previewIndex_ <= 0 ? count - 1 : std::min(previewIndex_, count) - 1;
  StartPreview();
}

void SettingsDialog::ShowNext() {
  const int count = pictureCount();
  if (count <= 0) return;
  // Wraps forwards: with 5 pictures, index 4 goes to 0.
  previewIndex_ = (previewIndex_ + 1) % count;
  StartPreview();
}

QString SettingsDialog::WeightText(int64_t bytes, int quality, bool capped) {
  // Rounds up to whole kilobytes: 1 byte gives 1, 2048 gives 2 and 2049 gives 3.
  const int64_t kb = (bytes + 1023) / 1024;
  return capped ? QCoreApplication::translate("SettingsDialog", "约 %1 KB（质量 %2）").arg(kb).arg(quality)
                : QCoreApplication::translate("SettingsDialog", "约 %1 KB").arg(kb);
}

void SettingsDialog::previewArrived(const QImage& picture) {
  gotPicture_ = true;
  preview_->SetPicture(picture);
  bool ok = false;
  // The byte count and quality come from text keys on the image; when the byte count does not
  // parse, the weight label is cleared. The quality is shown only when a size cap above zero is
  // set.
  const int64_t bytes = picture.text(QString::fromLatin1(kPreviewBytes)).toLongLong(&ok);
  const int quality = picture.text(QString::fromLatin1(kPreviewQuality)).toInt();
  weight_->setText(ok ? WeightText(bytes, quality, CSetMgr::Instance().nMaxFileKB() > 0) : QString());
}

void SettingsDialog::previewEnded() {
  previewRunning_ = false;
  // A picture that could not be processed shows nothing rather than a status that never ends.
  if (!gotPicture_) {
    preview_->ClearPicture();
    weight_->clear();
    preview_->SetStatus(QString());
  }
  // A preview requested while this one ran starts now, unless OK or Cancel has closed the dialog
  // in the meantime.
  if (previewPending_ && !closed_) {
    previewPending_ = false;
    StartPreview();
    return;
  }
  // Emitted only when no further preview has been started.
  emit previewIdle();
}

void SettingsDialog::finish(bool keep) {
  // Typing is stopped and the preview cancelled before anything is written. The pages are written
  // only on OK, and popping with !keep restores the snapshot on Cancel.
  markPage_->StopTyping();
  cancelPreview();
  if (keep) pagesToSettings();
  CSetMgr::Instance().PopSnapshot(!keep);
  closed_ = true;
  previewPending_ = false;
}

void SettingsDialog::accept() {
  if (closed_) return;
  // Picture mode with no file chosen informs the user and leaves the dialog open with nothing
  // written.
  if (markPage_->PictureMode() && markPage_->PicturePath().isEmpty()) {
    UserDialogs::Current().Inform(
        this, QCoreApplication::translate(
                  "SettingsDialog", "您尚未添加水印文件。请点击“选择水印文件...”按钮，选择一个水印文件。"));
    return;
  }
  finish(true);
  QDialog::accept();
}

void SettingsDialog::reject() {
  // The closed_ guard makes a second OK or Cancel a no-op, so the snapshot is popped only once.
  if (closed_) return;
  finish(false);
  QDialog::reject();
}
