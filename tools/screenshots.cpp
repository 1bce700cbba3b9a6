// Drives the real windows with a few photographs in the list and writes screenshots:
// the main window (default and larger size), the list with a selection and its tile menu open,
// the settings dialog on each page, the progress window after an export, and Qt's own file
// dialog. In the interface language of the environment (GALLIVO_LANG and the locale): English
// shots get "-en" before ".png". Run under Xvfb by tools/screenshots.sh.
// Usage: gallivo_screenshots [--list-only <suffix>] <output folder> <export folder> <picture>...
//   --list-only: just the main window and the list's menu, named with the suffix (the run at
//   QT_SCALE_FACTOR=2).
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QFileDialog>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "EngineApi.h"
#include "ExportPlan.h"
#include "InterfaceLanguage.h"
#include "MainWindow.h"
#include "PictureListWidget.h"
#include "PictureTileView.h"
#include "ProgressWindow.h"
#include "SetMgr.h"
#include "SettingsDialog.h"

namespace {

void Spin(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool SpinUntil(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// What the X server shows of the window (no decorations: Xvfb runs no window manager).
bool Shoot(QWidget* window, const QString& file) {
  Spin(300);
  QPixmap shot = window->screen()->grabWindow(window->winId());
  if (shot.isNull() || !shot.save(file, "PNG")) {
    std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s %dx%d\n", qPrintable(file), shot.width(), shot.height());
  return true;
}

// The screen's pixels over a rectangle: a window together with its popup menu.
bool ShootArea(QScreen* screen, const QRect& area, const QString& file) {
  Spin(300);
  QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  if (shot.isNull() || !shot.save(file, "PNG")) {
    std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s %dx%d\n", qPrintable(file), shot.width(), shot.height());
  return true;
}

// Tiles 2 to 4 selected (a click and a Shift-click), then the right click on the third.
QMenu* OpenTileMenu(PictureListWidget* list) {
  PictureTileView* view = list->View();
  QWidget* port = view->viewport();
  auto click = [&](int index, Qt::KeyboardModifiers mods, Qt::MouseButton button) {
    const QPoint at = view->TileRect(index).topLeft() + QPoint(40, 30);
    QMouseEvent down(QEvent::MouseButtonPress, at, port->mapToGlobal(at), button, button, mods);
    QApplication::sendEvent(port, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, port->mapToGlobal(at), button, Qt::NoButton, mods);
    QApplication::sendEvent(port, &up);
    return at;
  };
  click(1, Qt::NoModifier, Qt::LeftButton);
  click(3, Qt::ShiftModifier, Qt::LeftButton);
  const QPoint at = click(2, Qt::NoModifier, Qt::RightButton);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
  QApplication::sendEvent(port, &menuEvent);
  Spin(300);
  return list->findChild<QMenu*>(QString::number(PictureListWidget::kTileMenu));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool english = InstallTranslators(app) == InterfaceLanguage::English;
  QApplication::setApplicationName(QStringLiteral("Gallivo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Gallivo"));
  QString suffix;
  const bool listOnly = argc > 2 && QByteArray(argv[1]) == "--list-only";
  if (listOnly) {
    suffix = QString::fromLocal8Bit(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s [--list-only <suffix>] <output folder> <export folder> <picture>...\n",
                 argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  auto shotFile = [&](const QString& name) {
    return folder.filePath(english ? QString(name).replace(QStringLiteral(".png"), QStringLiteral("-en.png"))
                                   : name);
  };
  const QString exportDir = QString::fromLocal8Bit(argv[2]);
  QString problem;
  if (!BindEngine(&problem)) {
    std::fprintf(stderr, "screenshots: %s\n", qPrintable(problem));
    return 1;
  }
  CSetMgr& settings = CSetMgr::Instance();
  settings.ResetToDefaults();
  settings.set_bPhotoResize(1);
  settings.set_bPhotoFrames(1);
  settings.set_bPhotoMark(1);
  settings.set_strMarkText(english ? QStringLiteral("Vendaro Shop") : QStringLiteral("Vendaro 小店"));
  settings.set_strExportDir(exportDir.endsWith(QLatin1Char('/')) ? exportDir
                                                                  : exportDir + QLatin1Char('/'));

  MainWindowOptions options;
  options.checkForUpdates = false;
  MainWindow window(std::move(options));
  window.Settings().SettingsToPanel();
  window.move(0, 0);
  window.show();
  for (int i = 3; i < argc; ++i) window.List().AddPath(QString::fromLocal8Bit(argv[i]));
  SpinUntil([&] { return window.List().Count() == argc - 3; }, 10000);
  Spin(3000);  // thumbnails
  bool ok = Shoot(&window, shotFile(QStringLiteral("main-window%1.png").arg(suffix)));
  auto* list = qobject_cast<PictureListWidget*>(window.List().Widget());
  if (QMenu* menu = OpenTileMenu(list)) {
    const QRect area = window.frameGeometry().united(menu->geometry());
    ok &=
        ShootArea(window.screen(), area, shotFile(QStringLiteral("picture-list-menu%1.png").arg(suffix)));
    menu->close();
    list->View()->SelectOnly(-1);
  } else {
    std::fprintf(stderr, "screenshots: the tile menu did not open\n");
    ok = false;
  }
  if (listOnly) return ok ? 0 : 1;
  window.resize(1180, 780);
  ok &= Shoot(&window, shotFile(QStringLiteral("main-window-large.png")));
  window.resize(MainWindow::kInitialWidth, MainWindow::kInitialHeight);

  const char* pages[] = {"settings-frames.png", "settings-watermark.png", "settings-canvas.png"};
  for (int page = 0; page < 3; ++page) {
    // The canvas page shows the canvas at work, with a size cap.
    if (page == 2) {
      settings.set_bPhotoCanvas(1);
      settings.set_nMaxFileKB(150);
    }
    SettingsDialog dialog(list, page, &window);
    dialog.move(40, 40);
    dialog.show();
    SpinUntil([&] { return !dialog.PreviewRunning() && !dialog.PreviewPending(); }, 20000);
    Spin(500);
    ok &= Shoot(&dialog, shotFile(QString::fromLatin1(pages[page])));
    dialog.reject();
  }

  {
    ProgressWindow progress(MakeExportPlan(CSetMgr::Instance().Data(), list->Pictures()), &window);
    progress.move(200, 200);
    progress.show();
    SpinUntil([&] { return progress.IsFinished(); }, 120000);
    ok &= Shoot(&progress, shotFile(QStringLiteral("progress-window.png")));
  }
  {
    // Qt's own file dialog (not the desktop's), as the program's folder chooser uses it: its
    // texts come from Qt's translations in the window's language.
    QFileDialog chooser(&window, QCoreApplication::translate("PictureListWidget", "选择要添加的目录："),
                        exportDir);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.resize(800, 480);
    chooser.move(60, 60);
    chooser.show();
    ok &= Shoot(&chooser, shotFile(QStringLiteral("file-dialog.png")));
    chooser.reject();
  }
  return ok ? 0 : 1;
}
