/*
 * Runs an export job from the moment the dialog is built and shows its progress in a modal window.
 * The job's signals are delivered queued on the window's thread. The pre-pass signal switches the
 * status text, progress moves the bar and the count, and the finish fills in the completion text,
 * the failure report and the final buttons, then sets finished_. Until finished_ is set, Escape
 * and the close button only cancel the job and disable that button; after it, they close the
 * window. The destructor cancels and waits for workers that are still running.
 */
#include "ProgressWindow.h"


#include <QCoreApplication>
#include <QSet>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ControlNames.h"
#include "GenerateRules.h"
#include "MallocArenas.h"
#include "Shell.h"

namespace {

namespace Id = ProgressWindowId;

}  // namespace

// The first argument is the count done and the second is the total, so (3, 10) fills the text as 3
// of 10.
QString ProgressText(int handed, int total) {
  return QCoreApplication::translate("ProgressWindow",
                                     "正在导出文件 ...\n\n已经完成 %1 个文件，共 %2 个文件。")
      .arg(handed)
      .arg(total);
}

// Cases are checked in order: a showcase without its GIF, then a run that was cancelled or had
// failures, then full success. For example, 5 pictures with 3 outputs that all succeed report 15
// files.
QString CompletionText(const ExportSummary& summary) {
  // The texts state what is on disk: the files written (a picture that failed wrote none) and,
  // for a showcase, whether its one GIF exists.
  if (summary.showcase && !summary.gifWritten)
    return summary.Cancelled()
               ? QCoreApplication::translate("ProgressWindow", " 导出已取消，未生成动态展示图片！")
               : QCoreApplication::translate("ProgressWindow", " 未能生成动态展示图片！");
  // Cancelled or partly failed: a showcase reports its single GIF as 1 file, and any other run
  // reports summary.written.
  if (summary.Cancelled() || !summary.failures.isEmpty())
    return QCoreApplication::translate("ProgressWindow", " 已经导出 %1 个文件！")
        .arg(summary.showcase ? 1 : summary.written);
  // Several presets write a file per picture each.
  return QCoreApplication::translate("ProgressWindow", " %1 个文件全部导出完成！").arg(summary.total * summary.outputs);
}

QString PrePassText() { return QCoreApplication::translate("ProgressWindow", "正在进行GIF预处理 ..."); }

// None gives an empty string, and Other or any kind not listed falls through to the generic text
// after the switch.
QString FailureText(FailureKind kind) {
  switch (kind) {
    case FailureKind::None: return {};
    case FailureKind::Unreadable: return QCoreApplication::translate("ProgressWindow", "无法读取图片");
    case FailureKind::FrameMissing: return QCoreApplication::translate("ProgressWindow", "边框文件不存在");
    case FailureKind::WatermarkMissing:
      return QCoreApplication::translate("ProgressWindow", "水印图片不存在");
    case FailureKind::WriteFailed: return QCoreApplication::translate("ProgressWindow", "无法写入文件");
    case FailureKind::Other: break;
  }
  return QCoreApplication::translate("ProgressWindow", "处理失败");
}

