// The progress window over real exports: status texts and buttons through a run, cancelling,
// closing while the workers still run, an export folder that goes away, an unwritable
// showcase GIF; and the whole generate command ending in the next batch.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "AppTestSupport.h"
#include "EngineApi.h"
#include "MainWindow.h"
#include "PictureListWidget.h"
#include "ProgressWindow.h"
#include "SetMgr.h"
#include "TestEnv.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

namespace Id = ProgressWindowId;

class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString problem;
    ASSERT_TRUE(BindEngine(&problem)) << problem.toStdString();
    CSetMgr& s = CSetMgr::Instance();
    s.ResetToDefaults();
    s.set_bPhotoResize(1);
    out = gallivo::test::freshDir("out");
    s.set_strExportDir(QString::fromStdString(out.string()) + QLatin1Char('/'));
  }

  template <class T = QPushButton>
  static T* Control(QWidget* window, int id) {
    T* c = window->findChild<T*>(QString::number(id));
    EXPECT_NE(c, nullptr) << "control " << id;
    return c;
  }
  static QString Status(QWidget* w) { return Control<QLabel>(w, Id::kStatus)->text(); }

  static std::vector<fs::path> Outputs(const fs::path& dir) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
      for (auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  // n photographs, repeating the few real ones.
  static QStringList Photos(int n) {
    QStringList base = Photographs(4), out;
    for (int i = 0; i < n && !base.isEmpty(); ++i) out << base[i % base.size()];
    return out;
  }

  fs::path out;
};

