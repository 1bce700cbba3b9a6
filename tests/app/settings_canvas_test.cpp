// The canvas, the size cap, presets and the folder tree in the windows: the panel's rows and
// fields, the preset list, the dialog's canvas page with its validated fields, OK and Cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <fstream>

#include "Presets.h"
#include "SettingsDialog.h"
#include "SettingsIds.h"
#include "SettingsPanel.h"
#include "settings_fixture.h"

using namespace settingsTest;

namespace {

namespace fs = std::filesystem;

// Sets the text and then emits editingFinished by hand, because setText alone does not emit it;
// the panel's check of the field then runs as when a user leaves it.
void type(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->editingFinished();
}

// Each test gets its own fixture object, so pictures added in one test do not carry into the next.
class CanvasViewTest : public SettingsViewTest {
 protected:
  Pictures pictures;
};

TEST_F(CanvasViewTest, ThePanelSwitchesTheCanvasOnWithItsSizeAndHoldsTheCap) {
  SettingsPanel panel(&pictures);
  auto* check = find<QCheckBox>(&panel, panelId::kCanvasCheck);
  auto* width = find<QLineEdit>(&panel, panelId::kCanvasWidth);
  auto* cap = find<QLineEdit>(&panel, panelId::kMaxKB);
  EXPECT_FALSE(check->isChecked());
  EXPECT_EQ(width->text(), "800");
  EXPECT_EQ(cap->text(), "0");
  // Cases run in order against the same panel. The refused width and cap leave the stored values
  // alone, and the last accepted ones, cap 300 and width 1200, are what the checks after the loop
  // expect.
  const struct {
    QLineEdit* edit;
    const char* typed;
    const char* message;  // empty: taken
  } cases[] = {
      {width, "50", "画布宽度应该在100到5000之间"},
      {width, "abc", "画布宽度应该在100到5000之间"},
      {cap, "5", "文件大小上限应该为0（不限）或在10到50000 KB之间"},
      {cap, "0", ""},
      {cap, "300", ""},
      {width, "1200", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Cleared per case so that the count below covers only this case's typing.
    messages.shown.clear();
    type(c.edit, QString::fromLatin1(c.typed));
    // An empty message literal has the terminator as its first character, which selects the branch
    // that expects no message at all.
    if (*c.message) {
      ASSERT_EQ(messages.shown.size(), 1);
      EXPECT_EQ(messages.shown[0], QString::fromUtf8(c.message));
    } else {
      EXPECT_TRUE(messages.shown.isEmpty());
    }
  }
  // Only accepted input reached the settings: width 1200 rather than 50 or abc, and cap 300 rather
  // than 5.
  EXPECT_EQ(CSetMgr::Instance().nCanvasWidth(), 1200);
  EXPECT_EQ(CSetMgr::Instance().nMaxFileKB(), 300);
  // A size typed in means the canvas is wanted; the cap alone does not switch it.
  EXPECT_TRUE(check->isChecked());
  // PanelToSettings copies the checkbox into the settings, which is how the switch that the width
  // turned on ends up as bPhotoCanvas 1.
  panel.PanelToSettings();
  EXPECT_EQ(CSetMgr::Instance().bPhotoCanvas(), 1);
}

// ResetToDefaults at the top of each pass makes the Cancel pass start from the same defaults as
// the OK pass, so its expectations are the plain defaults.
TEST_F(CanvasViewTest, TheCanvasPageKeepsOnOkAndRestoresOnCancel) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "OK" : "Cancel");
    CSetMgr::Instance().ResetToDefaults();
    // The second argument opens the dialog on the tab with index 2, the canvas page.
    SettingsDialog dialog(&pictures, 2, nullptr);
    EXPECT_EQ(find<QTabWidget>(&dialog, dialogId::kTabs)->currentIndex(), 2);
    QWidget* page = find<QWidget>(&dialog, canvasPageId::kPage);
    type(find<QLineEdit>(page, canvasPageId::kHeight), "1000");
    // Fill 95 is accepted first, so the refused 30 that follows has a known value to keep; on OK
    // the fill stays 95.
    type(find<QLineEdit>(page, canvasPageId::kFill), "95");
    messages.shown.clear();
    type(find<QLineEdit>(page, canvasPageId::kFill), "30");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0], "商品占画布的比例应该在50%到100%之间");
    // Trim is on by default, so this click turns it off and OK stores 0.
    find<QCheckBox>(page, canvasPageId::kTrim)->click();
    // The colour answer has red F0, green 60 and blue 30; it is stored blue first as 0x3060F0.
    dialogs.colourAnswer = QColor(0xF0, 0x60, 0x30);
    find<QPushButton>(page, canvasPageId::kColour)->click();
    if (keep)
      dialog.accept();
    else
      dialog.reject();
    const CSetMgr& s = CSetMgr::Instance();
    // No canvas check is clicked, yet OK stores 1 because typing the height switches the canvas
    // on. Cancel leaves the defaults: canvas off, height 800, fill 90, trim on and white.
    EXPECT_EQ(s.bPhotoCanvas(), keep ? 1 : 0);
    EXPECT_EQ(s.nCanvasHeight(), keep ? 1000 : 800);
    EXPECT_EQ(s.nCanvasFill(), keep ? 95 : 90);
    EXPECT_EQ(s.bCanvasTrim(), keep ? 0 : 1);
    EXPECT_EQ(s.nCanvasColor(), keep ? 0x3060F0 : 0xFFFFFF);
  }
}

