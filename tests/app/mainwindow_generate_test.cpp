// The main window's controls and its generate and clear-list commands: refusals in their
// order with their exact messages, the destination dialogs, the showcase naming rule.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "AppTestSupport.h"
#include "GenerateRules.h"
#include "MainWindow.h"
#include "SetMgr.h"

using namespace apptest;

namespace {

// The exact texts the user sees.
const QString kNoPictures = QStringLiteral("您尚未添加需要处理的图片。请在左侧“添加图片”框内点击“添加图片...”或“添加文件夹...”按钮添加您要处理的图片。");
const QString kNoEffect = QStringLiteral("您尚未选择图片生成效果。请在右侧的“图片生成设置”框内选择生成图片效果。您可以选择配置 “图片瘦身”、“为图片增加边框/圆角”或“为图片增加水印”中的一种或多种效果组合。");
const QString kNoMarkText = QStringLiteral("您尚未输入水印文字。请在输入框中输入您想要显示的水印文字。");
const QString kOnePicture = QStringLiteral("您只添加了一张图片，无法生成动态展示图片。");
const QString kScanning = QStringLiteral("正在添加图片文件过程中……，请稍后点击。");

// Each test builds its own Scene. The constructor resets the settings singleton before the window
// exists, so a setting left by an earlier test cannot leak in. The window gets a fake list, a fake
// panel and scripted dialogs, and its export step is replaced by a lambda that only counts, checks
// and records the plan.
struct Scene {
  ScriptedDialogs dialogs;
  // Scene keeps only raw pointers to the fakes, so a test can drive and inspect them. Ownership
  // goes into options through reset and is then moved into the window's constructor.
  FakeList* list = new FakeList;
  FakePanel* panel = new FakePanel;
  int exports = 0;
  // The lambda returns this as the way the progress window ended. With true (next batch) the
  // window is expected to clear the list. With false it is expected to keep it.
  bool exportAnswer = false;  // what the progress window ends with (true: next batch)
  // This runs inside the export, after the plan is recorded and before the answer is returned. A
  // test can use it to change state as if the user acted while the progress window was open.
  std::function<void()> duringExport;
  ExportPlan lastPlan;
  // Members are destroyed in reverse order, and window is declared last. So the window goes first,
  // while dialogs and the counters still exist.
  std::unique_ptr<MainWindow> window;

  Scene() {
    CSetMgr::Instance().ResetToDefaults();
    MainWindowOptions options;
    options.list.reset(list);
    options.settings.reset(panel);
    options.checkForUpdates = false;
    // The lambda captures this, so it is valid only while the Scene lives. It checks the plan
    // against the list and the settings as they are at the moment of the call.
    options.runExport = [this](QWidget*, ExportPlan plan) {
      ++exports;
      // The run gets the list as it is and the settings as they are when it starts.
      const std::vector<PictureItem> listed = list->pictures.Pictures();
      EXPECT_EQ(plan.pictures.size(), listed.size());
      // Each planned picture must carry the listed file path and its position as index. For
      // example, the third picture must have index 2. The loop runs to the shorter size, so a size
      // mismatch is reported once above instead of indexing past the end.
      for (size_t i = 0; i < std::min(plan.pictures.size(), listed.size()); ++i) {
        EXPECT_EQ(plan.pictures[i].filePath, listed[i].filePath);
        EXPECT_EQ(plan.pictures[i].index, int(i));
      }
      EXPECT_TRUE(plan.settings == CSetMgr::Instance().Data());
      lastPlan = std::move(plan);
      if (duringExport) duringExport();
      return exportAnswer;
    };
    window = std::make_unique<MainWindow>(std::move(options));
  }
  template <class T = QPushButton>
  T* Control(int id) {
    // Controls are found by an object name equal to their decimal identifier, for example 1054
    // becomes "1054". A miss is recorded as a failure, but nullptr is still returned. Callers that
    // dereference the result must ASSERT on it first.
    T* control = window->findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
  }
  // This clicks the real generate button, so it runs the same path a user's click does.
  void Generate() { Control(MainWindowId::kGenerate)->click(); }
};

// These paths are never created on disk. Files(3) gives /pictures/p0.jpg, /pictures/p1.jpg and
// /pictures/p2.jpg.
QStringList Files(int n) {
  QStringList out;
  for (int i = 0; i < n; ++i) out << QStringLiteral("/pictures/p%1.jpg").arg(i);
  return out;
}

}  // namespace

