// Thumbnails: the fit into 115 x 115, broken and vanished files, the worker's queue and cache,
// turns, and the tile buttons driven with the mouse.
#include <QMouseEvent>
#include <mutex>
#include <condition_variable>

#include "PictureTileView.h"
#include "ThumbnailMaker.h"
#include "ThumbnailWorker.h"
#include "picturelist_support.h"

using namespace picturelist_test;

namespace {

// Shorthand for the model entry at a list position; the tests read its state, thumbnail and item
// through it.
const ListEntry& entryAt(const PictureListWidget& list, int index) { return list.Model().At(index); }

// True once no entry is still kThumbPending, so made and failed both count as settled; an empty
// list is settled at once, and waitFor polls this until every tile has had its answer.
bool allSettled(const PictureListWidget& list) {
  for (int i = 0; i < list.Count(); ++i)
    if (entryAt(list, i).state == kThumbPending) return false;
  return true;
}

// Press and release go straight to the widget through sendEvent, so its handlers run before the
// next line and the effect can be checked at once; with twice a double-click event follows the
// pair, the order Qt uses for a real double click.
void click(QWidget* target, const QPoint& at, bool twice = false) {
  QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  // The release carries NoButton as the held buttons, since no button is down after it.
  QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
  if (twice) {
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dbl);
  }
}

}  // namespace

// The longer side becomes 115 and the other is scaled and rounded down, never below one pixel and
// never above its own size: 300x200 gives 200*115/300 = 76.67, so 76; 1000x1 keeps 1; 50x20 stays
// as it is.
TEST(PictureListThumbnail, FitNeverEnlarges) {
  const struct {
    int w, h, tw, th;
  } cases[] = {{300, 200, 115, 76}, {200, 300, 76, 115}, {50, 20, 50, 20}, {115, 115, 115, 115},
               {4000, 3000, 115, 86}, {1000, 1, 115, 1}, {1, 1000, 1, 115}, {116, 116, 115, 115}};
  for (const auto& c : cases) EXPECT_EQ(FitThumbnail(c.w, c.h), QSize(c.tw, c.th)) << c.w << "x" << c.h;
  // A zero side yields the default, invalid QSize.
  EXPECT_EQ(FitThumbnail(0, 10), QSize());
}

TEST(PictureListThumbnail, MadeBrokenAndVanished) {
  bindEngine();
  const fs::path dir = freshDir("thumbs");
  writePicture(dir / "Wide.png", 300, 200);
  writePicture(dir / "tall.png", 200, 300);
  writePicture(dir / "small.png", 50, 20);
  writePicture(dir / "photo.jpg", 640, 480, "JPG");
  // A PNG signature followed by noise: the decoder must give up, not crash.
  writeBytes(dir / "corrupt.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x5a'));
  writeBytes(dir / "empty.bmp", {});  // zero bytes
  writePicture(dir / "gone.png", 30, 30);
  PictureListWidget list;
  for (const char* name : {"Wide.png", "tall.png", "small.png", "photo.jpg", "corrupt.png", "empty.bmp",
                           "gone.png", "never-there.png"})
    list.AddFile(q(dir / name));
  // The entry was added while the file existed; the table below expects it to fail like
  // never-there.png, which was never on disk.
  fs::remove(dir / "gone.png");  // listed, then removed from disk
  list.resize(900, 700);
  list.show();
  ASSERT_TRUE(waitFor([&] { return allSettled(list); }));

  // Rows follow the AddFile order; photo.jpg gives 480*115/640 = 86.25, so 86, and every failed
  // entry holds a null image of size 0x0.
  const struct {
    int state;
    QSize size;
  } expect[] = {{kThumbMade, {115, 76}}, {kThumbMade, {76, 115}}, {kThumbMade, {50, 20}},
                {kThumbMade, {115, 86}}, {kThumbFailed, {0, 0}},     {kThumbFailed, {0, 0}},
                {kThumbFailed, {0, 0}},      {kThumbFailed, {0, 0}}};
  ASSERT_EQ(list.Count(), 8);  // broken pictures stay listed
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(entryAt(list, i).state, expect[i].state) << i;
    EXPECT_EQ(entryAt(list, i).thumbnail.size(), expect[i].size) << i;
  }
  // The gradient survives the decode: left edge dark red, right edge bright red.
  const QImage& wide = entryAt(list, 0).thumbnail;
  // Row 38 is the middle of the 76-high thumbnail and column 114 its last; the margins of 40 allow
  // for blending when scaling down.
  EXPECT_LT(qRed(wide.pixel(0, 38)), 40);
  EXPECT_GT(qRed(wide.pixel(114, 38)), 215);
  // Turns and edits do nothing on a broken tile.
  EXPECT_FALSE(list.Rotate(4, 1));
  EXPECT_EQ(entryAt(list, 4).item.rotation, 0);
  list.grab();  // paints every kind of tile
}