// Runs once without a cap and once with a 40 KB cap, on a 1600 x 1200 picture with the canvas on.
TEST_F(CanvasViewTest, UnderThePreviewTheWeightOfTheJpegAndWithACapItsQuality) {
  pictures.Add(MakePicture("weighed", 1600, 1200));
  const struct {
    int capKB;
    const char* pattern;  // what the label says, with N and Q for numbers
  } cases[] = {{0, "约 N KB"}, {40, "约 N KB（质量 Q）"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capKB);
    CSetMgr::Instance().ResetToDefaults();
    CSetMgr::Instance().set_bPhotoCanvas(1);
    CSetMgr::Instance().set_nMaxFileKB(c.capKB);
    SettingsDialog dialog(&pictures, 2, nullptr);
    auto* weight = find<QLabel>(&dialog, dialogId::kWeight);
    // The weight arrives after the preview is made, so the label is polled until it has text.
    ASSERT_TRUE(waitFor([&] { return !weight->text().isEmpty(); })) << "no weight shown";
    const QString text = weight->text();
    // Comparing shapes keeps exact numbers out of the test. Every digit run becomes #, and N and Q
    // in the pattern become # too, so a label with 123 KB and quality 85 matches the capped
    // pattern.
    QString shape = text;
    shape.replace(QRegularExpression(QStringLiteral("[0-9]+")), QStringLiteral("#"));
    QString wanted = QString::fromUtf8(c.pattern);
    wanted.replace(QLatin1Char('N'), QLatin1Char('#')).replace(QLatin1Char('Q'), QLatin1Char('#'));
    EXPECT_EQ(shape, wanted) << text.toStdString();
    // The first digit run in the label is the size in KB; under a cap it must not exceed the cap.
    const int kb = QRegularExpression(QStringLiteral("[0-9]+")).match(text).captured().toInt();
    EXPECT_GT(kb, 0);
    if (c.capKB) {
      EXPECT_LE(kb, c.capKB);
    }
    dialog.reject();
  }
}

// Starts from an empty user preset folder that holds one file whose canvas fill, 5, the preset
// loader must refuse.
TEST_F(CanvasViewTest, ThePresetListAppliesSavesAndDeletesPresets) {
  const fs::path user = fs::path(presets::UserFolder().toStdString());
  fs::remove_all(user);
  fs::create_directories(user);
  std::ofstream(user / "坏的.xml") << "<settings><nCanvasFill>5</nCanvasFill></settings>";
  SettingsPanel panel(&pictures);
  auto* list = find<QComboBox>(&panel, panelId::kPresetList);
  auto* state = find<QLabel>(&panel, panelId::kPresetState);
  auto* width = find<QLineEdit>(&panel, panelId::kWidthEdit);
  auto* remove = find<QPushButton>(&panel, panelId::kDeletePreset);
  // A fatal ASSERT inside the lambda leaves only the lambda, not the test. activated is emitted by
  // hand because setCurrentIndex does not emit it.
  auto choose = [&](const QString& name) {
    const int at = list->findText(name);
    ASSERT_GE(at, 0) << name.toStdString();
    list->setCurrentIndex(at);
    emit list->activated(at);
  };
  EXPECT_EQ(list->itemText(0), "（不使用预设）");

  // Applying fills the panel; a change afterwards shows that the preset no longer holds.
  CSetMgr::Instance().set_nMarkSpace(9);
  choose(QStringLiteral("eBay"));
  EXPECT_EQ(width->text(), "1600");
  EXPECT_EQ(CSetMgr::Instance().nJpegQuality(), 90);
  EXPECT_EQ(CSetMgr::Instance().nMarkSpace(), 9);
  EXPECT_EQ(state->text(), "");
  EXPECT_FALSE(remove->isEnabled()) << "a shipped preset cannot be deleted";
  type(width, "1500");
  EXPECT_EQ(state->text(), "（已修改）");

  // A broken preset says why and changes nothing.
  const SettingsData before = CSetMgr::Instance().Data();
  dialogs.informed.clear();
  choose(QStringLiteral("坏的"));
  ASSERT_EQ(dialogs.informed.size(), 1);
  EXPECT_TRUE(dialogs.informed[0].startsWith(QStringLiteral("预设“坏的”无法使用：nCanvasFill"))) << dialogs.informed[0].toStdString();
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(CSetMgr::Instance().nResizeWidth(), before.nResizeWidth);

  // Saved under a name of the user's, chosen, then deleted.
  dialogs.textAnswer = QStringLiteral("我的 主图");
  panel.SavePreset();
  EXPECT_TRUE(fs::exists(user / "我的 主图.xml"));
  EXPECT_EQ(list->currentText(), "我的 主图");
  EXPECT_EQ(state->text(), "");
  EXPECT_TRUE(remove->isEnabled());
  // A slash in the name is refused with a message.
  dialogs.textAnswer = QStringLiteral("a/b");
  dialogs.informed.clear();
  panel.SavePreset();
  ASSERT_EQ(dialogs.informed.size(), 1);
  EXPECT_EQ(dialogs.informed[0], "预设名称不能包含“/”。");
  remove->click();
  EXPECT_FALSE(fs::exists(user / "我的 主图.xml"));
  EXPECT_EQ(list->findText(QStringLiteral("我的 主图")), -1);
}

// The switch is off by default; a click followed by PanelToSettings stores 1.
TEST_F(CanvasViewTest, TheKeepTreeSwitchIsASetting) {
  SettingsPanel panel(&pictures);
  auto* keep = find<QCheckBox>(&panel, panelId::kKeepTree);
  EXPECT_FALSE(keep->isChecked());
  keep->click();
  panel.PanelToSettings();
  EXPECT_EQ(CSetMgr::Instance().bKeepTree(), 1);
}

}  // namespace
