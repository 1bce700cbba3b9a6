// The settings dialog: its pages, the validated fields, snapshot on OK and Cancel, the
// preview's status texts, picture stepping and the one-worker rule.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "FrameCatalogue.h"
#include "PreviewArea.h"
#include "PreviewWorker.h"
#include "SettingsDialog.h"
#include "SettingsIds.h"
#include "SettingsLists.h"
#include "settings_fixture.h"

using namespace settingsTest;

namespace {

// setCurrentIndex does not emit activated, the signal the dialog reacts to, so it is emitted here
// with the same index.
void choose(QComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

// Typing into a field and leaving it.
void leave(QLineEdit* edit, const QString& text) {
  // Sends a focus-out event straight to the field, as when focus moves away, so the page's
  // handling of a left field runs without the dialog being shown.
  edit->setText(text);
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(edit, &out);
}

// idle is true once the dialog reports no running preview within waitFor's wait, and false if that
// wait runs out.
class DialogTest : public SettingsViewTest {
 protected:
  QWidget* framePage(SettingsDialog& d) { return find<QWidget>(&d, framePageId::kPage); }
  QWidget* markPage(SettingsDialog& d) { return find<QWidget>(&d, markPageId::kPage); }
  bool idle(SettingsDialog& d) { return waitFor([&] { return !d.PreviewRunning(); }); }
  Pictures pictures;
};

// The dialog is opened on each of the first two pages; one snapshot of the settings exists while a
// dialog is open.
TEST_F(DialogTest, OpensOnTheRequestedPageWithItsControls) {
  for (int page : {0, 1}) {
    SettingsDialog dialog(&pictures, page, nullptr);
    EXPECT_EQ(dialog.objectName(), "145");
    EXPECT_EQ(dialog.windowTitle(), "更多图片生成设置");
    auto* tabs = find<QTabWidget>(&dialog, dialogId::kTabs);
    EXPECT_EQ(tabs->currentIndex(), page);
    EXPECT_EQ(tabs->tabText(0), "边框/圆角设置");
    EXPECT_EQ(tabs->tabText(1), "水印设置");
    EXPECT_EQ(findDirect<QPushButton>(&dialog, dialogId::kPrevious)->text(), "上一张");
    EXPECT_EQ(findDirect<QPushButton>(&dialog, dialogId::kNext)->text(), "下一张");
    EXPECT_EQ(CSetMgr::Instance().SnapshotCount(), 1u);
    dialog.reject();
  }
  SettingsDialog dialog(&pictures, 0, nullptr);
  auto* corners = find<QComboBox>(framePage(dialog), framePageId::kCorners);
  ASSERT_EQ(corners->count(), 11);
  EXPECT_EQ(corners->itemText(2), "左下角 ");
  // Lookups whose result is dropped are there only for what find does when no control has that id.
  find<QRadioButton>(framePage(dialog), framePageId::kUseCorners);
  EXPECT_TRUE(find<QRadioButton>(framePage(dialog), framePageId::kUseFrame)->isChecked());
  QWidget* mark = markPage(dialog);
  EXPECT_EQ(find<QComboBox>(mark, markPageId::kFontSize)->count(), 16);
  EXPECT_EQ(find<QComboBox>(mark, markPageId::kFontSize)->currentText(), "22");
  EXPECT_EQ(find<QComboBox>(mark, markPageId::kFont)->currentText(), "黑体");
  EXPECT_EQ(find<QPlainTextEdit>(mark, markPageId::kText)->toPlainText(), "请在此处输入水印文字");
  EXPECT_EQ(find<QPushButton>(mark, markPageId::kChooseFile)->text(), "选择水印文件 ...");
  EXPECT_FALSE(find<QPushButton>(mark, markPageId::kChooseFile)->isEnabled());
  // The rotation slider sits 180 above the rotation, so 180 here stands for rotation 0; the slider
  // test below shows 225 giving 45.
  EXPECT_EQ(find<QSlider>(mark, markPageId::kRotationSlider)->value(), 180);
  EXPECT_EQ(find<QSlider>(mark, markPageId::kTransparencySlider)->value(), 20);
  for (int id : {markPageId::kMoreFonts, markPageId::kFontLabel, markPageId::kFirstLabel, markPageId::kSecondLabel})
    find<QLabel>(mark, id);
  for (int id : {markPageId::kBold, markPageId::kItalic, markPageId::kUnderline}) find<QCheckBox>(mark, id);
  for (int id : {markPageId::kTextMode, markPageId::kPictureMode, markPageId::kAtPosition, markPageId::kTiled})
    find<QRadioButton>(mark, id);
  for (int id : {markPageId::kPicturePath, markPageId::kFirstMargin, markPageId::kSecondMargin, markPageId::kSpacing,
                 markPageId::kRows, markPageId::kRotation, markPageId::kTransparency})
    find<QLineEdit>(mark, id);
  find<QPushButton>(mark, markPageId::kColour);
  dialog.reject();
}

// Cancel must bring back the whole settings, not only the fields touched. The second dialog then
// makes the same kind of edits and keeps them with OK.
TEST_F(DialogTest, OkKeepsCancelRestoresTheWholeSettings) {
  const SettingsData before = CSetMgr::Instance().Data();
  {
    SettingsDialog dialog(&pictures, 1, nullptr);
    QWidget* mark = markPage(dialog);
    find<QCheckBox>(mark, markPageId::kBold)->click();
    choose(find<QComboBox>(mark, markPageId::kPosition), 3);
    // The text is set without leaving the field, so OK itself has to read it; -4 is allowed for
    // rows.
    find<QLineEdit>(mark, markPageId::kRows)->setText("-4");
    find<QRadioButton>(framePage(dialog), framePageId::kUseCorners)->click();
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_EQ(CSetMgr::Instance().Data(), before);
  {
    SettingsDialog dialog(&pictures, 1, nullptr);
    QWidget* mark = markPage(dialog);
    find<QCheckBox>(mark, markPageId::kBold)->click();
    find<QLineEdit>(mark, markPageId::kRows)->setText("-4");
    find<QRadioButton>(framePage(dialog), framePageId::kUseCorners)->click();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  const CSetMgr& s = CSetMgr::Instance();
  EXPECT_EQ(s.bMarkFontBold(), 1);
  EXPECT_EQ(s.nMarkRows(), -4);
  // Clicking the corner radio gives frame type 0. The frame and mark edits set both change bits,
  // and OK drops the snapshot.
  EXPECT_EQ(s.nFrameType(), 0);
  EXPECT_EQ(s.nChangeFlags(), CSetMgr::FrameChanged | CSetMgr::MarkChanged);
  EXPECT_EQ(s.SnapshotCount(), 0u);
}

// Values that no list or control can show, such as font size 23, frame file 999 or a text with CR
// LF line ends, must pass an unchanged OK untouched. No change bit may be set either.
TEST_F(DialogTest, UnchangedPagesSetNoChangeBitEvenWithValuesOutsideTheLists) {
  CSetMgr& s = CSetMgr::Instance();
  // What a hand-edited settings file may hold.
  s.set_nFrameRoundRize(7);
  s.set_nFrameFileIndex(999);
  s.set_nFrameType(4);
  s.set_nMarkPosSimple(12);
  s.set_nMarkPosTopUnit(3);
  s.set_nMarkStyle(2);
  s.set_strMarkText("一\r\n二");
  s.set_strMarkFont("No Such Face");
  s.set_nMarkFontSize(23);
  s.set_nChangeFlags(0);
  const SettingsData before = s.Data();
  SettingsDialog dialog(&pictures, 0, nullptr);
  dialog.accept();
  EXPECT_EQ(s.Data(), before);
}

// In picture mode without a chosen file, OK shows the message and neither closes the dialog nor
// drops the snapshot. Cancel then restores text mode, which is style 0.
TEST_F(DialogTest, OkInPictureModeWithoutAFileShowsItsMessageAndStaysOpen) {
  SettingsDialog dialog(&pictures, 1, nullptr);
  dialog.show();
  find<QRadioButton>(markPage(dialog), markPageId::kPictureMode)->click();
  EXPECT_TRUE(find<QPushButton>(markPage(dialog), markPageId::kChooseFile)->isEnabled());
  findDirect<QPushButton>(&dialog, dialogId::kOk)->click();
  ASSERT_EQ(dialogs.informed.size(), 1);
  EXPECT_EQ(dialogs.informed[0], "您尚未添加水印文件。请点击“选择水印文件...”按钮，选择一个水印文件。");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(CSetMgr::Instance().SnapshotCount(), 1u);
  dialog.reject();
  EXPECT_EQ(CSetMgr::Instance().SnapshotCount(), 0u);
  EXPECT_EQ(CSetMgr::Instance().nMarkStyle(), 0);
}

// A folder, a missing file and a cancelled choice (an empty answer) must each leave the path field
// empty. Only the existing PNG fills it, and picture mode stays selected in every case.
TEST_F(DialogTest, ChosenWatermarkFileMustBeAFile) {
  const std::filesystem::path dir = gallivo::test::freshDir("marks");
  const std::filesystem::path logo = dir / "logo.png";
  // A 20 x 10 PNG, so that the last case names a real file.
  QImage(20, 10, QImage::Format_ARGB32).save(QString::fromStdString(logo.string()));
  struct Case {
    QString answer;
    QString path;  // what the path field shows afterwards
  } cases[] = {{QString::fromStdString(dir.string()), ""},             // a folder
               {QString::fromStdString((dir / "gone.png").string()), ""},  // missing
               {"", ""},                                               // cancelled
               {QString::fromStdString(logo.string()), QString::fromStdString(logo.string())}};
  for (const Case& c : cases) {
    SettingsDialog dialog(&pictures, 1, nullptr);
    dialogs.fileAnswer = c.answer;
    find<QRadioButton>(markPage(dialog), markPageId::kPictureMode)->click();
    find<QPushButton>(markPage(dialog), markPageId::kChooseFile)->click();
    EXPECT_EQ(find<QLineEdit>(markPage(dialog), markPageId::kPicturePath)->text(), c.path) << c.answer.toStdString();
    EXPECT_TRUE(find<QRadioButton>(markPage(dialog), markPageId::kPictureMode)->isChecked());
    dialog.reject();
  }
}

// Every refused entry, from non-numbers to 0 and 99999 outside 1 to 3000, shows the same message,
// puts 22 back in the box and leaves the setting at 22.
TEST_F(DialogTest, FontSizeTypedOutOfRangeIsRefusedWithItsMessage) {
  SettingsDialog dialog(&pictures, 1, nullptr);
  auto* size = find<QComboBox>(markPage(dialog), markPageId::kFontSize);
  for (const char* typed : {"abc", "", "-5", "99999", "0"}) {
    messages.shown.clear();
    size->setEditText(QString::fromLatin1(typed));
    // setEditText emits no editingFinished, so it is emitted from the combo's line edit.
    emit size->lineEdit()->editingFinished();
    ASSERT_EQ(messages.shown.size(), 1) << typed;
    EXPECT_EQ(messages.shown[0], "字体大小应该在1到3000之间");
    EXPECT_EQ(size->currentText(), "22") << typed;
    EXPECT_EQ(CSetMgr::Instance().nMarkFontSize(), 22);
  }
  messages.shown.clear();
  size->setEditText("130");
  emit size->lineEdit()->editingFinished();
  EXPECT_TRUE(messages.shown.isEmpty());
  EXPECT_EQ(CSetMgr::Instance().nMarkFontSize(), 130);
  dialog.accept();
  EXPECT_EQ(CSetMgr::Instance().nMarkFontSize(), 130);
}

// Leaving the rows field checks the other fields too. Margin 1001 and spacing -1 are refused with
// messages in field order and fall back to 15 and 20, while the checks go on to accept 40 and
// rotation -90.
TEST_F(DialogTest, LeavingAFieldChecksEveryFieldAndGoesOnAfterARefusal) {
  SettingsDialog dialog(&pictures, 1, nullptr);
  QWidget* mark = markPage(dialog);
  auto* first = find<QLineEdit>(mark, markPageId::kFirstMargin);
  auto* second = find<QLineEdit>(mark, markPageId::kSecondMargin);
  auto* spacing = find<QLineEdit>(mark, markPageId::kSpacing);
  auto* rotation = find<QLineEdit>(mark, markPageId::kRotation);
  auto* transparency = find<QLineEdit>(mark, markPageId::kTransparency);
  first->setText("1001");
  second->setText("40");
  spacing->setText("-1");
  rotation->setText("-90");
  transparency->setText("150");
  leave(find<QLineEdit>(mark, markPageId::kRows), "3");
  EXPECT_EQ(messages.shown, (QStringList{"边距应该在0到1000之间", "间距应该在0到1000之间"}));
  const CSetMgr& s = CSetMgr::Instance();
  EXPECT_EQ(first->text(), "15");
  EXPECT_EQ(s.nMarkPosTop(), 15);
  EXPECT_EQ(s.nMarkPosLeft(), 40);
  EXPECT_EQ(spacing->text(), "20");
  EXPECT_EQ(s.nMarkSpace(), 20);
  EXPECT_EQ(s.nMarkRotate(), -90);
  // Rotation -90 plus 180 puts the rotation slider at 90.
  EXPECT_EQ(find<QSlider>(mark, markPageId::kRotationSlider)->value(), 90);
  // Transparency out of range is dropped without a message.
  EXPECT_EQ(s.nMarkTransparent(), 20);
  EXPECT_EQ(find<QSlider>(mark, markPageId::kTransparencySlider)->value(), 20);
  EXPECT_EQ(s.bReportInvalid(), 0);
  dialog.reject();
}

// Moving a slider writes its edit. Rotation slider 225 minus 180 gives 45, while the transparency
// slider and its edit share one scale, so 50 gives 50.
TEST_F(DialogTest, SlidersWriteTheirEdits) {
  SettingsDialog dialog(&pictures, 1, nullptr);
  QWidget* mark = markPage(dialog);
  find<QSlider>(mark, markPageId::kRotationSlider)->setValue(225);
  EXPECT_EQ(find<QLineEdit>(mark, markPageId::kRotation)->text(), "45");
  find<QSlider>(mark, markPageId::kTransparencySlider)->setValue(50);
  EXPECT_EQ(find<QLineEdit>(mark, markPageId::kTransparency)->text(), "50");
  dialog.accept();
  EXPECT_EQ(CSetMgr::Instance().nMarkRotate(), 45);
  EXPECT_EQ(CSetMgr::Instance().nMarkTransparent(), 50);
}

// Lists the labels of the two margin rows for each of the nine positions, with nullptr where that
// row is hidden. Positions 4 to 7 show one row and position 8 shows none.
TEST_F(DialogTest, MarginRowsFollowThePositionAndResetTo15) {
  struct Rows {
    const char16_t* first;
    const char16_t* second;
  } expected[] = {{u"下边距", u"右边距"}, {u"下边距", u"左边距"}, {u"上边距", u"左边距"},
                  {u"上边距", u"右边距"}, {u"下边距", nullptr},  {u"上边距", nullptr},
                  {u"左边距", nullptr},  {u"右边距", nullptr},  {nullptr, nullptr}};
  SettingsDialog dialog(&pictures, 1, nullptr);
  QWidget* mark = markPage(dialog);
  auto* position = find<QComboBox>(mark, markPageId::kPosition);
  // Both margins are set away from 15 before each choice, so the reset to 15 is seen even for rows
  // that the new position hides.
  for (int pos = 0; pos < 9; ++pos) {
    find<QLineEdit>(mark, markPageId::kFirstMargin)->setText("70");
    find<QLineEdit>(mark, markPageId::kSecondMargin)->setText("80");
    choose(position, pos);
    EXPECT_EQ(find<QLineEdit>(mark, markPageId::kFirstMargin)->text(), "15");
    EXPECT_EQ(find<QLineEdit>(mark, markPageId::kSecondMargin)->text(), "15");
    auto rowShows = [&](int label, int edit, int unit, const char16_t* text) {
      // isHidden is used rather than isVisible because the dialog is never shown, so isVisible
      // would be false for every row.
      EXPECT_EQ(!find<QWidget>(mark, label)->isHidden(), text != nullptr) << pos;
      EXPECT_EQ(!find<QWidget>(mark, edit)->isHidden(), text != nullptr) << pos;
      EXPECT_EQ(!find<QWidget>(mark, unit)->isHidden(), text != nullptr) << pos;
      if (text) {
        EXPECT_EQ(find<QLabel>(mark, label)->text(), QString::fromUtf16(text)) << pos;
      }
    };
    rowShows(markPageId::kFirstLabel, markPageId::kFirstMargin, markPageId::kFirstUnit, expected[pos].first);
    rowShows(markPageId::kSecondLabel, markPageId::kSecondMargin, markPageId::kSecondUnit, expected[pos].second);
  }
  // The unit lists reset the margins too.
  find<QLineEdit>(mark, markPageId::kFirstMargin)->setText("70");
  // Choosing in a unit list resets that row's margin as well.
  choose(find<QComboBox>(mark, markPageId::kFirstUnit), 0);
  EXPECT_EQ(find<QLineEdit>(mark, markPageId::kFirstMargin)->text(), "15");
  dialog.reject();
}

// Red 0x12, green 0x34 and blue 0x56 are stored blue first, as 0x563412.
TEST_F(DialogTest, ColourButtonStoresTheChosenColourAsBgr) {
  SettingsDialog dialog(&pictures, 1, nullptr);
  dialogs.colourAnswer = QColor(0x12, 0x34, 0x56);
  find<QPushButton>(markPage(dialog), markPageId::kColour)->click();
  dialog.accept();
  EXPECT_EQ(CSetMgr::Instance().nMarkColor(), 0x563412);
}

// textEdited is emitted directly because setText does not emit it. The page's timer then runs with
// a 1000 ms interval, and Cancel stops it.
TEST_F(DialogTest, TypingRestartsTheOneSecondTimer) {
  SettingsDialog dialog(&pictures, 1, nullptr);
  auto* rows = find<QLineEdit>(markPage(dialog), markPageId::kRows);
  auto* timer = markPage(dialog)->findChild<QTimer*>();
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  emit rows->textEdited("5");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);
  dialog.reject();
  EXPECT_FALSE(timer->isActive());
}

// With no pictures no worker starts, and next and previous leave the index at 0 and the status
// text unchanged.
TEST_F(DialogTest, EmptyListShowsItsStatusAndTheButtonsDoNothing) {
  SettingsDialog dialog(&pictures, 0, nullptr);
  EXPECT_EQ(dialog.Preview()->Status(), "您还未导入任何图像 ...");
  EXPECT_FALSE(dialog.PreviewRunning());
  findDirect<QPushButton>(&dialog, dialogId::kNext)->click();
  findDirect<QPushButton>(&dialog, dialogId::kPrevious)->click();
  EXPECT_EQ(dialog.PreviewIndex(), 0);
  EXPECT_FALSE(dialog.PreviewRunning());
  EXPECT_EQ(dialog.Preview()->Status(), "您还未导入任何图像 ...");
  dialog.reject();
}

// The widths are 40, 50 and 60, so the shown width tells which picture was previewed. Previous
// from the first picture wraps to index 2, and next from the last wraps back to 0.
TEST_F(DialogTest, NextAndPreviousWrapAround) {
  for (int i = 0; i < 3; ++i) pictures.Add(MakePicture("p" + std::to_string(i), 40 + 10 * i, 30));
  SettingsDialog dialog(&pictures, 0, nullptr);
  // The status is set while the first run is still going and cleared when it ends.
  EXPECT_EQ(dialog.Preview()->Status(), "正在生成预览 ...");
  ASSERT_TRUE(idle(dialog));
  EXPECT_EQ(dialog.Preview()->Picture().width(), 40);
  EXPECT_TRUE(dialog.Preview()->Status().isEmpty());
  auto* next = findDirect<QPushButton>(&dialog, dialogId::kNext);
  auto* previous = findDirect<QPushButton>(&dialog, dialogId::kPrevious);
  previous->click();
  EXPECT_EQ(dialog.PreviewIndex(), 2);
  ASSERT_TRUE(idle(dialog));
  EXPECT_EQ(dialog.Preview()->Picture().width(), 60);
  next->click();
  EXPECT_EQ(dialog.PreviewIndex(), 0);
  ASSERT_TRUE(idle(dialog));
  EXPECT_EQ(dialog.Preview()->Picture().width(), 40);
  dialog.reject();
}

TEST_F(DialogTest, NextWhileAPreviewRunsStartsNoSecondWorker) {
  // The pictures are 1000, 1200 and 1400 by 500. The opening run is still going when next is
  // clicked twice, so the index moves to 2 and one request waits instead of a second worker
  // starting.
  for (int i = 0; i < 3; ++i) pictures.Add(MakePicture("q" + std::to_string(i), 1000 + 200 * i, 500));
  SettingsDialog dialog(&pictures, 0, nullptr);
  int idles = 0;
  // Counts each time the dialog reports that its preview fell idle.
  QObject::connect(&dialog, &SettingsDialog::previewIdle, [&] { ++idles; });
  ASSERT_TRUE(dialog.PreviewRunning());  // its end is only known through the event loop
  auto* next = findDirect<QPushButton>(&dialog, dialogId::kNext);
  next->click();
  next->click();
  EXPECT_TRUE(dialog.PreviewPending());
  EXPECT_EQ(dialog.PreviewIndex(), 2);
  ASSERT_TRUE(waitFor([&] { return idles > 0; }));
  // One run for the opening, one for the pending request: the picture is the last one asked for.
  EXPECT_EQ(idles, 1);
  EXPECT_FALSE(dialog.PreviewPending());
  // The last picture, 1400 by 500, scaled to width 320 gives a height of 500 x 320 / 1400 = 114.3,
  // shown as 114.
  EXPECT_EQ(dialog.Preview()->Picture().size(), QSize(320, 114));
  dialog.reject();
}

TEST_F(DialogTest, ClosingWhileAPreviewRunsIsSafe) {
  // A 3000 x 2000 picture keeps the run going while the dialog is accepted or rejected and then
  // destroyed.
  pictures.Add(MakePicture("big", 3000, 2000));
  for (bool ok : {false, true}) {
    auto dialog = std::make_unique<SettingsDialog>(&pictures, 1, nullptr);
    findDirect<QPushButton>(dialog.get(), dialogId::kNext)->click();
    ASSERT_TRUE(dialog->PreviewRunning());
    if (ok)
      dialog->accept();
    else
      dialog->reject();
    dialog.reset();
    // Results still queued for the dialog are dropped.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // No snapshot survives either way out.
    EXPECT_EQ(CSetMgr::Instance().SnapshotCount(), 0u);
  }
  // Destroyed without OK or Cancel: undone like Cancel.
  const SettingsData before = CSetMgr::Instance().Data();
  {
    // Leaving this scope destroys the dialog without OK or Cancel.
    SettingsDialog dialog(&pictures, 0, nullptr);
    find<QRadioButton>(framePage(dialog), framePageId::kUseCorners)->click();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(CSetMgr::Instance().Data(), before);
}

// A file that cannot be decoded ends the run with no picture and an empty status.
TEST_F(DialogTest, UnreadablePictureEndsThePreviewQuietly) {
  const std::filesystem::path dir = gallivo::test::freshDir("broken");
  const std::filesystem::path broken = dir / "broken.jpg";
  // A JPEG start marker and nothing else: the loader must refuse it.
  std::ofstream(broken, std::ios::binary) << "\xFF\xD8\xFF";
  pictures.Add(QString::fromStdString(broken.string()));
  SettingsDialog dialog(&pictures, 0, nullptr);
  ASSERT_TRUE(idle(dialog));
  EXPECT_TRUE(dialog.Preview()->Picture().isNull());
  EXPECT_TRUE(dialog.Preview()->Status().isEmpty());
  dialog.reject();
}

class CatalogueTest : public DialogTest {
 protected:
  // The catalogue is a shared instance, so TearDown clears it and later tests do not see these
  // entries.
  void TearDown() override {
    FrameCatalogue::Instance().Clear();
    DialogTest::TearDown();
  }
  // A catalogue of n entries; every entry but the first has a preview picture.
  void WriteCatalogue(int n) {
    // A fresh folder for each count keeps files from an earlier count out.
    const std::filesystem::path dir = gallivo::test::freshDir("frames" + std::to_string(n));
    std::ofstream xml(dir / "frames_config.xml");
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><frames>";
    for (int i = 0; i < n; ++i)
      xml << "<item><frame_name>边框" << i << "</frame_name><frame_path>f" << i
          << ".frm</frame_path><preview_path>p" << i << ".png</preview_path></item>";
    xml << "</frames></root>";
    xml.close();
    QImage preview(60, 40, QImage::Format_RGB32);
    preview.fill(Qt::red);
    // Preview images are written for entries 1 up to 4, or up to n - 1 when n is smaller; entry 0
    // and entries from 5 on get no image file.
    for (int i = 1; i < std::min(n, 5); ++i) preview.save(QString::fromStdString((dir / ("p" + std::to_string(i) + ".png")).string()));
    // Cleared before loading, so that only this count's entries are listed.
    FrameCatalogue::Instance().Clear();
    ASSERT_TRUE(FrameCatalogue::Instance().LoadCatalogueFrom(
        QString::fromStdString((dir / "frames_config.xml").string()), QString::fromStdString(dir.string())));
  }
};

TEST_F(CatalogueTest, FrameViewListsTheCatalogue) {
  // For 0, 3 and 500 entries the list holds exactly n items; with none, OK keeps frame file index
  // 0.
  for (int n : {0, 3, 500}) {
    WriteCatalogue(n);
    CSetMgr::Instance().set_nFrameFileIndex(0);
    SettingsDialog dialog(&pictures, 0, nullptr);
    auto* view = framePage(dialog)->findChild<QListWidget*>(framePageId::kFrameView);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->count(), n);
    if (n == 0) {
      dialog.accept();
      EXPECT_EQ(CSetMgr::Instance().nFrameFileIndex(), 0);
      continue;
    }
    // The first entry's preview is missing: listed with its name only.
    EXPECT_TRUE(view->item(0)->icon().isNull());
    EXPECT_FALSE(view->item(1)->icon().isNull());
    EXPECT_EQ(view->item(n - 1)->text(), QStringLiteral("边框%1").arg(n - 1));
    // Choosing the last row and pressing OK stores its index and sets the frame change bit.
    view->setCurrentRow(n - 1);
    dialog.accept();
    EXPECT_EQ(CSetMgr::Instance().nFrameFileIndex(), n - 1);
    EXPECT_EQ(CSetMgr::Instance().nChangeFlags() & CSetMgr::FrameChanged, CSetMgr::FrameChanged);
  }
}

}  // namespace

namespace {

// Holds the first preview run that reaches its end until the test opens the gate (or, so that
// a dialog that waits for its preview cannot hang the test, a watchdog does after a long while
// and says so). Later runs pass straight through.
class RunGate {
 public:
  RunGate() {
    // This is the hook the worker calls at the end of each run. The first call counts itself,
    // marks holding, wakes any waiters and blocks until open_ is set; once held_ is above 0, every
    // later call returns at once.
    PreviewWorker::SetRunEndHook([this] {
      std::unique_lock guard(lock_);
      if (held_++ > 0) return;
      holding_ = true;
      changed_.notify_all();
      changed_.wait(guard, [this] { return open_; });
      holding_ = false;
    });
    // The watchdog waits up to 20 seconds for open_. If it never comes, the watchdog opens the
    // gate itself and records that, so a test that blocked on the preview fails instead of
    // hanging.
    watchdog_ = std::thread([this] {
      std::unique_lock guard(lock_);
      if (!changed_.wait_for(guard, std::chrono::seconds(20), [this] { return open_; })) {
        watchdogOpened_ = true;
        open_ = true;
        changed_.notify_all();
      }
    });
  }
  // Opens the gate first so the watchdog ends and can be joined. It then waits for the held run to
  // leave the hook, which still points at this gate, and only then clears the hook.
  ~RunGate() {
    Open();
    watchdog_.join();
    // The held run may still be posting; the hook goes only once it has let go.
    waitFor([this] {
      std::lock_guard guard(lock_);
      return !holding_;
    });
    PreviewWorker::SetRunEndHook({});
  }
  bool Holding() {
    std::lock_guard guard(lock_);
    return holding_;
  }
  bool WatchdogOpened() {
    std::lock_guard guard(lock_);
    return watchdogOpened_;
  }
  void Open() {
    std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int held_ = 0;
  // holding_ is true only while the first run waits in the hook; open_, once set, stays set.
  bool holding_ = false, open_ = false, watchdogOpened_ = false;
  std::thread watchdog_;
};

}  // namespace

// A preview that ends after a newer one was asked for shows nothing: only the newest request's
// picture reaches the preview area.
TEST_F(DialogTest, ALateResultDoesNotReachANewerPreview) {
  pictures.Add(MakePicture("wide", 640, 320));    // previewed 320 x 160
  pictures.Add(MakePicture("square", 200, 200));  // previewed 200 x 200
  RunGate gate;
  // Opening the dialog starts the wide picture's run, which the gate holds at its end.
  SettingsDialog dialog(&pictures, 1, nullptr);
  ASSERT_TRUE(waitFor([&] { return gate.Holding(); }));
  findDirect<QPushButton>(&dialog, dialogId::kNext)->click();  // the newer request
  // Every picture the area shows while the runs end, sampled as the event loop turns; a
  // stale one would stay up while the newer preview runs.
  QList<QSize> shown;
  // Records each new non-empty size the area shows and skips repeats, so even a brief stale
  // picture would appear in the list.
  auto sample = [&] {
    const QSize size = dialog.Preview()->Picture().size();
    if (!size.isEmpty() && (shown.isEmpty() || shown.back() != size)) shown << size;
  };
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, sample);
  // A 1 ms timer samples on every turn of the event loop while the runs end.
  watch.start(1);
  // The gate is released only now, after the newer request was made, so the first run's result
  // comes late.
  gate.Open();
  ASSERT_TRUE(idle(dialog));
  QCoreApplication::processEvents();
  watch.stop();
  sample();
  // Only the square's 200 x 200 was ever shown; the wide picture's 320 x 160 never reached the
  // area.
  EXPECT_EQ(shown, QList<QSize>{QSize(200, 200)});
  EXPECT_EQ(dialog.Preview()->Picture().size(), QSize(200, 200));
  // False means the test, not the watchdog, opened the gate.
  EXPECT_FALSE(gate.WatchdogOpened());
  dialog.reject();
}

// Leaving a watermark field, OK, Cancel and closing never wait for a running preview: with the
// preview held at its end, each returns; the held run ends later without reaching anything.
TEST_F(DialogTest, NothingWaitsForARunningPreview) {
  pictures.Add(MakePicture("held", 640, 320));
  enum class Act { LeaveField, Ok, Cancel, Destroy };
  // Each action is tried with its own gate and dialog while the opening run is held at its end.
  for (Act act : {Act::LeaveField, Act::Ok, Act::Cancel, Act::Destroy}) {
    SCOPED_TRACE(int(act));
    RunGate gate;
    auto dialog = std::make_unique<SettingsDialog>(&pictures, 1, nullptr);
    ASSERT_TRUE(waitFor([&] { return gate.Holding(); }));
    switch (act) {
      case Act::LeaveField:
        leave(find<QLineEdit>(markPage(*dialog), markPageId::kSpacing), "12");
        // The spacing is stored while the run is still held, so leaving the field did not wait.
        EXPECT_EQ(CSetMgr::Instance().nMarkSpace(), 12);
        break;
      case Act::Ok: findDirect<QPushButton>(dialog.get(), dialogId::kOk)->click(); break;
      case Act::Cancel: findDirect<QPushButton>(dialog.get(), dialogId::kCancel)->click(); break;
      case Act::Destroy: break;
    }
    // For every other action the dialog is destroyed while the run is still held.
    if (act != Act::LeaveField) dialog.reset();
    // Had any step waited for the preview, it would have returned only after the watchdog opened
    // the gate, 20 seconds later.
    EXPECT_FALSE(gate.WatchdogOpened()) << "waited for the preview";
    // Still holding means the run has not ended, so nothing above was let through by its end.
    EXPECT_TRUE(gate.Holding());
    gate.Open();
    if (dialog) {
      // The field's change starts the preview of the new settings once the old one has ended.
      ASSERT_TRUE(idle(*dialog));
      EXPECT_FALSE(dialog->Preview()->Picture().isNull());
      dialog->reject();
      dialog.reset();
    }
    // Each way out leaves no snapshot behind.
    EXPECT_EQ(CSetMgr::Instance().SnapshotCount(), 0u);
  }
}