// The status texts for the outcomes a run can have.
TEST(ProgressTexts, CompletionProgressAndFailureTexts) {
  struct Case {
    const char* what;
    ExportSummary summary;
    const char* completion;
  };
  auto failed = [](int n) {
    QVector<PictureFailure> list;
    for (int i = 0; i < n; ++i)
      list.push_back({QStringLiteral("/p/%1.jpg").arg(i), FailureKind::Unreadable, {}, {}});
    return list;
  };
  const Case cases[] = {
      {"all written", {10, 0, 10, {}, false, false, {}, {}}, " 10 个文件全部导出完成！"},
      {"cancelled after three", {10, 7, 3, {}, false, false, {}, {}}, " 已经导出 3 个文件！"},
      // Never "all done" when pictures were left out.
      {"four written, three failed", {7, 0, 4, failed(3), false, false, {}, {}}, " 已经导出 4 个文件！"},
      {"showcase written", {5, 0, 5, {}, true, true, {}, {}}, " 5 个文件全部导出完成！"},
      // Three presets: three files a picture.
      {"three presets written", {10, 0, 30, {}, false, false, {}, {}, 3}, " 30 个文件全部导出完成！"},
      // Written files are counted, not pictures handed out: one of the four failed.
      {"cancelled after four, one failed", {10, 6, 3, failed(1), false, false, {}, {}}, " 已经导出 3 个文件！"},
      // A showcase without its GIF exported nothing.
      {"showcase not written",
       {5, 0, 5, {}, true, false, QStringLiteral("disk full"), {}},
       " 未能生成动态展示图片！"},
      {"showcase cancelled", {5, 3, 2, {}, true, false, {}, {}}, " 导出已取消，未生成动态展示图片！"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompletionText(c.summary), QString::fromUtf8(c.completion)) << c.what;
  EXPECT_EQ(ProgressText(3, 10), QStringLiteral("正在导出文件 ...\n\n已经完成 3 个文件，共 10 个文件。"));
  EXPECT_EQ(PrePassText(), QStringLiteral("正在进行GIF预处理 ..."));
  const std::pair<FailureKind, const char*> reasons[] = {{FailureKind::Unreadable, "无法读取图片"},
                                                         {FailureKind::FrameMissing, "边框文件不存在"},
                                                         {FailureKind::WatermarkMissing, "水印图片不存在"},
                                                         {FailureKind::WriteFailed, "无法写入文件"},
                                                         {FailureKind::Other, "处理失败"},
                                                         {FailureKind::None, ""}};
  for (const auto& [kind, text] : reasons) EXPECT_EQ(FailureText(kind), QString::fromUtf8(text));
}

TEST_F(ProgressWindowTest, ExportOfRealPhotosEndsAllDone) {
  ProgressWindow window(PlanOf(Photos(3)));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("导出进度"));
  EXPECT_EQ(Control(&window, Id::kClose)->text(), QStringLiteral("取消导出文件"));
  EXPECT_FALSE(Control(&window, Id::kNextBatch)->isVisibleTo(&window));
  EXPECT_FALSE(Control(&window, Id::kOpen)->isVisibleTo(&window));
  ASSERT_TRUE(SpinUntil([&] { return window.IsFinished(); }));

  EXPECT_EQ(Status(&window), QStringLiteral(" 3 个文件全部导出完成！"));
  auto* bar = Control<QProgressBar>(&window, Id::kBar);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(bar->maximum(), 3);
  EXPECT_EQ(Control(&window, Id::kClose)->text(), QStringLiteral("关闭"));
  EXPECT_TRUE(Control(&window, Id::kNextBatch)->isVisibleTo(&window));
  EXPECT_EQ(Control(&window, Id::kNextBatch)->text(), QStringLiteral("处理下一批文件 ..."));
  EXPECT_EQ(Control(&window, Id::kOpen)->text(), QStringLiteral("打开导出目录 ..."));
  // No failure report.
  EXPECT_FALSE(window.findChild<QLabel*>(QStringLiteral("failureSummary"))->isVisibleTo(&window));

  // Three JPEG files, one per photograph (two share a name: the second gets [1]).
  auto files = Outputs(out);
  ASSERT_EQ(files.size(), 3u);
  for (const fs::path& f : files) {
    QImageReader reader(QString::fromStdString(f.string()));
    EXPECT_EQ(reader.format(), QByteArray("jpeg")) << f;
    EXPECT_FALSE(reader.read().isNull()) << f;
  }

  Control(&window, Id::kNextBatch)->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(ProgressWindowTest, ProgressTextCarriesItsLineBreaks) {
  ProgressWindow window(PlanOf(Photos(2)));
  QStringList seen;
  QTimer sample;
  QObject::connect(&sample, &QTimer::timeout, [&] { seen << Status(&window); });
  sample.start(1);
  ASSERT_TRUE(SpinUntil([&] { return window.IsFinished(); }));
  seen << Status(&window);
  const QRegularExpression progress(QStringLiteral("^正在导出文件 ...\n\n已经完成 [0-2] 个文件，共 2 个文件。$"));
  for (const QString& text : seen)
    EXPECT_TRUE(progress.match(text).hasMatch() || text == QStringLiteral(" 2 个文件全部导出完成！"))
        << text.toStdString();
}

TEST_F(ProgressWindowTest, CancelStopsBeforeTheEndAndKeepsTheWindowUntilDone) {
  ProgressWindow window(PlanOf(Photos(12)));
  QPushButton* close = Control(&window, Id::kClose);
  // Escape acts as the cancel button once the third picture was handed out.
  QObject::connect(&window.Job(), &ExportJob::progress, &window, [&window](int handed) {
    if (handed >= 3) window.reject();
  });
  ASSERT_TRUE(SpinUntil([&] { return window.IsFinished(); }));
  const ExportSummary summary = window.Summary();
  EXPECT_TRUE(summary.Cancelled());
  const int handed = summary.total - summary.remaining;
  EXPECT_GE(handed, 3);
  EXPECT_LT(handed, 12);
  EXPECT_EQ(Status(&window), QStringLiteral(" 已经导出 %1 个文件！").arg(handed));
  EXPECT_EQ(close->text(), QStringLiteral("关闭"));
  EXPECT_TRUE(close->isEnabled());
  // Now button 2 closes with cancel.
  close->click();
  EXPECT_EQ(window.result(), QDialog::Rejected);
  // The cancel was the job's: the next run goes to its end.
  ProgressWindow again(PlanOf(Photos(2)));
  ASSERT_TRUE(SpinUntil([&] { return again.IsFinished(); }));
  EXPECT_EQ(Status(&again), QStringLiteral(" 2 个文件全部导出完成！"));
}

TEST_F(ProgressWindowTest, ClosingWhileWorkersRunWaitsForThem) {
  std::atomic<int> handed{0};
  auto window = std::make_unique<ProgressWindow>(PlanOf(Photos(10)));
  QObject::connect(
      &window->Job(), &ExportJob::progress, &window->Job(), [&](int n) { handed = n; }, Qt::DirectConnection);
  // The close button while running only cancels: the window stays.
  window->show();
  EXPECT_TRUE(SpinUntil([&] { return handed >= 1; }));
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  // Destroyed while workers run: it waits for them, and nothing arrives afterwards.
  window.reset();
  const int atEnd = handed;
  EXPECT_LT(atEnd, 10);
  SpinUntil([] { return false; }, 300);
  EXPECT_EQ(handed.load(), atEnd);
}

// The run takes a copy of the real list: closing the window while its workers run ends, the
// list is untouched and serves the next run whole.
TEST_F(ProgressWindowTest, ClosingWhileWorkersTakeFromTheRealListEnds) {
  PictureListWidget list;
  for (const QString& photo : Photos(24)) list.AddFile(photo);
  ASSERT_EQ(list.Count(), 24);
  auto window = std::make_unique<ProgressWindow>(MakeExportPlan(CSetMgr::Instance().Data(), list.Pictures()));
  window->show();
  EXPECT_TRUE(SpinUntil([&] { return Outputs(out).size() >= 2; }));
  window.reset();
  const size_t written = Outputs(out).size();
  EXPECT_LT(written, 24u);
  // Nothing is written after the window has gone.
  SpinUntil([] { return false; }, 300);
  EXPECT_EQ(Outputs(out).size(), written);
  EXPECT_EQ(list.Count(), 24);
  // The list still serves a new run.
  ProgressWindow again(MakeExportPlan(CSetMgr::Instance().Data(), list.Pictures()));
  ASSERT_TRUE(SpinUntil([&] { return again.IsFinished(); }));
  EXPECT_EQ(Status(&again), QStringLiteral(" 24 个文件全部导出完成！"));
}

TEST_F(ProgressWindowTest, ExportFolderThatDisappearsIsReportedPerPicture) {
  ProgressWindow window(PlanOf(Photos(6)));
  // After the second picture the folder is gone and a plain file takes its name.
  std::mutex lock;
  bool gone = false;
  QObject::connect(
      &window.Job(), &ExportJob::progress, &window.Job(),
      [&](int n) {
        std::lock_guard guard(lock);
        if (n < 2 || gone) return;
        // The other worker may be writing into the folder meanwhile: remove until it is gone.
        std::error_code ec;
        for (int tries = 0; tries < 100 && fs::exists(out); ++tries) fs::remove_all(out, ec);
        std::ofstream(out.string()) << "not a folder";
        gone = true;
      },
      Qt::DirectConnection);
  ASSERT_TRUE(SpinUntil([&] { return window.IsFinished(); }));
  const ExportSummary summary = window.Summary();
  EXPECT_FALSE(summary.Cancelled());
  ASSERT_GT(summary.failures.size(), 0);
  EXPECT_EQ(summary.written + summary.failures.size(), 6);
  auto* report = window.findChild<QLabel*>(QStringLiteral("failureSummary"));
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->isVisibleTo(&window));
  EXPECT_TRUE(report->text().startsWith(QStringLiteral("%1 个图片未能导出。").arg(summary.failures.size())));
  auto* list = window.findChild<QTreeWidget*>(QStringLiteral("failureList"));
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isVisibleTo(&window));  // until asked for
  window.findChild<QAbstractButton*>(QStringLiteral("failureToggle"))->click();
  EXPECT_TRUE(list->isVisibleTo(&window));
  EXPECT_EQ(list->topLevelItemCount(), summary.failures.size());
  EXPECT_TRUE(Photos(6).contains(list->topLevelItem(0)->text(0)));
  EXPECT_FALSE(list->topLevelItem(0)->text(1).isEmpty());
}

