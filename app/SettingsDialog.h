// The settings dialog (145, "更多图片生成设置"): the frame page, the watermark page and the canvas
// page in a tab control, and a live preview of the current picture processed with the pages' settings.
// Opening pushes a settings snapshot; OK keeps the changes, Cancel restores every setting.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "PictureSupply.h"

class CanvasPage;
class FramePage;
class MarkPage;
class PreviewArea;
class QLabel;
class PreviewWorker;
class QPushButton;
class QTabWidget;

class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  // page: 0 frames and corners, 1 watermark, 2 canvas and size cap. pictures: not owned, may be
  // null.
  SettingsDialog(const PictureSupply* pictures, int page, QWidget* parent = nullptr);
  // Never waits for a running preview: it is called off and ends on its own copy of the plan.
  ~SettingsDialog() override;

  // Copies the pages into the settings and starts the preview worker (or marks a preview as
  // pending while one runs).
  void StartPreview();
  void ShowPrevious();
  void ShowNext();

  int PreviewIndex() const { return previewIndex_; }
  bool PreviewRunning() const { return previewRunning_; }
  bool PreviewPending() const { return previewPending_; }
  PreviewArea* Preview() const { return preview_; }

  static QString EmptyListStatus();  // "您还未导入任何图像 ..."
  static QString BusyStatus();       // "正在生成预览 ..."
  // "约 N KB", with the size cap "约 N KB（质量 Q）".
  static QString WeightText(int64_t bytes, int quality, bool capped);

 public slots:
  void accept() override;
  void reject() override;

 signals:
  // A preview run has ended (with or without a picture) and no other is pending.
  void previewIdle();

 private:
  int pictureCount() const;
  void pagesToSettings();
  void previewArrived(const QImage& picture);
  void previewEnded();
  // Before the settings change: the running preview shows what is about to go out of date.
  void cancelPreview();
  void finish(bool keep);

  const PictureSupply* pictures_;
  QTabWidget* tabs_ = nullptr;
  FramePage* framePage_ = nullptr;
  MarkPage* markPage_ = nullptr;
  CanvasPage* canvasPage_ = nullptr;
  PreviewArea* preview_ = nullptr;
  QLabel* weight_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  std::unique_ptr<PreviewWorker> worker_;
  int previewIndex_ = 0;
  bool previewRunning_ = false;
  bool previewPending_ = false;
  bool gotPicture_ = false;
  bool closed_ = false;  // OK or Cancel popped the snapshot
};