ProgressWindow::ProgressWindow(ExportPlan plan, QWidget* parent) : QDialog(parent) {
  // Registration lets ExportSummary travel through the queued finished connection made below.
  qRegisterMetaType<ExportSummary>();
  setObjectName(idName(Id::kDialog));
  setWindowTitle(QCoreApplication::translate("ProgressWindow", "导出进度"));
  setModal(true);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  status_ = new QLabel(this);
  status_->setObjectName(idName(Id::kStatus));
  // Three text lines plus 4 pixels fit the progress text, which has two line breaks, so the label
  // does not grow between updates.
  status_->setMinimumHeight(status_->fontMetrics().lineSpacing() * 3 + 4);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  status_->setWordWrap(true);
  // Wide enough for the three buttons of the finished window side by side.
  status_->setMinimumWidth(440);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(idName(Id::kBar));
  bar_->setTextVisible(false);

  failureSummary_ = new QLabel(this);
  failureSummary_->setObjectName(QStringLiteral("failureSummary"));
  failureSummary_->setWordWrap(true);
  failureToggle_ = new QToolButton(this);
  failureToggle_->setObjectName(QStringLiteral("failureToggle"));
  failureToggle_->setText(QCoreApplication::translate("ProgressWindow", "查看详细信息"));
  failureToggle_->setCheckable(true);
  failureToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  failureToggle_->setArrowType(Qt::RightArrow);
  failureToggle_->setAutoRaise(true);
  failureList_ = new QTreeWidget(this);
  failureList_->setObjectName(QStringLiteral("failureList"));
  failureList_->setColumnCount(2);
  failureList_->setHeaderLabels({QCoreApplication::translate("ProgressWindow", "图片"),
                                 QCoreApplication::translate("ProgressWindow", "原因")});
  failureList_->setRootIsDecorated(false);
  failureList_->header()->setStretchLastSection(true);
  failureList_->setMinimumHeight(120);
  // The failure widgets stay hidden until ShowFailures decides what to show.
  for (QWidget* w : {static_cast<QWidget*>(failureSummary_), static_cast<QWidget*>(failureToggle_),
                     static_cast<QWidget*>(failureList_)})
    w->hide();
  // Opening the toggle shows the list and turns the arrow down, and adjustSize refits the dialog
  // each way.
  connect(failureToggle_, &QToolButton::toggled, this, [this](bool open) {
    failureToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    failureList_->setVisible(open);
    adjustSize();
  });

  // Starts as the cancel button; OnFinished relabels it and enables it again.
  close_ = MakeIdButton(this, Id::kClose, QCoreApplication::translate("ProgressWindow", "取消导出文件"));
  nextBatch_ =
      MakeIdButton(this, Id::kNextBatch, QCoreApplication::translate("ProgressWindow", "处理下一批文件 ..."));
  open_ = MakeIdButton(this, Id::kOpen, QCoreApplication::translate("ProgressWindow", "打开导出目录 ..."));
  nextBatch_->hide();
  open_->hide();
  connect(close_, &QPushButton::clicked, this, &ProgressWindow::reject);
  // Only this button accepts, so a caller sees Accepted only after the next-batch choice; open and
  // close both end Rejected.
  connect(nextBatch_, &QPushButton::clicked, this, &QDialog::accept);
  connect(open_, &QPushButton::clicked, this, &ProgressWindow::OnOpen);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(open_);
  buttons->addStretch(1);
  buttons->addWidget(nextBatch_);
  buttons->addWidget(close_);
  auto* failureRow = new QHBoxLayout;
  failureRow->addWidget(failureSummary_, 1);
  failureRow->addWidget(failureToggle_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addWidget(bar_);
  layout->addLayout(failureRow);
  layout->addWidget(failureList_, 1);
  layout->addLayout(buttons);

  const int total = int(plan.pictures.size());
  // With an empty plan the range is still 0..1 rather than 0..0, which would turn the bar into a
  // busy indicator; the bar stays empty until the finish fills it.
  bar_->setRange(0, qMax(total, 1));
  bar_->setValue(0);
  status_->setText(ProgressText(0, total));
  // The job takes the plan by move and runs with two workers. The signals are connected before
  // Start so that none is emitted before a receiver exists.
  job_ = std::make_unique<ExportJob>(std::move(plan), 2);
  // Emitted on the workers' threads; queued to this window's thread.
  connect(job_.get(), &ExportJob::prePassStarted, this, &ProgressWindow::OnPrePass,
          Qt::QueuedConnection);
  connect(job_.get(), &ExportJob::progress, this, &ProgressWindow::OnProgress, Qt::QueuedConnection);
  connect(job_.get(), &ExportJob::finished, this, &ProgressWindow::OnFinished, Qt::QueuedConnection);
  job_->Start();
}

ProgressWindow::~ProgressWindow() { WaitForWorkers(); }

void ProgressWindow::WaitForWorkers() {
  // Returns at once when there is no job or it has already ended, so the destructor blocks only on
  // a running job.
  if (!job_ || job_->IsFinished()) return;
  job_->Cancel();
  job_->Wait();
}

void ProgressWindow::OnPrePass() {
  // A pre-pass signal delivered after the finish must not replace the completion text.
  if (!finished_) status_->setText(PrePassText());
}

void ProgressWindow::OnProgress(int handed, int total) {
  // Progress delivered after the finish is dropped for the same reason.
  if (finished_) return;
  bar_->setValue(handed);
  status_->setText(ProgressText(handed, total));
}

void ProgressWindow::OnFinished(const ExportSummary& summary) {
  // A second finish delivery leaves the first summary and its texts as they are.
  if (finished_) return;
  summary_ = summary;
  // The bar is filled even for a cancelled or failed run, so it matches the ended state.
  bar_->setValue(bar_->maximum());
  status_->setText(CompletionText(summary));
  ShowFailures(summary);
  if (summary.showcase) open_->setText(QCoreApplication::translate("ProgressWindow", "打开生成图片"));
  // A showcase without its GIF has nothing to open.
  open_->setVisible(!summary.showcase || summary.gifWritten);
  nextBatch_->show();
  close_->setText(QCoreApplication::translate("ProgressWindow", "关闭"));
  // reject may have disabled this button while the run was cancelling.
  close_->setEnabled(true);
  // Give back the pages the run's pictures used.
  GiveFreedMemoryBack();
  // Set before completed is emitted, so receivers already see IsFinished() as true.
  finished_ = true;
  adjustSize();
  emit completed();
}

void ProgressWindow::ShowFailures(const ExportSummary& summary) {
  failureList_->clear();
  for (const PictureFailure& failure : summary.failures) {
    // A non-empty detail is appended to the kind's text in full-width parentheses.
    QString why = failure.detail.isEmpty()
                      ? FailureText(failure.kind)
                      : FailureText(failure.kind) + QCoreApplication::translate("ProgressWindow", "（") +
                            failure.detail + QCoreApplication::translate("ProgressWindow", "）");
    // A run of several presets says which one's file is missing.
    if (!failure.outputName.isEmpty()) why = GenerateText::PresetRefusal(failure.outputName, why);
    auto* item = new QTreeWidgetItem(failureList_, {failure.source, why});
    item->setToolTip(0, failure.source);
    item->setToolTip(1, why);
  }
  QStringList lines;
  if (!summary.failures.isEmpty()) {
    // Pictures, not failures: with several presets one picture can fail once for each.
    qsizetype pictures = summary.failures.size();
    if (summary.outputs > 1) {
      QSet<QString> sources;
      for (const PictureFailure& failure : summary.failures) sources.insert(failure.source);
      pictures = sources.size();
    }
    lines << QCoreApplication::translate("ProgressWindow", "%1 个图片未能导出。").arg(pictures);
  }
  // A cancelled showcase gets no GIF line here, because CompletionText already states the
  // cancellation.
  if (summary.showcase && !summary.gifWritten && !summary.Cancelled())
    lines << (summary.gifError.isEmpty()
                  ? QCoreApplication::translate("ProgressWindow", "动态展示图片未能保存。")
                  : QCoreApplication::translate("ProgressWindow", "动态展示图片未能保存：%1")
                        .arg(summary.gifError));
  failureSummary_->setText(lines.join(QLatin1Char('\n')));
  failureSummary_->setVisible(!lines.isEmpty());
  // The toggle appears only when there are per-picture failures; a GIF error alone shows just the
  // summary line.
  failureToggle_->setVisible(!summary.failures.isEmpty());
  failureList_->resizeColumnToContents(0);
}

void ProgressWindow::reject() {
  // While the job runs, closing only requests cancellation; the finish signal then enables the
  // button again and later closes are accepted.
  if (!finished_) {
    // The window stays until the workers have noticed and ended.
    if (job_) job_->Cancel();
    close_->setEnabled(false);
    return;
  }
  QDialog::reject();
}

void ProgressWindow::OnOpen() {
  // A showcase opens its GIF and any other plan opens the export folder; the window then closes
  // with the same result as the close button.
  const ExportPlan& plan = job_->Plan();
  OpenWithShell(plan.Showcase() ? plan.GifPath() : plan.ExportFolder());
  done(QDialog::Rejected);
}