TEST_F(ProgressWindowTest, ShowcaseGifThatCannotBeWrittenIsReported) {
  CSetMgr& s = CSetMgr::Instance();
  s.set_bPhotoResize(0);
  s.set_bPhotoGIF(1);
  // A folder nobody may create files in, not even root.
  s.set_strExportDir(QStringLiteral("/proc/self/"));
  s.set_strGIFPath(QStringLiteral("/proc/self/show.gif"));
  ProgressWindow window(PlanOf(Photos(2)));
  ASSERT_TRUE(SpinUntil([&] { return window.IsFinished(); }));
  EXPECT_FALSE(window.Summary().gifWritten);
  auto* report = window.findChild<QLabel*>(QStringLiteral("failureSummary"));
  EXPECT_TRUE(report->isVisibleTo(&window));
  EXPECT_TRUE(report->text().contains(QStringLiteral("动态展示图片未能保存"))) << report->text().toStdString();
  EXPECT_EQ(Control(&window, Id::kOpen)->text(), QStringLiteral("打开生成图片"));
}

TEST_F(ProgressWindowTest, GenerateCommandRunsTheExportAndNextBatchClearsTheList) {
  ScriptedDialogs dialogs;
  auto* list = new FakeList;
  list->SetFiles(Photos(3));
  MainWindowOptions options;
  options.list.reset(list);
  options.settings = std::make_unique<FakePanel>();
  options.checkForUpdates = false;
  MainWindow main(std::move(options));
  dialogs.answers = {QString::fromStdString(out.string())};
  QString finalStatus;
  // Once the modal progress window has finished, press "处理下一批文件 ...".
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* progress = qobject_cast<ProgressWindow*>(QApplication::activeModalWidget());
    if (progress && progress->IsFinished()) {
      finalStatus = Status(progress);
      Control(progress, Id::kNextBatch)->click();
    }
  });
  poll.start(20);
  main.findChild<QPushButton*>(QStringLiteral("1056"))->click();
  EXPECT_EQ(finalStatus, QStringLiteral(" 3 个文件全部导出完成！"));
  EXPECT_EQ(Outputs(out).size(), 3u);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_TRUE(dialogs.informed.isEmpty());
}

}  // namespace

