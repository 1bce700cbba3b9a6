// The list as a file manager: selection with the mouse and the keyboard, Delete, the tile
// menu on one tile and on a selection, drags that reorder the list and the export's order.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include "MainWindow.h"
#include "Shell.h"
#include "PictureTileView.h"
#include "SetMgr.h"
#include "picturelist_support.h"

using namespace picturelist_test;

namespace {

// Five pictures a.png .. e.png, thumbnails made, the list shown.
struct Scene {
  fs::path dir;
  // Set only when no window's list is given; it keeps the standalone list alive for the Scene's
  // lifetime and destroys it with the Scene.
  std::unique_ptr<PictureListWidget> owned;
  // Points at either owned or the caller's list; in the second case the Scene does not own it, so
  // the window must outlive the Scene.
  PictureListWidget* list;
  // Writes five 40 x 30 pictures a.png to e.png into a fresh folder and adds them in that order,
  // so list order is alphabetical. It then waits until every tile's state is kThumbMade, which the
  // menu and edit cases need. With inWindow the caller's list is used and is neither sized nor
  // shown here; otherwise the Scene creates, sizes and shows its own list.
  explicit Scene(const char* name, PictureListWidget* inWindow = nullptr) : dir(freshDir(name)) {
    bindEngine();
    if (!inWindow) {
      owned = std::make_unique<PictureListWidget>();
      // At this width KeyboardMovesAndExtends relies on all five tiles fitting in one row.
      owned->resize(700, 400);
      owned->show();
    }
    list = inWindow ? inWindow : owned.get();
    for (const char* n : {"a.png", "b.png", "c.png", "d.png", "e.png"}) {
      writePicture(dir / n, 40, 30);
      list->AddFile(q(dir / n));
    }
    // If nothing was added, the loop has nothing to check and the wait succeeds at once.
    EXPECT_TRUE(waitFor([&] {
      for (int i = 0; i < list->Count(); ++i)
        if (list->Model().At(i).state != kThumbMade) return false;
      return true;
    }));
  }
  // Key events go to the view, while mouse and menu events go to its viewport, in viewport
  // coordinates.
  PictureTileView* view() const { return list->View(); }
  QWidget* port() const { return view()->viewport(); }
  // A point on the tile away from its buttons.
  QPoint on(int index) const { return view()->TileRect(index).topLeft() + QPoint(40, 30); }
  // The file names in list order, without folder.
  QStringList names() const {
    // mid(lastIndexOf('/') + 1) keeps what follows the last slash, so "/tmp/x/c.png" gives
    // "c.png". A path without a slash gives -1 + 1 = 0, which keeps the whole path.
    QStringList out;
    for (const QString& p : paths(*list)) out << p.mid(p.lastIndexOf('/') + 1);
    return out;
  }
  QStringList selectedNames() const {
    QStringList all = names(), out;
    // The expected lists in the tests are in list order, so this only matches if SelectedRows
    // returns rows in that order.
    for (int r : view()->SelectedRows()) out << all[r];
    return out;
  }
  // Sends a press and then a release synchronously to the viewport at a point clear of the tile's
  // buttons. The press carries the button in its buttons state and the release carries none. Both
  // carry the modifiers, so release handling sees the same ctrl or shift as the press.
  void press(int index, Qt::KeyboardModifiers mods = Qt::NoModifier,
             Qt::MouseButton button = Qt::LeftButton) {
    const QPoint at = on(index);
    QMouseEvent down(QEvent::MouseButtonPress, at, port()->mapToGlobal(at), button, button, mods);
    QCoreApplication::sendEvent(port(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, port()->mapToGlobal(at), button, Qt::NoButton, mods);
    QCoreApplication::sendEvent(port(), &up);
  }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(view(), &e);
  }
  // A right click on the tile as the window system delivers it: the press, then the menu event.
  QMenu* rightClick(int index) {
    // The press runs the list's selection handling for the right button before the menu event, in
    // the order the window system uses. The menu is found by its object name, the kTileMenu
    // number; the result is nullptr if the list made no menu.
    press(index, Qt::NoModifier, Qt::RightButton);
    const QPoint at = on(index);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, port()->mapToGlobal(at));
    QCoreApplication::sendEvent(port(), &e);
    return list->findChild<QMenu*>(QString::number(PictureListWidget::kTileMenu));
  }
  // Triggers the entry whose object name is the numeric action identifier. It then flushes
  // deferred deletions, so that if the list disposes of its menu with deleteLater, the next
  // rightClick's findChild cannot find this one.
  void choose(QMenu* menu, int action) {
    ASSERT_NE(menu, nullptr);
    auto* a = menu->findChild<QAction*>(QString::number(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
    menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The menu cases show a left turn giving 3 and a right turn giving 1, so these values count
  // quarter turns.
  std::vector<int> rotations() const {
    std::vector<int> out;
    for (int i = 0; i < list->Count(); ++i) out.push_back(list->Model().At(i).item.rotation);
    return out;
  }
  // Drops the given rows' drag data at a viewport point through the list's own drop handling.
  void dropRows(const std::vector<int>& rows, const QPoint& viewportPoint) {
    // The drag data comes from the list's own model and stays owned here; the events only borrow
    // the pointer. The point is mapped from viewport coordinates into the list's, because the
    // events go to the list itself. The enter, move and drop events must each be accepted, and the
    // drop must end as a move rather than a copy.
    std::unique_ptr<QMimeData> data = list->Model().MimeData(rows);
    const QPointF at = port()->mapTo(list, viewportPoint);
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(list, &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &drop);
    ASSERT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
  }
};

// One click in a sequence: the tile index and the modifiers held during it.
struct Click {
  int index;
  Qt::KeyboardModifiers mods;
};

}  // namespace

// Each case clears the selection with SelectOnly(-1), plays its clicks, and checks the selection
// and that the current tile is the last one clicked. For example, in "shift from the last ctrl
// click" the ctrl click on 4 becomes the anchor, so shift on 2 selects 2 to 4 and drops a.png.
TEST(PictureListSelect, ClickCtrlAndShift) {
  const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
  const struct Case {
    const char* what;
    std::vector<Click> clicks;
    QStringList selected;
  } cases[] = {
      {"one click", {{2, none}}, {"c.png"}},
      {"a second click replaces", {{2, none}, {4, none}}, {"e.png"}},
      {"ctrl adds", {{0, none}, {3, ctrl}, {4, ctrl}}, {"a.png", "d.png", "e.png"}},
      {"ctrl toggles off", {{0, none}, {3, ctrl}, {0, ctrl}}, {"d.png"}},
      {"shift makes a range", {{1, none}, {3, shift}}, {"b.png", "c.png", "d.png"}},
      {"shift backwards", {{3, none}, {0, shift}}, {"a.png", "b.png", "c.png", "d.png"}},
      {"shift from the last ctrl click", {{0, none}, {4, ctrl}, {2, shift}}, {"c.png", "d.png", "e.png"}},
      {"ctrl+shift adds a range", {{0, none}, {3, ctrl}, {4, ctrl | shift}}, {"a.png", "d.png", "e.png"}},
      {"a plain click in a selection keeps one", {{0, none}, {2, shift}, {1, none}}, {"b.png"}},
  };
  // One scene serves every case, because the reset at the start of each case removes the previous
  // case's selection.
  Scene scene("select-clicks");
  for (const Case& c : cases) {
    scene.view()->SelectOnly(-1);
    for (const Click& k : c.clicks) scene.press(k.index, k.mods);
    EXPECT_EQ(scene.selectedNames(), c.selected) << c.what;
    EXPECT_EQ(scene.view()->CurrentIndex(), c.clicks.back().index) << c.what;
  }
  // A click off the tiles clears the selection.
  const QPoint empty = scene.port()->rect().bottomRight() - QPoint(3, 3);
  // A corner of the viewport lies off the tiles because all five fit in one row; only a press is
  // sent.
  QMouseEvent down(QEvent::MouseButtonPress, empty, scene.port()->mapToGlobal(empty), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(scene.port(), &down);
  EXPECT_TRUE(scene.view()->SelectedRows().empty());
}

TEST(PictureListSelect, KeyboardMovesAndExtends) {
  Scene scene("select-keys");
  // Trace: the click selects b. A plain Right moves to c and replaces the selection. Shift extends
  // from that anchor, so two presses give c, d and e, and a third stays on the last tile. Shift
  // Left shrinks the range to c and d. Home without shift selects a alone. Shift End from a
  // selects all five.
  scene.press(1);
  scene.key(Qt::Key_Right);
  EXPECT_EQ(scene.selectedNames(), QStringList{"c.png"});
  scene.key(Qt::Key_Right, Qt::ShiftModifier);
  scene.key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(scene.selectedNames(), (QStringList{"c.png", "d.png", "e.png"}));
  scene.key(Qt::Key_Right, Qt::ShiftModifier);  // past the last tile: stays
  EXPECT_EQ(scene.view()->CurrentIndex(), 4);
  scene.key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(scene.selectedNames(), (QStringList{"c.png", "d.png"}));
  scene.key(Qt::Key_Home);
  EXPECT_EQ(scene.selectedNames(), QStringList{"a.png"});
  scene.key(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(scene.view()->SelectedRows().size(), 5u);
  // Five tiles fit one row at this width: Up from the last goes to the first.
  scene.key(Qt::Key_Up);
  EXPECT_EQ(scene.selectedNames(), QStringList{"a.png"});
}

TEST(PictureListSelect, DeleteRemovesExactlyTheSelection) {
  Scene scene("select-delete");
  // Starts at -1 so that a missing countChanged emission cannot pass for a count.
  int counted = -1;
  QObject::connect(scene.list, &PictureListWidget::countChanged, [&](int n) { counted = n; });
  scene.press(0);
  scene.press(2, Qt::ControlModifier);
  scene.press(4, Qt::ControlModifier);
  scene.key(Qt::Key_Delete);
  EXPECT_EQ(scene.names(), (QStringList{"b.png", "d.png"}));
  EXPECT_EQ(counted, 2);
  // After removal the remaining items' indices are renumbered to match their rows, 0 and 1.
  for (int i = 0; i < scene.list->Count(); ++i) EXPECT_EQ(scene.list->Model().At(i).item.index, i);
  EXPECT_TRUE(scene.view()->SelectedRows().empty());
  scene.key(Qt::Key_Delete);  // nothing selected: nothing goes
  EXPECT_EQ(scene.list->Count(), 2);
}

TEST(PictureListSelect, MenuOnOneTileAndOnASelection) {
  // The menu's entries, captions and identifiers.
  {
    Scene scene("menu-entries");
    // Each entry's object name carries its numeric identifier, which choose looks up. Separators
    // are skipped, so only the five entries are compared.
    QMenu* menu = scene.rightClick(1);
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) captions << a->objectName() + "=" + a->text();
    EXPECT_EQ(captions, (QStringList{"1301=向左旋转", "1302=向右旋转", "1303=编辑图片", "1304=打开所在文件夹",
                                     "1305=移除"}));
    menu->close();
  }
  const struct Case {
    const char* what;
    std::vector<Click> before;  // selection before the right click
    int clicked;
    int action;
    std::vector<int> rotations;  // per picture afterwards (remove: of those left)
    QStringList left;
  } cases[] = {
      {"left on one",
       {},
       1,
       PictureListWidget::kMenuRotateLeft,
       {0, 3, 0, 0, 0},
       {"a.png", "b.png", "c.png", "d.png", "e.png"}},
      {"right on one",
       {},
       3,
       PictureListWidget::kMenuRotateRight,
       {0, 0, 0, 1, 0},
       {"a.png", "b.png", "c.png", "d.png", "e.png"}},
      {"right on a selection",
       {{0, Qt::NoModifier}, {2, Qt::ControlModifier}},
       2,
       PictureListWidget::kMenuRotateRight,
       {1, 0, 1, 0, 0},
       {"a.png", "b.png", "c.png", "d.png", "e.png"}},
      {"left on a range",
       {{1, Qt::NoModifier}, {3, Qt::ShiftModifier}},
       1,
       PictureListWidget::kMenuRotateLeft,
       {0, 3, 3, 3, 0},
       {"a.png", "b.png", "c.png", "d.png", "e.png"}},
      {"outside the selection: that tile alone",
       {{0, Qt::NoModifier}, {1, Qt::ControlModifier}},
       4,
       PictureListWidget::kMenuRotateRight,
       {0, 0, 0, 0, 1},
       {"a.png", "b.png", "c.png", "d.png", "e.png"}},
      {"remove one",
       {},
       2,
       PictureListWidget::kMenuRemove,
       {0, 0, 0, 0},
       {"a.png", "b.png", "d.png", "e.png"}},
      {"remove a selection",
       {{0, Qt::NoModifier}, {1, Qt::ControlModifier}, {4, Qt::ControlModifier}},
       4,
       PictureListWidget::kMenuRemove,
       {0, 0},
       {"c.png", "d.png"}},
  };
  // A fresh scene per case, so rotations and removals start from five upright pictures. A right
  // click on a tile inside the selection acts on the whole selection; on a tile outside it, it
  // acts on that tile alone. For example, in "left on a range" b to d are selected, so those three
  // become 3.
  for (const Case& c : cases) {
    Scene scene("menu-case");
    for (const Click& k : c.before) scene.press(k.index, k.mods);
    scene.choose(scene.rightClick(c.clicked), c.action);
    EXPECT_EQ(scene.rotations(), c.rotations) << c.what;
    EXPECT_EQ(scene.names(), c.left) << c.what;
  }
}

namespace {

// setUrlHandler calls the slot by its name, "open", which needs Q_OBJECT and the moc include at
// the end of this file.
class UrlCatcher : public QObject {
  Q_OBJECT
 public slots:
  void open(const QUrl& url) { urls << url; }

 public:
  QList<QUrl> urls;
};

}  // namespace

TEST(PictureListSelect, MenuOpensTheFolderOfTheClickedPicture) {
  UrlCatcher catcher;
  // The handler is removed before the assertions, so a failed assertion does not leave it
  // installed for later tests.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  Scene scene("menu-folder");
  const fs::path other = freshDir("menu-folder-other");
  writePicture(other / "f.png", 20, 20);
  scene.list->AddFile(q(other / "f.png"));
  scene.press(0);
  scene.press(4, Qt::ShiftModifier);
  // f.png sits in another folder at index 5, outside the a to e selection. The second click is
  // inside the selection, and exactly two URLs show that the folder is opened once per choice, not
  // once per selected tile.
  scene.choose(scene.rightClick(5), PictureListWidget::kMenuOpenFolder);  // f.png: outside the selection
  scene.choose(scene.rightClick(2), PictureListWidget::kMenuOpenFolder);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  ASSERT_EQ(catcher.urls.size(), 2);
  EXPECT_EQ(catcher.urls[0].toLocalFile(), q(other));
  EXPECT_EQ(catcher.urls[1].toLocalFile(), q(scene.dir));
}

TEST(PictureListSelect, MenuAndEnterEditTheTileThroughTheEditPath) {
  // No editor installed (the registry stand-in has no install path): the edit path hands the
  // picture to the desktop's default application, which shows it ran and for which tile.
  fs::remove(fs::path(qgetenv("XDG_CONFIG_HOME").toStdString()) / "registry" / "software" / "zelvo.ini");
  QStringList edited;
  ScopedDesktopOpener opener([&edited](const QUrl& url) {
    edited << QFileInfo(url.toLocalFile()).fileName();
    return true;
  });
  Scene scene("menu-edit");
  scene.press(0);
  scene.press(3, Qt::ShiftModifier);
  scene.choose(scene.rightClick(2), PictureListWidget::kMenuEdit);
  EXPECT_EQ(edited, QStringList{"c.png"});  // once, for the clicked tile, not for each selected one
  scene.press(1);
  scene.key(Qt::Key_Return);
  EXPECT_EQ(edited, (QStringList{"c.png", "b.png"}));
  scene.press(4);
  // Removing a.png shifts rows, so Enter tests that the current tile follows e.png to index 3
  // rather than staying on row 4.
  scene.list->RemoveAt(0);  // the current tile stays e.png, now the fourth
  scene.key(Qt::Key_Enter);
  EXPECT_EQ(edited, (QStringList{"c.png", "b.png", "e.png"}));
}

TEST(PictureListSelect, EnterInTheWindowsListEditsAndGeneratesNothing) {
  fs::remove(fs::path(qgetenv("XDG_CONFIG_HOME").toStdString()) / "registry" / "software" / "zelvo.ini");
  QStringList edited;
  ScopedDesktopOpener opener([&edited](const QUrl& url) {
    edited << QFileInfo(url.toLocalFile()).fileName();
    return true;
  });
  // The settings object is shared, so it is reset before and after the test to keep other tests
  // unaffected.
  CSetMgr::Instance().ResetToDefaults();
  CSetMgr::Instance().set_bPhotoResize(1);
  apptest::ScriptedDialogs dialogs;
  int exports = 0;
  MainWindowOptions options;
  options.checkForUpdates = false;
  // Counts export attempts; returning false reports that nothing was generated.
  options.runExport = [&](QWidget*, ExportPlan) { return ++exports, false; };
  MainWindow window(std::move(options));
  window.Settings().SettingsToPanel();
  window.show();
  auto* list = qobject_cast<PictureListWidget*>(window.List().Widget());
  ASSERT_NE(list, nullptr);
  Scene scene("enter-in-window", list);
  scene.press(2);
  scene.view()->setFocus();
  // Through the window, as the keyboard delivers it: the dialog's default button must not fire.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Falls back to the view when no widget has focus, so the key is still delivered.
  QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : scene.view(), &enter);
  EXPECT_EQ(edited, QStringList{"c.png"});
  EXPECT_EQ(exports, 0);
  EXPECT_TRUE(dialogs.folderTitles.isEmpty());
  EXPECT_TRUE(window.isVisible());
  CSetMgr::Instance().ResetToDefaults();
}

TEST(PictureListSelect, DragReordersTheListAndTheExport) {
  const struct Case {
    const char* what;
    std::vector<int> rows;
    // Trace for "two apart before the middle": rows 0 and 4 are dropped on c's left half. The rows
    // left are b, c and d, and a then e are inserted before c, giving b, a, e, c, d.
    int target;  // the tile whose left half the drop lands on (5: after the last tile)
    QStringList order;
  } cases[] = {
      {"first to after the last", {0}, 5, {"b.png", "c.png", "d.png", "e.png", "a.png"}},
      {"last to the front", {4}, 0, {"e.png", "a.png", "b.png", "c.png", "d.png"}},
      {"two apart before the middle", {0, 4}, 2, {"b.png", "a.png", "e.png", "c.png", "d.png"}},
      {"onto itself: nothing moves", {2}, 2, {"a.png", "b.png", "c.png", "d.png", "e.png"}},
  };
  CSetMgr::Instance().ResetToDefaults();
  for (const Case& c : cases) {
    apptest::ScriptedDialogs dialogs;
    std::vector<PictureItem> planned;
    MainWindowOptions options;
    options.checkForUpdates = false;
    options.runExport = [&](QWidget*, ExportPlan plan) {
      planned = plan.pictures;
      return false;
    };
    MainWindow window(std::move(options));
    window.show();
    auto* list = qobject_cast<PictureListWidget*>(window.List().Widget());
    ASSERT_NE(list, nullptr);
    Scene scene("drag-case", list);
    // Onto the left part of the target tile (or past the last one).
    const QPoint at = c.target < 5 ? scene.view()->TileRect(c.target).topLeft() + QPoint(10, 40)
                                   : scene.view()->TileRect(4).topRight() + QPoint(-10, 40);
    scene.dropRows(c.rows, at);
    EXPECT_EQ(scene.names(), c.order) << c.what;

    // After the reorder the export is run with a folder answer queued for the dialog; runExport
    // captures the plan instead of writing files.
    CSetMgr::Instance().set_bPhotoResize(1);
    window.Settings().SettingsToPanel();
    dialogs.answers.push_back(q(freshDir("drag-out")));
    window.Generate();
    ASSERT_EQ(planned.size(), 5u) << c.what;
    QStringList exported;
    for (size_t i = 0; i < planned.size(); ++i) {
      exported << planned[i].filePath.mid(planned[i].filePath.lastIndexOf('/') + 1);
      // Each planned picture's index equals its position, so the export order follows the
      // reordered list.
      EXPECT_EQ(planned[i].index, int(i));
    }
    EXPECT_EQ(exported, c.order) << c.what;
    CSetMgr::Instance().ResetToDefaults();
  }
}

TEST(PictureListSelect, ForeignDataIsNoMove) {
  Scene scene("drag-foreign");
  // Drag data of another list (another model) is not taken for a move here.
  PictureListModel other;
  const FoundPicture p{"/x/y.png", "/x/y.png", {}};
  // A one-element span over the single found picture.
  other.Append(std::span(&p, 1));
  std::unique_ptr<QMimeData> data = other.MimeData(std::vector<int>{0});
  // Data made by another model yields no rows here, so such a drop cannot be taken for a move.
  EXPECT_FALSE(scene.list->Model().RowsOf(data.get()).has_value());
  // Garbage under the list's own type.
  QMimeData junk;
  // Malformed bytes under the list's own mime type also yield no rows; the list's order is
  // unchanged.
  junk.setData(PictureListModel::kRowsMimeType, QByteArray("\xff\xff\xff\xff\x00\x01", 6));
  EXPECT_FALSE(scene.list->Model().RowsOf(&junk).has_value());
  EXPECT_EQ(scene.names(), (QStringList{"a.png", "b.png", "c.png", "d.png", "e.png"}));
}

#include "picturelist_select_test.moc"
