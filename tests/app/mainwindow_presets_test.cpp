// The generate command with several presets, through the real main window, list and panel:
// the presets ticked in the panel make one run whose outputs each write into a folder named
// after their preset, a showcase refuses them, and the run writes what each preset asks for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>

#include "AppTestSupport.h"
#include "EngineApi.h"
#include "ExportJob.h"
#include "GenerateRules.h"
#include "MainWindow.h"
#include "SetMgr.h"
#include "SettingsIds.h"
#include "TestEnv.h"

using namespace apptest;

namespace {

// Wood.jpg and Aqua.jpg must exist in this folder. The first test asserts that before it relies on
// them.
const QString kPhotos = QStringLiteral("/usr/share/backgrounds/mate/nature/");

// This Scene uses the real list and the real panel with the engine library bound. runExport only
// collects each plan and returns false, so nothing is written unless a test runs an ExportJob
// itself.
struct Scene {
  ScriptedDialogs dialogs;
  std::vector<ExportPlan> plans;
  std::unique_ptr<MainWindow> window;

  Scene() {
    QString problem;
    EXPECT_TRUE(BindEngineFrom(QString(GALLIVO_BUILD_DIR) + "/libzelvo.so", &problem)) << problem.toStdString();
    CSetMgr::Instance().ResetToDefaults();
    MainWindowOptions options;  // the real list and the real panel
    options.checkForUpdates = false;
    options.runExport = [this](QWidget*, ExportPlan plan) {
      plans.push_back(std::move(plan));
      return false;
    };
    window = std::make_unique<MainWindow>(std::move(options));
    for (const char* name : {"Wood.jpg", "Aqua.jpg"}) window->List().AddPath(kPhotos + QLatin1String(name));
    // AddPath goes through the list's scanner. Waiting until the scan ends with both files listed
    // keeps a later Generate from meeting the scan refusal.
    EXPECT_TRUE(SpinUntil([this] { return !window->List().IsScanning() && window->List().Count() == 2; }));
  }
  QPushButton* RunPresetsButton() {
    return window->findChild<QPushButton*>(QString::number(panelId::kRunPresets));
  }
  // The items dialog is scripted to answer with these names, and the click opens it.
  // dialogs.itemsOffered then holds the names that were offered.
  void TickPresets(const QStringList& names) {
    dialogs.itemsAnswer = names;
    RunPresetsButton()->click();
  }
};

}  // namespace

TEST(MainWindowPresets, SeveralPresetsMakeOneRunWithAFolderForEach) {
  ASSERT_TRUE(QFileInfo::exists(kPhotos + "Wood.jpg")) << "install the Debian package mate-backgrounds";
  Scene scene;
  ASSERT_NE(scene.RunPresetsButton(), nullptr);
  EXPECT_EQ(scene.RunPresetsButton()->text(), QStringLiteral("多个预设..."));
  scene.TickPresets({"Vendaro主图", "Vendaro详情图", "eBay"});
  EXPECT_TRUE(scene.dialogs.itemsOffered.contains("Etsy"));
  EXPECT_EQ(scene.RunPresetsButton()->text(), QStringLiteral("多个预设（3）..."));

  const QString folder = QString::fromStdString(gallivo::test::freshDir("window-presets").string());
  scene.dialogs.answers = {folder};
  scene.window->Generate();
  ASSERT_EQ(scene.plans.size(), 1u) << scene.dialogs.informed.join("\n").toStdString();
  ExportPlan plan = std::move(scene.plans.front());
  ASSERT_EQ(plan.outputs.size(), 3u);
  // The plan's folder is the chosen one plus a slash. Each output writes into a subfolder named
  // after its preset, and that subfolder already exists before the run starts.
  EXPECT_EQ(plan.ExportFolder(), folder + "/");
  for (const ExportOutput& output : plan.outputs) {
    EXPECT_EQ(output.settings.strExportDir, folder + "/" + output.name + "/");
    EXPECT_TRUE(QFileInfo(output.settings.strExportDir).isDir()) << output.name.toStdString();
  }
  // The settings the window shows stay as they were: the presets went only into the run.
  EXPECT_EQ(CSetMgr::Instance().bPhotoCanvas(), 0);

  ExportJob job(std::move(plan));
  job.Start();
  job.Wait();
  const ExportSummary summary = job.Summary();
  // Two pictures times three presets gives 6 files written. The output names are lower-cased, so
  // Wood.jpg is written as wood.jpg.
  EXPECT_EQ(summary.written, 6);
  EXPECT_TRUE(summary.failures.isEmpty());
  EXPECT_EQ(QImage(folder + "/Vendaro主图/wood.jpg").size(), QSize(800, 800));
  EXPECT_EQ(QImage(folder + "/Vendaro详情图/aqua.jpg").width(), 750);
  EXPECT_EQ(QImage(folder + "/eBay/wood.jpg").width(), 1600);
}

