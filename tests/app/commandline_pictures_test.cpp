// Pictures named on the command line: which arguments are paths, and what the real main
// window's list holds once they are added (as a drop of the same paths would leave it).
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "CommandLinePictures.h"
#include "MainWindow.h"
#include "PictureListWidget.h"
#include "SetMgr.h"
#include "picturelist_support.h"

using namespace picturelist_test;

namespace {

struct ArgumentCase {
  const char* name;
  QStringList arguments;
  QStringList paths;  // relative ones are under /home/seller
};

const ArgumentCase kArgumentCases[] = {
    {"none", {}, {}},
    {"absolute and relative",
     {"/srv/a.jpg", "shop/b.png", "./c.heic"},
     {"/srv/a.jpg", "/home/seller/shop/b.png", "/home/seller/c.heic"}},
    {"options skipped", {"-x", "--new-window", "a.jpg", "-"}, {"/home/seller/a.jpg"}},
    {"after -- everything is a path", {"--", "-x.jpg", "--"}, {"/home/seller/-x.jpg", "/home/seller/--"}},
    {"file addresses",
     {"file:///srv/%E5%95%86%E5%93%81%201.jpg", "file:relative.jpg"},
     {QStringLiteral("/srv/商品 1.jpg"), "/home/seller/relative.jpg"}},
    {"remote addresses skipped", {"https://example.com/a.jpg", "smb://nas/b.jpg"}, {}},
    {"empty and dotted", {"", "shop/../d.jpg", "/srv//e.jpg"}, {"/home/seller/d.jpg", "/srv/e.jpg"}},
    {"chinese names", {QStringLiteral("宝贝/主图.JPG")}, {QStringLiteral("/home/seller/宝贝/主图.JPG")}},
};

}  // namespace

TEST(CommandLinePictures, PathsFromArguments) {
  for (const ArgumentCase& c : kArgumentCases)
    EXPECT_EQ(PicturePathsFromArguments(c.arguments, QStringLiteral("/home/seller")), c.paths) << c.name;
}

// Files, a folder, a missing picture, a non-picture and a folder's picture with a non-picture
// beside it, through the real window: the same list a drop of these paths gives.
TEST(CommandLinePictures, TheWindowListsWhatADropWould) {
  bindEngine();
  CSetMgr::Instance().set_bSubDir(0);
  const fs::path dir = freshDir("arguments");
  writePicture(dir / "One.PNG", 30, 20);
  writePicture(dir / "two.jpg", 30, 20, "JPEG");
  fs::create_directories(dir / "shop" / "deeper");
  writePicture(dir / "shop" / "b.png", 30, 20);
  writePicture(dir / "shop" / "a.bmp", 30, 20, "BMP");
  writePicture(dir / "shop" / "deeper" / "c.png", 30, 20);
  writeBytes(dir / "shop" / "notes.txt", "not a picture");
  writeBytes(dir / "readme.txt", "not a picture");

  const QStringList arguments = {"One.PNG",    "-geometry-like-option",       q(dir / "shop"), "missing.jpg",
                                 "readme.txt", "file://" + q(dir / "two.jpg")};
  const QStringList paths = PicturePathsFromArguments(arguments, q(dir));

  MainWindowOptions options;
  options.checkForUpdates = false;
  MainWindow window(std::move(options));
  auto* list = window.findChild<PictureListWidget*>(QStringLiteral("100"));
  ASSERT_NE(list, nullptr);
  AddPicturesWhenShown(&window, window.List(), paths);
  // Nothing before the event loop runs: the window shows first.
  EXPECT_EQ(list->Count(), 0);
  window.show();
  ASSERT_TRUE(waitFor([&] { return list->Count() == 5 && !list->IsScanning(); }));

  // What the same paths dropped on the window give.
  MainWindowOptions dropOptions;
  dropOptions.checkForUpdates = false;
  MainWindow dropped(std::move(dropOptions));
  auto* droppedList = dropped.findChild<PictureListWidget*>(QStringLiteral("100"));
  ASSERT_NE(droppedList, nullptr);
  dropped.show();
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  QMimeData data;
  data.setUrls(urls);
  const QPoint at = dropped.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&dropped, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&dropped, &drop);
  ASSERT_TRUE(drop.isAccepted());
  ASSERT_TRUE(waitFor([&] { return droppedList->Count() == 5 && !droppedList->IsScanning(); }));

  const QStringList expected = {lower(dir / "One.PNG"), lower(dir / "shop" / "a.bmp"),
                                lower(dir / "shop" / "b.png"), lower(dir / "missing.jpg"),
                                lower(dir / "two.jpg")};
  QStringList listed = picturelist_test::paths(*list);
  // The folder's pictures arrive from the scan thread, so their place among the files may vary.
  listed.sort();
  QStringList sortedExpected = expected;
  sortedExpected.sort();
  EXPECT_EQ(listed, sortedExpected);
  QStringList droppedPaths = picturelist_test::paths(*droppedList);
  droppedPaths.sort();
  EXPECT_EQ(droppedPaths, listed);
}
