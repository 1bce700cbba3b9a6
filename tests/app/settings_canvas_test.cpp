// The canvas and the size cap in the windows: the panel's row and cap field, the dialog's
// canvas page with its validated fields, OK and Cancel.
#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "SettingsDialog.h"
#include "SettingsIds.h"
#include "SettingsPanel.h"
#include "settings_fixture.h"

using namespace settingsTest;

namespace {

void type(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->editingFinished();
}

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
    messages.shown.clear();
    type(c.edit, QString::fromLatin1(c.typed));
    if (*c.message) {
      ASSERT_EQ(messages.shown.size(), 1);
      EXPECT_EQ(messages.shown[0], QString::fromUtf8(c.message));
    } else {
      EXPECT_TRUE(messages.shown.isEmpty());
    }
  }
  EXPECT_EQ(CSetMgr::Instance().nCanvasWidth(), 1200);
  EXPECT_EQ(CSetMgr::Instance().nMaxFileKB(), 300);
  // A size typed in means the canvas is wanted; the cap alone does not switch it.
  EXPECT_TRUE(check->isChecked());
  panel.PanelToSettings();
  EXPECT_EQ(CSetMgr::Instance().bPhotoCanvas(), 1);
}

TEST_F(CanvasViewTest, TheCanvasPageKeepsOnOkAndRestoresOnCancel) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "OK" : "Cancel");
    CSetMgr::Instance().ResetToDefaults();
    SettingsDialog dialog(&pictures, 2, nullptr);
    EXPECT_EQ(find<QTabWidget>(&dialog, dialogId::kTabs)->currentIndex(), 2);
    QWidget* page = find<QWidget>(&dialog, canvasPageId::kPage);
    type(find<QLineEdit>(page, canvasPageId::kHeight), "1000");
    type(find<QLineEdit>(page, canvasPageId::kFill), "95");
    messages.shown.clear();
    type(find<QLineEdit>(page, canvasPageId::kFill), "30");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0], "商品占画布的比例应该在50%到100%之间");
    find<QCheckBox>(page, canvasPageId::kTrim)->click();
    dialogs.colourAnswer = QColor(0xF0, 0x60, 0x30);
    find<QPushButton>(page, canvasPageId::kColour)->click();
    if (keep)
      dialog.accept();
    else
      dialog.reject();
    const CSetMgr& s = CSetMgr::Instance();
    EXPECT_EQ(s.bPhotoCanvas(), keep ? 1 : 0);
    EXPECT_EQ(s.nCanvasHeight(), keep ? 1000 : 800);
    EXPECT_EQ(s.nCanvasFill(), keep ? 95 : 90);
    EXPECT_EQ(s.bCanvasTrim(), keep ? 0 : 1);
    EXPECT_EQ(s.nCanvasColor(), keep ? 0x3060F0 : 0xFFFFFF);
  }
}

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
    ASSERT_TRUE(waitFor([&] { return !weight->text().isEmpty(); })) << "no weight shown";
    const QString text = weight->text();
    QString shape = text;
    shape.replace(QRegularExpression(QStringLiteral("[0-9]+")), QStringLiteral("#"));
    QString wanted = QString::fromUtf8(c.pattern);
    wanted.replace(QLatin1Char('N'), QLatin1Char('#')).replace(QLatin1Char('Q'), QLatin1Char('#'));
    EXPECT_EQ(shape, wanted) << text.toStdString();
    const int kb = QRegularExpression(QStringLiteral("[0-9]+")).match(text).captured().toInt();
    EXPECT_GT(kb, 0);
    if (c.capKB) {
      EXPECT_LE(kb, c.capKB);
    }
    dialog.reject();
  }
}

}  // namespace
