// Enter in an edit box of the real settings panel, inside the real main window, commits the
// edit and nothing else: no button fires, no dialog opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "AppTestSupport.h"
#include "EngineApi.h"
#include "MainWindow.h"
#include "SetMgr.h"
#include "SettingsDialog.h"
#include "SettingsIds.h"

using namespace apptest;

namespace {

struct EnterCase {
  const char* name;
  int edit;           // a panel control's identifier
  const char* typed;  // what the seller types before Enter
  std::function<bool()> stored;
};

// Windows other than the main window that came up while a key was pressed; each one is
// closed at once so that a modal loop cannot hold the test.
QStringList PressKeyWatchingWindows(QWidget* main, QWidget* target, Qt::Key key) {
  QStringList opened;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == main || !w->isVisible()) continue;
      if (!w->isWindow() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
      opened << (w->objectName() + " " + w->windowTitle());
      if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
      else
        w->close();
    }
  });
  watch.start();
  QTest::keyClick(target, key);
  QApplication::processEvents();
  watch.stop();
  return opened;
}

}  // namespace

TEST(MainWindowEnter, EnterInAPanelEditCommitsItAndOpensNothing) {
  QString problem;
  ASSERT_TRUE(BindEngineFrom(QString(GALLIVO_BUILD_DIR) + "/libzelvo.so", &problem)) << problem.toStdString();
  ScriptedDialogs dialogs;
  CSetMgr& s = CSetMgr::Instance();
  s.ResetToDefaults();
  s.set_nResizeSimpleType(3);  // "自定义大小 ...": the width edit is shown
  s.set_bPhotoResize(1);
  s.set_nMarkStyle(0);

  MainWindowOptions options;  // the real list and the real panel
  options.checkForUpdates = false;
  MainWindow window(std::move(options));
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  const EnterCase cases[] = {
      {"watermark text", panelId::kMarkText, "Shop 店铺 A",
       [&] { return s.strMarkText() == QStringLiteral("Shop 店铺 A"); }},
      {"custom width", panelId::kWidthEdit, "640", [&] { return s.nResizeWidth() == 640; }},
      {"showcase speed", panelId::kSpeedEdit, "2.5", [&] { return s.nGIFSpeed() == 2500; }},
      {"canvas width", panelId::kCanvasWidth, "1200", [&] { return s.nCanvasWidth() == 1200; }},
      {"size cap", panelId::kMaxKB, "300", [&] { return s.nMaxFileKB() == 300; }},
  };
  for (const EnterCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* edit = window.findChild<QLineEdit*>(idName(c.edit));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    edit->selectAll();
    // Key by key, each carrying its character (Chinese ones too).
    for (QChar ch : QString::fromUtf8(c.typed))
      QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    EXPECT_FALSE(c.stored()) << "stored before Enter";

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      const QStringList opened = PressKeyWatchingWindows(&window, edit, key);
      EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
      EXPECT_EQ(window.findChildren<SettingsDialog*>().size(), 0);
      EXPECT_TRUE(c.stored()) << "the edit was not committed";
      EXPECT_TRUE(window.isVisible());
      EXPECT_TRUE(edit->hasFocus());
    }
    EXPECT_TRUE(dialogs.informed.isEmpty()) << dialogs.informed.join("\n").toStdString();
  }
}
