// A long export stays flat: resident memory and open descriptors after the whole run are no
// more than 10 % above (descriptors: no more than) their level after the first tenth. The
// regular run exports 300 generated pictures; bench/soak.sh runs the same test over 5,000
// pictures of six formats (GALLIVO_SOAK_FOLDER, GALLIVO_SOAK_PICTURES).
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "PictureFiles.h"
#include "ProcessLevels.h"
#include "batch_support.h"

using namespace batchtest;
using gallivo::test::kMemoryMeasurable;

namespace {

struct Level {
  long residentKb = -1;
  int descriptors = -1;
};

// Freed memory handed back first: the figure is what the process holds, not what malloc keeps.
Level Sample() { return {gallivo::test::ResidentKb(), gallivo::test::OpenDescriptors()}; }

// Pictures of varied sizes in the formats the engine writes, cycled to `count` by hard links.
std::vector<fs::path> MakePictures(const fs::path& dir, int count) {
  constexpr uint32_t kTypes[] = {ZV_TYPE_JPG, ZV_TYPE_PNG, ZV_TYPE_GIF, ZV_TYPE_BMP};
  constexpr const char* kExtensions[] = {"jpg", "png", "gif", "bmp"};
  std::vector<fs::path> originals;
  for (int i = 0; i < 12; ++i) {
    const fs::path p = dir / ("orig" + std::to_string(i) + "." + kExtensions[i % 4]);
    WritePicture(p, Pattern(120 + 37 * i, 90 + 23 * (11 - i), i), kTypes[i % 4]);
    originals.push_back(p);
  }
  std::vector<fs::path> files;
  for (int i = 0; i < count; ++i) {
    const fs::path& from = originals[size_t(i) % originals.size()];
    const fs::path p = dir / ("p" + std::to_string(i) + from.extension().string());
    fs::create_hard_link(from, p);
    files.push_back(p);
  }
  return files;
}

class Soak : public BatchTest {};

TEST_F(Soak, ExportStaysFlat) {
  const char* folder = std::getenv("GALLIVO_SOAK_FOLDER");
  const char* wanted = std::getenv("GALLIVO_SOAK_PICTURES");
  const int count = wanted ? std::atoi(wanted) : 300;
  ASSERT_GE(count, 20);
  const fs::path root = gallivo::test::freshDir("soak");
  std::vector<PictureItem> items;
  if (folder) {
    for (const QString& file : ScanFolder(QString::fromLocal8Bit(folder), false)) {
      if (int(items.size()) == count) break;
      items.push_back(PictureItemFor(file));
      items.back().index = int(items.size()) - 1;
    }
    ASSERT_EQ(int(items.size()), count) << "too few pictures in " << folder;
  } else {
    fs::create_directories(root / "src");
    items = Items(MakePictures(root / "src", count));
  }
  // Slimmed to 300 wide as sellers do, so the run is long in pictures, not in pixels.
  CSetMgr& s = CSetMgr::Instance();
  s.set_strExportDir(Q(root / "out") + QLatin1Char('/'));
  s.set_bPhotoResize(1);
  s.set_nResizeSimpleType(1);
  s.set_nResizeWidth(300);
  fs::create_directories(root / "out");

  const int early = count / 10;
  ExportJob job(PlanOf(std::move(items)), 2);
  // Written by the one worker that makes the early count; read only after Wait joined them.
  Level atEarly;
  std::atomic<int> done{0};
  QObject::connect(
      &job, &ExportJob::progress, &job,
      [&](int, int) {
        if (++done == early) atEarly = Sample();
      },
      Qt::DirectConnection);
  job.Start();
  job.Wait();
  const Level atEnd = Sample();
  const ExportSummary summary = job.Summary();
  EXPECT_EQ(summary.written, count);
  for (const PictureFailure& f : summary.failures)
    ADD_FAILURE() << f.source.toStdString() << ": " << f.detail.toStdString();
  std::printf(
      "soak: after %d pictures %.1f MiB resident, %d descriptors; after %d: %.1f MiB, %d descriptors\n",
      early, atEarly.residentKb / 1024.0, atEarly.descriptors, count, atEnd.residentKb / 1024.0,
      atEnd.descriptors);
  ASSERT_GT(atEarly.residentKb, 0);
  if (kMemoryMeasurable) {
    EXPECT_LE(atEnd.residentKb, atEarly.residentKb * 11 / 10);
  }
  EXPECT_LE(atEnd.descriptors, atEarly.descriptors);
}

}  // namespace