// Each left turn steps the rotation down modulo 4, 0 to 3 to 2 to 1 to 0, and swaps the sides
// 90x40 and 40x90; after four the image equals the first one pixel for pixel.
TEST(PictureListThumbnail, FourLeftTurnsComeBackUnchanged) {
  bindEngine();
  const fs::path dir = freshDir("turns");
  writePicture(dir / "turn.png", 90, 40);
  PictureListWidget list;
  list.AddFile(q(dir / "turn.png"));
  EXPECT_FALSE(list.Rotate(0, -1));  // not made yet
  list.resize(400, 300);
  list.show();
  ASSERT_TRUE(waitFor([&] { return allSettled(list); }));
  const QImage first = entryAt(list, 0).thumbnail;
  ASSERT_EQ(first.size(), QSize(90, 40));

  const int expectRotation[] = {3, 2, 1, 0};
  for (int turn = 0; turn < 4; ++turn) {
    ASSERT_TRUE(list.Rotate(0, -1));
    EXPECT_EQ(entryAt(list, 0).item.rotation, expectRotation[turn]);
    EXPECT_EQ(entryAt(list, 0).thumbnail.size(), turn % 2 == 0 ? QSize(40, 90) : QSize(90, 40));
  }
  EXPECT_EQ(entryAt(list, 0).thumbnail, first);
  // One right turn: the top-left pixel goes to the top-right corner.
  ASSERT_TRUE(list.Rotate(0, +1));
  EXPECT_EQ(entryAt(list, 0).item.rotation, 1);
  // The turned image is 40 wide, the old height, so its right-most column is 39.
  EXPECT_EQ(entryAt(list, 0).thumbnail.pixel(39, 0), first.pixel(0, 0));
  PictureItem handed;
  // The item handed out carries the turn, so a copy taken from the list keeps it.
  list.ItemAt(0, handed);
  EXPECT_EQ(handed.rotation, 1);
}

// The model alone, with no widget or worker: after Evict the stored rotation must be applied again
// to the upright image, so 20x10 becomes 10x20 and the red pixel at (0,0) lands at (9,0).
TEST(PictureListThumbnail, RemadeThumbnailKeepsTheTurns) {
  PictureListModel model;
  const FoundPicture p{"/x/a.png", "/x/a.png", {}};
  model.Append(std::span(&p, 1));
  // Thumbnails are set and evicted by this id, not by list position.
  const quint64 id = model.At(0).id;
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::blue);
  image.setPixel(0, 0, qRgb(255, 0, 0));
  model.SetThumbnail(id, image, true);
  ASSERT_TRUE(model.Rotate(0, +1));
  model.Evict(id);
  EXPECT_EQ(model.At(0).state, kThumbPending);
  EXPECT_TRUE(model.At(0).thumbnail.isNull());
  model.SetThumbnail(id, image, true);  // made again, upright as decoded
  EXPECT_EQ(model.At(0).thumbnail.size(), QSize(10, 20));
  EXPECT_EQ(model.At(0).thumbnail.pixel(9, 0), qRgb(255, 0, 0));
  model.SetThumbnail(id + 7, image, true);  // an entry that is gone: ignored
}