TEST(MainWindowControls, CaptionsIdentifiersAndPlaces) {
  Scene scene;
  struct Case {
    int id;
    const char* caption;
  } buttons[] = {{1047, "添加图片..."}, {1044, "添加文件夹..."}, {1054, "清空列表"}, {1056, "生成图片 ..."}};
  for (const Case& c : buttons) {
    QPushButton* b = scene.Control(c.id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), QString::fromUtf8(c.caption));
  }
  auto* box = scene.Control<QCheckBox>(1037);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("将pkv格式转换成jpg格式"));
  for (int id : {1125, 1126, 1127, 1133}) {
    QLabel* link = scene.Control<QLabel>(id);
    ASSERT_NE(link, nullptr);
    // The program's own help pages (help_pages_test opens each one).
    EXPECT_TRUE(link->text().contains(QStringLiteral("file://")));
    EXPECT_TRUE(link->text().contains(QStringLiteral("/help/")));
  }
  EXPECT_EQ(scene.window->windowTitle(), QStringLiteral("Gallivo"));
  EXPECT_EQ(scene.window->size(), QSize(870, 600));
  // At 870x600 the list starts at (30,105) and is 395 wide and 435 high. That leaves 445 pixels to
  // its right and 60 below it.
  EXPECT_EQ(scene.list->Widget()->geometry(), QRect(30, 105, 870 - 30 - 445, 600 - 105 - 60));
  // The panel is 385 wide at x=465, which is 20 from the right edge. It is 475 high from y=70,
  // leaving 55 below.
  EXPECT_EQ(scene.panel->Widget()->geometry(), QRect(870 - 20 - 385, 70, 385, 600 - 70 - 55));

  // Larger: the list grows, the panel keeps its width and its distance to the right edge.
  scene.window->show();
  scene.window->resize(1200, 800);
  // At 1200x800 the list becomes 725x635. The panel moves to x=795 and grows to 675 high.
  EXPECT_EQ(scene.list->Widget()->geometry(), QRect(30, 105, 1200 - 30 - 445, 800 - 105 - 60));
  EXPECT_EQ(scene.panel->Widget()->geometry(), QRect(1200 - 20 - 385, 70, 385, 800 - 70 - 55));
  // Every control stays inside the window and clear of the others' rows.
  for (QWidget* w : scene.window->findChildren<QWidget*>()) {
    // Only direct children that are not hidden are checked. The check is only that each lies
    // inside the window's rectangle.
    if (w->parentWidget() == scene.window.get() && !w->isHidden()) {
      EXPECT_TRUE(scene.window->rect().contains(w->geometry())) << w->objectName().toStdString();
    }
  }
}

TEST(MainWindowControls, ButtonsReachTheList) {
  Scene scene;
  scene.Control(1047)->click();
  scene.Control(1044)->click();
  EXPECT_EQ(scene.list->addPicturesCalls, 1);
  EXPECT_EQ(scene.list->addFolderCalls, 1);
}

TEST(MainWindowControls, ClearListFollowsTheCountAndWaitsForAScan) {
  Scene scene;
  QPushButton* clear = scene.Control(1054);
  // The clear button follows the list's count. It is disabled while the list is empty and enabled
  // after two files arrive.
  EXPECT_FALSE(clear->isEnabled());
  scene.list->SetFiles(Files(2));
  EXPECT_TRUE(clear->isEnabled());

  // scanning is a plain flag on the fake list, so the window sees a running scan without any
  // thread. While it is set, the click only shows kScanning and RemoveAll is not called.
  scene.list->scanning = true;
  clear->click();
  EXPECT_EQ(scene.dialogs.informed, QStringList{kScanning});
  EXPECT_EQ(scene.list->removeAllCalls, 0);

  scene.list->scanning = false;
  clear->click();
  EXPECT_EQ(scene.list->removeAllCalls, 1);
  // After RemoveAll the count is 0, so the button is disabled again.
  EXPECT_FALSE(clear->isEnabled());
}

TEST(MainWindowControls, PkvCheckBoxAppearsOnceAndSetsTheSetting) {
  Scene scene;
  auto* box = scene.Control<QCheckBox>(1037);
  // The window is shown first because a child of a hidden window never reports isVisible. Without
  // this, the visible expectation after pkvAdded could not pass.
  scene.window->show();
  EXPECT_FALSE(box->isVisible());
  scene.list->FirePkvAdded();
  EXPECT_TRUE(box->isVisible());
  box->click();
  EXPECT_EQ(CSetMgr::Instance().bPkvToJpg(), 1);
  box->click();
  EXPECT_EQ(CSetMgr::Instance().bPkvToJpg(), 0);
}

