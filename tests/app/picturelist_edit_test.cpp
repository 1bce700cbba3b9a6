// The edit button: the maker's editor started on the picture, the desktop's default
// application when it is missing, nothing on a tile without a thumbnail.
#include <QApplication>
#include <QUrl>

#include "EditorLauncher.h"
#include "Shell.h"
#include "picturelist_support.h"

using namespace picturelist_test;

namespace {

// Points the registry stand-in's "Install Path" of the editor at folder (empty: no value).
void setEditorFolder(const fs::path& folder) {
  const fs::path ini = fs::path(qgetenv("XDG_CONFIG_HOME").toStdString()) / "registry" / "software" / "zelvo.ini";
  fs::create_directories(ini.parent_path());
  if (folder.empty()) {
    fs::remove(ini);
    return;
  }
  writeBytes(ini, QByteArray("[values]\nInstall Path=") + QByteArray::fromStdString(folder.string()) + "\n");
}

// A stand-in editor that writes its argument beside itself.
fs::path fakeEditor() {
  const fs::path folder = freshDir("Editor");
  writeBytes(folder / "zelvo", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/called.tmp\"\n"
                               "mv \"$(dirname \"$0\")/called.tmp\" \"$(dirname \"$0\")/called.txt\"\n");
  fs::permissions(folder / "zelvo", fs::perms::owner_all);
  return folder;
}

bool madeThumbnail(const PictureListWidget& list, int index) { return list.Model().At(index).state == kThumbMade; }

}  // namespace

TEST(PictureListEdit, StartsTheEditorOnTheFileAsOnDisk) {
  bindEngine();
  const fs::path editor = fakeEditor();
  setEditorFolder(editor);
  const fs::path dir = freshDir("edit");
  writePicture(dir / "Photo One.png", 40, 40);
  PictureListWidget list;
  list.AddFile(q(dir / "Photo One.png"));
  list.resize(400, 300);
  list.show();
  ASSERT_TRUE(waitFor([&] { return madeThumbnail(list, 0); }));
  bool desktopAsked = false;
  ScopedDesktopOpener opener([&](const QUrl&) { return desktopAsked = true; });
  list.EditPicture(0);
  ASSERT_TRUE(waitFor([&] { return fs::exists(editor / "called.txt"); }));
  EXPECT_FALSE(desktopAsked);
  QFile called(q(editor / "called.txt"));
  ASSERT_TRUE(called.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(called.readAll()), q(dir / "Photo One.png"));
  setEditorFolder({});
}

// Without the editor the desktop's default application gets the file; a picture gone from
// the disk since its thumbnail was made is told, not handed on; no thumbnail, no edit.
TEST(PictureListEdit, MissingEditorOpensTheFileWithTheDefaultApplication) {
  bindEngine();
  setEditorFolder(freshDir("empty-editor-folder"));  // folder without the editor
  const fs::path dir = freshDir("desktop");
  writePicture(dir / "Shop Photo.png", 40, 40);
  writePicture(dir / "gone.png", 40, 40);
  PictureListWidget list;
  list.AddFile(q(dir / "Shop Photo.png"));
  list.AddFile(q(dir / "missing.png"));
  list.AddFile(q(dir / "gone.png"));
  list.resize(400, 300);
  list.show();
  ASSERT_TRUE(waitFor([&] {
    return madeThumbnail(list, 0) && list.Model().At(1).state == kThumbFailed && madeThumbnail(list, 2);
  }));
  QList<QUrl> opened;
  ScopedDesktopOpener opener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  ScriptedDialogs dialogs;

  list.EditPicture(0);
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(q(dir / "Shop Photo.png"))});
  EXPECT_TRUE(dialogs.informed.isEmpty());

  // No thumbnail, no edit; no editor folder at all is the same as an empty one.
  setEditorFolder({});
  opened.clear();
  list.EditPicture(1);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  fs::remove(dir / "gone.png");
  list.EditPicture(2);
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(dialogs.informed.size(), 1);
  EXPECT_TRUE(dialogs.informed[0].contains(q(dir / "gone.png")));
}

// A desktop with nothing to open the picture says so instead of failing silently.
TEST(PictureListEdit, NoDefaultApplicationIsTold) {
  bindEngine();
  setEditorFolder({});
  const fs::path dir = freshDir("no-viewer");
  writePicture(dir / "a.png", 40, 40);
  ScopedDesktopOpener opener([](const QUrl&) { return false; });
  ScriptedDialogs dialogs;
  EXPECT_FALSE(EditPictureFile(nullptr, q(dir / "a.png")));
  ASSERT_EQ(dialogs.informed.size(), 1);
  EXPECT_TRUE(dialogs.informed[0].contains(q(dir / "a.png")));
}