TEST(MainWindowPresets, RefusalsComeBeforeTheFolderIsAsked) {
  Scene scene;
  scene.TickPresets({"eBay", "Etsy"});
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString message;
  };
  const Case cases[] = {
      {"a showcase", [] { CSetMgr::Instance().set_bPhotoGIF(1); }, GenerateText::ShowcaseWithPresets()},
      {"no pictures", [&] { scene.window->List().RemoveAll(); },
       GenerateRefusal(0, CSetMgr::Instance().Data())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene.dialogs.informed.clear();
    scene.dialogs.folderTitles.clear();
    c.arrange();
    // This pushes the singleton into the panel. Generate copies the panel back first, so without
    // this step the panel's older values would undo the change.
    scene.window->Settings().SettingsToPanel();
    scene.window->Generate();
    EXPECT_EQ(scene.dialogs.informed, QStringList{c.message});
    EXPECT_TRUE(scene.dialogs.folderTitles.isEmpty());
    EXPECT_TRUE(scene.plans.empty());
  }
}

// Pictures listed and a scan still adding more: that is what the user is told, not what the
// stored settings (here: no effect at all) would refuse once the list is complete.
TEST(MainWindowPresets, AScanStillRunningIsSaidAsSuch) {
  Scene scene;
  scene.TickPresets({"eBay", "Etsy"});
  CSetMgr& s = CSetMgr::Instance();
  s.set_bPhotoResize(0);
  s.set_bPhotoMark(0);
  s.set_bPhotoFrames(0);
  s.set_bPhotoGIF(0);
  s.set_bPhotoCanvas(0);
  s.set_nMaxFileKB(0);
  scene.window->Settings().SettingsToPanel();
  // A fresh folder queued by path starts a scan. The assertion below relies on that scan still
  // running when it is checked.
  scene.window->List().AddPath(QString::fromStdString(gallivo::test::freshDir("presets-scan").string()));
  ASSERT_TRUE(scene.window->List().IsScanning());
  scene.dialogs.informed.clear();
  scene.window->Generate();
  EXPECT_EQ(scene.dialogs.informed, QStringList{GenerateText::Scanning()});
  EXPECT_TRUE(scene.dialogs.folderTitles.isEmpty());
  EXPECT_TRUE(scene.plans.empty());
  // The test waits for the scan to end before the Scene and its window are destroyed.
  EXPECT_TRUE(SpinUntil([&] { return !scene.window->List().IsScanning(); }));
}

TEST(MainWindowPresets, OneTickedPresetOrACancelledChoiceKeepsTheSingleRun) {
  Scene scene;
  scene.TickPresets({"eBay", "Etsy"});
  // Without a scripted answer the items dialog counts as cancelled. The previous choice of two
  // presets stays, and itemsChecked shows that it was offered as already ticked.
  scene.dialogs.itemsAnswer.reset();  // cancel keeps the choice
  scene.RunPresetsButton()->click();
  EXPECT_EQ(scene.RunPresetsButton()->text(), QStringLiteral("多个预设（2）..."));
  EXPECT_EQ(scene.dialogs.itemsChecked, (QStringList{"eBay", "Etsy"}));
  scene.TickPresets({"eBay"});
  EXPECT_EQ(scene.RunPresetsButton()->text(), QStringLiteral("多个预设..."));
  // A resize effect is set so that the single run is not refused for having no effect. With one
  // ticked preset the plan has no outputs and writes straight into the chosen folder.
  CSetMgr::Instance().set_bPhotoResize(1);
  scene.window->Settings().SettingsToPanel();
  const QString folder = QString::fromStdString(gallivo::test::freshDir("window-one-preset").string());
  scene.dialogs.answers = {folder};
  scene.window->Generate();
  ASSERT_EQ(scene.plans.size(), 1u) << scene.dialogs.informed.join("\n").toStdString();
  EXPECT_TRUE(scene.plans.front().outputs.empty());
  EXPECT_EQ(scene.plans.front().ExportFolder(), folder + "/");
}
