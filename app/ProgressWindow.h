// The progress window (dialog 154, "导出进度"): starts the export job on open, shows how far
// it has come, cancels on request and offers what to do next when it has finished.
#pragma once

#include <QDialog>
#include <memory>

#include "ExportJob.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;

// Texts of the status line.
QString ProgressText(int handed, int total);  // "正在导出文件 ...\n\n已经完成 %d 个文件，共 %d 个文件。"
// " 已经导出 %d 个文件！" with the files written when cancelled or when some pictures failed, else
// " %d 个文件全部导出完成！"; a showcase whose GIF was not written says so instead.
QString CompletionText(const ExportSummary& summary);
QString PrePassText();  // "正在进行GIF预处理 ..."
// One line per failure kind, for the report under the completion text.
QString FailureText(FailureKind kind);

namespace ProgressWindowId {
constexpr int kDialog = 154;
constexpr int kClose = 2;     // "取消导出文件", later "关闭"
constexpr int kNextBatch = 3; // "处理下一批文件 ..."
constexpr int kOpen = 4;      // "打开导出目录 ..." or "打开生成图片"
constexpr int kStatus = 1121;
constexpr int kBar = 1122;
}  // namespace ProgressWindowId

class ProgressWindow : public QDialog {
  Q_OBJECT
 public:
  // Starts the plan's job at once (two workers).
  explicit ProgressWindow(ExportPlan plan, QWidget* parent = nullptr);
  // While workers still run: cancels and keeps handling events until they have ended.
  ~ProgressWindow() override;

  bool IsFinished() const { return finished_; }
  // The running export (its plan, its progress signals).
  const ExportJob& Job() const { return *job_; }
  const ExportSummary& Summary() const { return summary_; }

  // Escape and the close button act as button 2.
  void reject() override;

 signals:
  // After the completion texts and buttons are in place.
  void completed();

 private:
  void OnPrePass();
  void OnProgress(int handed, int total);
  void OnFinished(const ExportSummary& summary);
  void OnOpen();
  void ShowFailures(const ExportSummary& summary);
  void WaitForWorkers();

  std::unique_ptr<ExportJob> job_;
  bool finished_ = false;
  ExportSummary summary_;
  QLabel* status_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* nextBatch_ = nullptr;
  QPushButton* open_ = nullptr;
  QLabel* failureSummary_ = nullptr;
  QToolButton* failureToggle_ = nullptr;
  QTreeWidget* failureList_ = nullptr;
};