TEST(MainWindowGenerate, RefusalsInTheirOrder) {
  struct Case {
    const char* name;
    int pictures;
    std::function<void(CSetMgr&)> settings;
    bool scanning;
    QString expected;
  };
  // Each case is built so that every later refusal would also apply, which shows which check wins.
  // With 0 pictures the list message wins over no effect and the scan. With 3 pictures and no
  // effect, kNoEffect wins over the scan.
  const Case cases[] = {
      // The list is checked first, even when no effect is chosen and a scan runs.
      {"empty list", 0, [](CSetMgr&) {}, true, kNoPictures},
      {"no effect", 3, [](CSetMgr&) {}, true, kNoEffect},
      {"default watermark text", 3,
       [](CSetMgr& s) {
         s.set_bPhotoMark(1);
         s.set_nMarkStyle(0);
       },
       true, kNoMarkText},
      {"one picture for a showcase", 1, [](CSetMgr& s) { s.set_bPhotoGIF(1); }, true,
       kOnePicture},
      {"scan running", 2, [](CSetMgr& s) { s.set_bPhotoResize(1); }, true, kScanning},
      {"one picture, showcase and text watermark", 1,
       [](CSetMgr& s) {
         s.set_bPhotoGIF(1);
         s.set_bPhotoMark(1);
       },
       false, kNoMarkText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    c.settings(CSetMgr::Instance());
    scene.list->SetFiles(Files(c.pictures));
    scene.list->scanning = c.scanning;
    // A refusal must leave the stored settings exactly as they were.
    const SettingsData before = CSetMgr::Instance().Data();
    scene.Generate();
    EXPECT_EQ(scene.dialogs.informed, QStringList{c.expected});
    EXPECT_TRUE(scene.dialogs.folderTitles.isEmpty());
    EXPECT_TRUE(scene.dialogs.saveFilters.isEmpty());
    EXPECT_EQ(scene.exports, 0);
    // copies counts how often the fake panel was copied out. It must be exactly one for each
    // click, whatever the refusal.
    EXPECT_EQ(scene.panel->copies, 1);  // the panel was copied first
    EXPECT_TRUE(CSetMgr::Instance().Data() == before);
    EXPECT_EQ(scene.list->Count(), c.pictures);
  }
}

TEST(MainWindowGenerate, WatermarkTextBlocksOnlyInTextMode) {
  struct Case {
    int style;
    const char* text;
    bool refused;
  } cases[] = {{0, "请在此处输入水印文字", true},
               {1, "请在此处输入水印文字", false},  // picture mode
               {0, "小店", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Scene scene;
    CSetMgr::Instance().set_bPhotoMark(1);
    CSetMgr::Instance().set_nMarkStyle(c.style);
    CSetMgr::Instance().set_strMarkText(QString::fromUtf8(c.text));
    scene.list->SetFiles(Files(2));
    scene.Generate();
    EXPECT_EQ(scene.dialogs.informed.contains(kNoMarkText), c.refused);
    // A case that is not refused goes on to the folder browser, because no showcase is set. So it
    // shows exactly one folder title, and a refused case shows none.
    EXPECT_EQ(scene.dialogs.folderTitles.size(), c.refused ? 0 : 1);
  }
}

TEST(MainWindowGenerate, ShowcaseNameGetsGifAppendedByTheRule) {
  struct Case {
    const char* chosen;
    const char* path;
  } cases[] = {{"/out/show.GIF", "/out/show.GIF"},
               {"/out/show", "/out/show.gif"},
               {"/out/show.gif.bak", "/out/show.gif.bak.gif"},
               {"/out/sub dir/a.gif", "/out/sub dir/a.gif"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    Scene scene;
    CSetMgr::Instance().set_bPhotoGIF(1);
    scene.list->SetFiles(Files(2));
    // answers scripts what the next dialog returns. Here it is the name chosen in the save dialog.
    scene.dialogs.answers = {QString::fromUtf8(c.chosen)};
    scene.Generate();
    EXPECT_TRUE(scene.dialogs.informed.isEmpty());
    EXPECT_EQ(scene.dialogs.saveFilters, QStringList{QStringLiteral("导出格式(*.gif)")});
    EXPECT_TRUE(scene.dialogs.folderTitles.isEmpty());
    EXPECT_EQ(CSetMgr::Instance().strGIFPath(), QString::fromUtf8(c.path));
    // The export folder becomes the chosen file's folder plus one slash. For example, "/out/sub
    // dir/a.gif" gives "/out/sub dir/".
    EXPECT_EQ(CSetMgr::Instance().strExportDir(),
              QFileInfo(QString::fromUtf8(c.path)).absolutePath() + QLatin1Char('/'));
    EXPECT_EQ(scene.exports, 1);
    EXPECT_TRUE(scene.lastPlan.Showcase());
    EXPECT_EQ(scene.lastPlan.GifPath(), QString::fromUtf8(c.path));
  }
  EXPECT_EQ(WithGifExtension(QStringLiteral("a.Gif")), QStringLiteral("a.Gif"));
  // A bare "gif" has no suffix of its own, so it gets one: "gif.gif".
  EXPECT_EQ(WithGifExtension(QStringLiteral("gif")), QStringLiteral("gif.gif"));
  EXPECT_EQ(AsExportFolder(QStringLiteral("/")), QStringLiteral("/"));
  // Trailing slashes collapse to one: "/a/b//" becomes "/a/b/", and "/" stays "/".
  EXPECT_EQ(AsExportFolder(QStringLiteral("/a/b//")), QStringLiteral("/a/b/"));
}

TEST(MainWindowGenerate, FolderBrowserForPictures) {
  Scene scene;
  CSetMgr::Instance().set_bPhotoResize(1);
  CSetMgr::Instance().set_strExportDir(QStringLiteral("/old/"));
  scene.list->SetFiles(Files(1));  // one picture is enough without the showcase
  scene.dialogs.answers = {QStringLiteral("/exports/today")};
  scene.Generate();
  EXPECT_EQ(scene.dialogs.folderTitles, QStringList{QStringLiteral("将文件导出到：")});
  // The folder chosen without a trailing slash is stored with one. "/exports/today" becomes
  // "/exports/today/", and the plan uses the same value.
  EXPECT_EQ(CSetMgr::Instance().strExportDir(), QStringLiteral("/exports/today/"));
  EXPECT_EQ(scene.exports, 1);
  EXPECT_EQ(scene.lastPlan.ExportFolder(), QStringLiteral("/exports/today/"));
  EXPECT_FALSE(scene.lastPlan.Showcase());
}

TEST(MainWindowGenerate, CancelInTheDialogsEndsTheCommand) {
  for (int showcase : {0, 1}) {
    SCOPED_TRACE(showcase);
    Scene scene;
    CSetMgr::Instance().set_bPhotoResize(1);
    CSetMgr::Instance().set_bPhotoGIF(showcase);
    CSetMgr::Instance().set_strExportDir(QStringLiteral("/kept/"));
    scene.list->SetFiles(Files(3));
    // An empty answer stands for a cancelled dialog.
    scene.dialogs.answers = {QString()};
    scene.Generate();
    // Exactly one dialog is opened: the folder browser when showcase is 0, the save dialog when it
    // is 1. After a cancel, nothing is exported and neither stored path changes.
    EXPECT_EQ(scene.dialogs.folderTitles.size() + scene.dialogs.saveFilters.size(), 1);
    EXPECT_EQ(scene.exports, 0);
    EXPECT_EQ(CSetMgr::Instance().strExportDir(), QStringLiteral("/kept/"));
    EXPECT_TRUE(CSetMgr::Instance().strGIFPath().isEmpty());
    EXPECT_TRUE(scene.dialogs.informed.isEmpty());
  }
}

TEST(MainWindowGenerate, NextBatchClearsTheListOtherEndingsKeepIt) {
  struct Case {
    bool nextBatch;
    bool scanningAfter;
    int countAfter;
    bool scanMessage;
  } cases[] = {{true, false, 0, false}, {false, false, 3, false}, {true, true, 3, true}};
  for (const Case& c : cases) {
    Scene scene;
    CSetMgr::Instance().set_bPhotoResize(1);
    scene.list->SetFiles(Files(3));
    scene.dialogs.answers = {QStringLiteral("/exports")};
    scene.exportAnswer = c.nextBatch;
    // A folder scan may start while the progress window is open.
    scene.duringExport = [&scene, &c] { scene.list->scanning = c.scanningAfter; };
    scene.Control(MainWindowId::kGenerate)->click();
    EXPECT_EQ(scene.list->Count(), c.countAfter);
    EXPECT_EQ(scene.dialogs.informed.contains(kScanning), c.scanMessage);
  }
}

TEST(MainWindowGenerate, DroppedPathsGoToTheList) {
  Scene scene;
  // The drop handler hands local files and folders over as they are.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/a/B.JPG")), QUrl::fromLocalFile(QStringLiteral("/dir")),
                QUrl(QStringLiteral("https://example.invalid/x.jpg"))});
  scene.window->show();
  QDragEnterEvent enter(QPoint(100, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(scene.window.get(), &enter);
  // The drag enter must be accepted. Otherwise a real drag would never deliver the drop that
  // follows.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(scene.window.get(), &drop);
  EXPECT_EQ(scene.list->added, (QStringList{QStringLiteral("/a/B.JPG"), QStringLiteral("/dir")}));
}
