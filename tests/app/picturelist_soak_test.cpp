// The picture list given back: a folder listed, its visible thumbnails made and the list
// cleared, three times; resident memory after each clearing comes back to the start level
// within 10 % (malloc_trim(0) before each sample: the figure is what the process holds). The
// start level is taken after a warm-up cycle over a few pictures, which loads the codecs,
// starts the thumbnail thread and fills the font and glyph caches once. 20,000 pictures (a few
// seconds): fewer would hide the megabytes that threads' own malloc arenas kept after
// clearing (GALLIVO_SOAK_LIST changes the count).
#include <cstdio>
#include <cstdlib>

#include "PictureTileView.h"
#include "ProcessLevels.h"
#include "picturelist_support.h"

using namespace picturelist_test;
using gallivo::test::kMemoryMeasurable;
using gallivo::test::ResidentKb;

namespace {

TEST(PictureListSoak, MemoryComesBackAfterClearing) {
  bindEngine();
  const char* wanted = std::getenv("GALLIVO_SOAK_LIST");
  const int count = wanted ? std::atoi(wanted) : 20000;
  ASSERT_GE(count, 10);
  const fs::path dir = freshDir("list-soak");
  writePicture(dir / "orig.png", 640, 480);
  for (int i = 0; i < count; ++i)
    fs::create_hard_link(dir / "orig.png", dir / ("p" + std::to_string(i) + ".png"));
  fs::remove(dir / "orig.png");

  const fs::path few = freshDir("list-soak-warm-up");
  for (int i = 0; i < 12; ++i) fs::create_hard_link(dir / "p0.png", few / ("p" + std::to_string(i) + ".png"));

  PictureListWidget list;
  list.resize(1000, 700);
  list.show();
  // Lists the folder, waits for the visible thumbnails, clears; the resident memory while listed.
  auto cycle = [&](const fs::path& folder, int pictures) -> long {
    list.QueueFolderScan(q(folder));
    EXPECT_TRUE(waitFor([&] { return !list.IsScanning() && list.Count() == pictures; }, 120000)) << folder;
    const auto [first, last] = list.View()->VisibleRange();
    EXPECT_GE(last, first);
    EXPECT_TRUE(waitFor(
        [&] {
          for (int i = first; i <= last; ++i)
            if (list.Model().At(i).state == kThumbPending) return false;
          return true;
        },
        120000));
    for (int i = first; i <= last; ++i) EXPECT_EQ(list.Model().At(i).state, kThumbMade) << i;
    const long listed = ResidentKb();
    list.RemoveAll();
    waitFor([] { return false; }, 1000);  // deferred deletions and repaints
    return listed;
  };
  const long fresh = ResidentKb();
  cycle(few, 12);
  const long start = ResidentKb();
  std::printf("list soak: %.1f MiB before the warm-up, start %.1f MiB\n", fresh / 1024.0, start / 1024.0);
  std::vector<long> cleared;
  for (int n = 0; n < 3; ++n) {
    const long listed = cycle(dir, count);
    cleared.push_back(ResidentKb());
    std::printf("list soak: cycle %d: %d listed %.1f MiB, cleared %.1f MiB\n", n + 1, count, listed / 1024.0,
                cleared.back() / 1024.0);
  }
  // Back to the start level within 10 % after every clearing; a leak would also grow with
  // every cycle.
  if (!kMemoryMeasurable) return;
  for (size_t i = 0; i < cleared.size(); ++i) {
    EXPECT_LE(cleared[i], start * 11 / 10) << "cycle " << i + 1;
    EXPECT_GE(cleared[i], start * 9 / 10) << "cycle " << i + 1;
  }
}

}  // namespace