// The maker blocks until open is set, so "a" is held in progress while new requests arrive: the
// second PostReplace drops pending 2 and 3, PostForget drops 5, and only 1 and 4 get made. The
// cache budget is two 4x4 images, so making 6 pushes out 1, the oldest; 4 is already cached and
// its new path never reaches the maker.
TEST(PictureListThumbnail, WorkerReplacesPendingRequestsAndEvictsTheOldest) {
  std::mutex lock;
  std::condition_variable wake;
  bool open = false, entered = false;
  std::vector<QString> madeFor;
  ThumbnailWorker worker(
      [&](const QString& path, int) {
        std::unique_lock hold(lock);
        entered = true;
        wake.notify_all();
        wake.wait(hold, [&] { return open; });
        madeFor.push_back(path);
        return QImage(4, 4, QImage::Format_RGB32);
      },
      2 * QImage(4, 4, QImage::Format_RGB32).sizeInBytes());  // room for two
  std::vector<quint64> made, evicted;
  QObject::connect(&worker, &ThumbnailWorker::made, [&](quint64 id, QImage, bool ok) {
    EXPECT_TRUE(ok);
    made.push_back(id);
  });
  QObject::connect(&worker, &ThumbnailWorker::evicted, [&](quint64 id) { evicted.push_back(id); });

  worker.PostReplace({{1, "a"}, {2, "b"}, {3, "c"}});
  {
    // The worker is inside the maker for "a" (a busy machine may take a while to get there).
    std::unique_lock hold(lock);
    // Waiting until the maker has begun makes the next PostReplace land while "a" is being made
    // rather than before it starts.
    wake.wait(hold, [&] { return entered; });
  }
  worker.PostReplace({{4, "d"}, {5, "e"}});
  worker.PostForget(5);
  {
    std::lock_guard hold(lock);
    // Set under the lock so the maker's predicate sees it when woken below.
    open = true;
  }
  wake.notify_all();
  ASSERT_TRUE(waitFor([&] { return made.size() == 2; }));
  EXPECT_EQ(made, (std::vector<quint64>{1, 4}));
  EXPECT_TRUE(evicted.empty());

  worker.PostReplace({{6, "f"}, {4, "d again"}});  // 4 is cached already: made once
  ASSERT_TRUE(waitFor([&] { return made.size() == 3; }));
  // Lets any late made or evicted signal arrive, so the checks below also show nothing more was
  // made.
  QThread::msleep(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(made.back(), 6u);
  EXPECT_EQ(evicted, std::vector<quint64>{1});  // the cache holds two
  EXPECT_EQ(madeFor, (std::vector<QString>{"a", "d", "f"}));
}

TEST(PictureListThumbnail, TileButtonsWithTheMouse) {
  bindEngine();
  const fs::path dir = freshDir("buttons");
  for (const char* name : {"one.png", "two.png", "three.png"}) writePicture(dir / name, 60, 30);
  PictureListWidget list;
  for (const char* name : {"one.png", "two.png", "three.png"}) list.AddFile(q(dir / name));
  list.resize(600, 400);
  list.show();
  ASSERT_TRUE(waitFor([&] { return allSettled(list); }));
  PictureTileView* view = list.View();
  // Mouse events go to the viewport, the widget that receives them in a Qt scroll area.
  QWidget* port = view->viewport();

  EXPECT_EQ(view->ToolTipAt(view->ButtonRect(1, TileButton::RotateLeft).center()), "左旋转图片");
  EXPECT_EQ(view->ToolTipAt(view->ButtonRect(1, TileButton::RotateRight).center()), "右旋转图片");
  EXPECT_EQ(view->ToolTipAt(view->ButtonRect(1, TileButton::Edit).center()), "编辑图片");
  EXPECT_EQ(view->ToolTipAt(view->ButtonRect(1, TileButton::Remove).center()), "从列表中移除图片");
  // A point in the tile clear of its buttons shows the picture's full path; the corner point below
  // lies outside every tile and shows nothing.
  EXPECT_EQ(view->ToolTipAt(view->TileRect(1).topLeft() + QPoint(40, 30)), q(dir / "two.png"));
  EXPECT_EQ(view->ToolTipAt(QPoint(590, 390)), QString());

  // Hovering a button shows the hand.
  QMouseEvent move(QEvent::MouseMove, view->ButtonRect(0, TileButton::Edit).center(), QPoint(), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(port, &move);
  EXPECT_EQ(port->cursor().shape(), Qt::PointingHandCursor);
  QMouseEvent away(QEvent::MouseMove, view->TileRect(0).topLeft() + QPoint(30, 20), QPoint(), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(port, &away);
  EXPECT_EQ(port->cursor().shape(), Qt::ArrowCursor);

  click(port, view->ButtonRect(1, TileButton::RotateRight).center());
  EXPECT_EQ(entryAt(list, 1).item.rotation, 1);
  EXPECT_EQ(entryAt(list, 1).thumbnail.size(), QSize(30, 60));
  click(port, view->ButtonRect(1, TileButton::RotateLeft).center());
  click(port, view->ButtonRect(1, TileButton::RotateLeft).center());
  // One right turn gave 1; two left turns step 1 to 0 to 3.
  EXPECT_EQ(entryAt(list, 1).item.rotation, 3);

  click(port, view->ButtonRect(0, TileButton::Remove).center());
  ASSERT_EQ(list.Count(), 2);
  EXPECT_TRUE(entryAt(list, 0).item.path.endsWith("two.png"));
  // After the removal the indices are renumbered to match the list positions again.
  EXPECT_EQ(entryAt(list, 0).item.index, 0);
  EXPECT_EQ(entryAt(list, 1).item.index, 1);
  list.grab();
}