// What the finished window says matches what is on disk: the files actually written (a picture
// that failed is not counted, also after a cancel), and for a showcase whether the GIF exists;
// "打开生成图片" is offered only for a GIF that was written.
TEST_F(ProgressWindowTest, CompletionTextsStateWhatIsOnDisk) {
  struct Case {
    const char* what;
    bool showcase;
    int pictures;
    int unreadableAt;  // -1: none
    int cancelAfter;   // cancel once this many pictures were handed out; 0: run to the end
  };
  const Case cases[] = {
      {"plain run", false, 3, -1, 0},
      {"cancel after three with a failure in them", false, 10, 1, 3},
      {"showcase cancelled", true, 10, -1, 3},
      {"showcase done", true, 3, -1, 0},
  };
  const fs::path broken = gallivo::test::freshDir("broken") / "broken.jpg";
  std::ofstream(broken) << "not a picture at all";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSetMgr& s = CSetMgr::Instance();
    const fs::path dir = gallivo::test::freshDir(std::string("disk-") + (c.showcase ? "gif" : "jpg"));
    const fs::path gif = dir / "show.gif";
    s.set_strExportDir(QString::fromStdString(dir.string()) + QLatin1Char('/'));
    s.set_bPhotoGIF(c.showcase ? 1 : 0);
    s.set_strGIFPath(QString::fromStdString(gif.string()));
    QStringList files = Photos(c.pictures);
    if (c.unreadableAt >= 0) files[c.unreadableAt] = QString::fromStdString(broken.string());

    ProgressWindow window(PlanOf(files));
    // Both workers stop at the gate once enough pictures were handed out, until the seller has
    // pressed the cancel button: the cancel lands at a known point.
    std::mutex lock;
    std::condition_variable opened;
    bool atGate = false, gateOpen = c.cancelAfter == 0;
    QObject::connect(&window.Job(), &ExportJob::progress, [&](int handed) {
      std::unique_lock guard(lock);
      if (handed < c.cancelAfter) return;
      atGate = true;
      opened.wait(guard, [&] { return gateOpen; });
    });
    if (c.cancelAfter > 0) {
      ASSERT_TRUE(SpinUntil([&] {
        std::lock_guard guard(lock);
        return atGate;
      }));
      Control(&window, Id::kClose)->click();
      {
        std::lock_guard guard(lock);
        gateOpen = true;
      }
      opened.notify_all();
    }
    ASSERT_TRUE(SpinUntil([&] { return window.IsFinished(); }));
    EXPECT_EQ(window.Summary().Cancelled(), c.cancelAfter > 0);

    QPushButton* open = Control(&window, Id::kOpen);
    auto* report = window.findChild<QLabel*>(QStringLiteral("failureSummary"));
    if (!c.showcase) {
      const int onDisk = int(Outputs(dir).size());
      const QString expected = c.cancelAfter == 0 && c.unreadableAt < 0
                                   ? QStringLiteral(" %1 个文件全部导出完成！").arg(onDisk)
                                   : QStringLiteral(" 已经导出 %1 个文件！").arg(onDisk);
      EXPECT_EQ(Status(&window), expected);
      EXPECT_EQ(report->isVisibleTo(&window), c.unreadableAt >= 0);
      if (c.unreadableAt >= 0) {
        EXPECT_EQ(report->text(), QStringLiteral("1 个图片未能导出。"));
      }
      EXPECT_TRUE(open->isVisibleTo(&window));
      EXPECT_EQ(open->text(), QStringLiteral("打开导出目录 ..."));
    } else if (fs::exists(gif)) {
      EXPECT_EQ(c.cancelAfter, 0);
      EXPECT_EQ(Status(&window), QStringLiteral(" %1 个文件全部导出完成！").arg(c.pictures));
      EXPECT_TRUE(open->isVisibleTo(&window));
      EXPECT_EQ(open->text(), QStringLiteral("打开生成图片"));
    } else {
      EXPECT_GT(c.cancelAfter, 0) << "the finished showcase wrote no GIF";
      EXPECT_EQ(Status(&window), QStringLiteral(" 导出已取消，未生成动态展示图片！"));
      EXPECT_FALSE(Status(&window).contains(QStringLiteral("已经导出"))) << "no file was exported";
      EXPECT_FALSE(open->isVisibleTo(&window)) << "nothing to open";
      EXPECT_TRUE(Outputs(dir).empty());
    }
    EXPECT_TRUE(Control(&window, Id::kNextBatch)->isVisibleTo(&window));
  }
}
