// The showcase GIF: canvas from the pre-pass, pictures fitted and centred, frames in list
// order whatever the workers' timing, a picture failing after the pre-pass left out rather
// than spoiling the GIF. The written files are judged by PIL.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "GifCollector.h"
#include "GifSteps.h"
#include "ResizeStep.h"
#include "ShowcasePrePass.h"
#include "batch_support.h"

namespace {

using namespace batchtest;

struct GifFrame {
  int duration, r, g, b;
};
struct GifInfo {
  int frames = 0, width = 0, height = 0;
  std::string loop;
  std::vector<GifFrame> list;
};

// What PIL makes of a GIF (python3-pil).
GifInfo ReadWithPil(const fs::path& gif) {
  GifInfo info;
  const std::string python = "/usr/bin/python3";
  if (gallivo::test::run(python + " -c 'import PIL' 2>/dev/null") != 0) {
    ADD_FAILURE() << "PIL is missing: install the Debian package python3-pil";
    return info;
  }
  std::string out;
  const int rc = gallivo::test::run(python + " " + (gallivo::test::sourceDir() / "tests/batch/gif_info.py").string() +
                                        " '" + gif.string() + "'",
                                    &out);
  EXPECT_EQ(rc, 0) << out;
  std::istringstream in(out);
  in >> info.frames >> info.width >> info.height >> info.loop;
  GifFrame f;
  while (in >> f.duration >> f.r >> f.g >> f.b) info.list.push_back(f);
  return info;
}

QImage Solid(int w, int h, QRgb colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

bool Near(const GifFrame& f, QRgb c) {
  return std::abs(f.r - qRed(c)) < 60 && std::abs(f.g - qGreen(c)) < 60 && std::abs(f.b - qBlue(c)) < 60;
}

class ShowcaseTest : public BatchTest {};

TEST_F(ShowcaseTest, CanvasFromThePrePassAndPicturesCentredOnIt) {
  const fs::path dir = gallivo::test::freshDir("canvas");
  const QSize sizes[] = {{800, 600}, {600, 800}, {400, 300}};
  std::vector<fs::path> files;
  for (const QSize& s : sizes) {
    files.push_back(dir / (std::to_string(s.width()) + "x" + std::to_string(s.height()) + ".png"));
    WritePicture(files.back(), Solid(s.width(), s.height(), qRgb(0, 0, 0)), ZV_TYPE_PNG);
  }
  files.push_back(dir / "missing.png");  // not counted
  const ShowcaseCanvas canvas = ShowcasePrePass(Items(files), Settings());
  EXPECT_EQ(canvas.size.width(), 500);
  EXPECT_EQ(canvas.size.height(), 500);
  EXPECT_EQ(canvas.frames.size(), 3u);
  GifCollector collector;
  collector.Reset(canvas.frames);
  EXPECT_EQ(collector.FrameCount(), 3);

  struct Case {
    QSize source, fitted;
    QPoint offset;
    QRect blackTopDown;  // where the picture lands, counted from the top-left
  };
  // The paste offset counts from the bottom row, as the engine's PasteAt does.
  const Case cases[] = {
      {{800, 600}, {500, 375}, {0, 62}, QRect(0, 63, 500, 375)},
      {{600, 800}, {375, 500}, {62, 0}, QRect(62, 0, 375, 500)},
      {{400, 300}, {400, 300}, {50, 100}, QRect(50, 100, 400, 300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.width());
    const CanvasPlace place = FitOnCanvas(c.source.width(), c.source.height(), 500, 500);
    EXPECT_EQ(place.size, c.fitted);
    EXPECT_EQ(place.offset, c.offset);
    ImageSlot slot;
    slot.image = EngineImage(Solid(c.source.width(), c.source.height(), qRgb(0, 0, 0)));
    ASSERT_TRUE(GifFitStep(canvas.size).Process(PictureItem{}, slot));
    const QImage out = PictureView(slot.image).ToQImage();
    slot.image.reset();
    ASSERT_EQ(out.size(), QSize(500, 500));
    const QRect b = c.blackTopDown;
    auto black = [&](int x, int y) { return (out.pixel(x, y) & 0xFFFFFF) == 0; };
    EXPECT_TRUE(black(b.left(), b.top()));
    EXPECT_TRUE(black(b.right(), b.bottom()));
    if (b.top() > 0) { EXPECT_FALSE(black(b.left(), b.top() - 1)); }
    if (b.left() > 0) { EXPECT_FALSE(black(b.left() - 1, b.top())); }
    if (b.bottom() < 499) { EXPECT_FALSE(black(b.right(), b.bottom() + 1)); }
  }
  const ShowcaseCanvas none = ShowcasePrePass({}, Settings());
  EXPECT_EQ(none.size.width(), 0);
  EXPECT_EQ(none.frames.size(), 0u);
  // Nothing of the run is written into the settings.
  EXPECT_EQ(CSetMgr::Instance().nGIFWidth(), 0);
}

TEST_F(ShowcaseTest, LimitFollowsTheSlimmingWidth) {
  struct Case {
    int resize, type, width, limit, slim;
  };
  // A width of 0 or less only comes from a hand-edited file: slimming ignores it, and the
  // showcase takes the default limit.
  const Case cases[] = {{0, 2, 640, 500, 700}, {1, 0, 640, 310, 310}, {1, 1, 640, 500, 500},
                        {1, 2, 640, 700, 700}, {1, 3, 640, 640, 640}, {1, 9, 640, 500, 640},
                        {1, 3, 0, 500, 0},     {1, 3, -40, 500, 0}};
  for (const Case& c : cases) {
    SettingsData s = Settings();
    s.bPhotoResize = c.resize;
    s.nResizeSimpleType = c.type;
    s.nResizeWidth = c.width;
    EXPECT_EQ(ShowcaseLimit(s), c.limit) << c.resize << " " << c.type << " " << c.width;
    EXPECT_EQ(SlimWidth(s), c.slim) << c.type << " " << c.width;
  }
  EXPECT_EQ(ShowcaseFit(800, 600, 500), QSize(500, 375));
  EXPECT_EQ(ShowcaseFit(600, 800, 500), QSize(375, 500));
  EXPECT_EQ(ShowcaseFit(400, 300, 500), QSize(400, 300));
}

const QRgb kColours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                         qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};

ExportSummary RunShowcase(const fs::path& dir, const fs::path& gif, int victim) {
  std::vector<fs::path> files;
  for (int i = 0; i < 6; ++i) {
    files.push_back(dir / ("c" + std::to_string(i) + ".png"));
    // Different sizes, so the two workers finish out of step.
    WritePicture(files.back(), Solid(200 + 150 * ((i * 7) % 4), 150 + 40 * i, kColours[i]), ZV_TYPE_PNG);
  }
  CSetMgr& s = CSetMgr::Instance();
  s.set_bPhotoGIF(1);
  s.set_nGIFSpeed(250);
  s.set_strGIFPath(Q(gif));
  ExportJob job(PlanOf(Items(files)));
  // Corrupts the victim's file when the first picture is done: it loaded in the pre-pass and
  // now fails in its chain. A worker reports a picture before it takes the next, so from the
  // third picture on (victim >= 2) no worker has the victim in hand yet.
  std::mutex lock;
  bool broken = victim < 0;
  QObject::connect(
      &job, &ExportJob::progress, &job,
      [&](int, int) {
        std::lock_guard guard(lock);
        if (broken) return;
        QFile f(Q(files[size_t(victim)]));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("gone");
        broken = true;
      },
      Qt::DirectConnection);
  job.Start();
  job.Wait();
  return job.Summary();
}

TEST_F(ShowcaseTest, FramesInListOrderAndALateFailureLeftOut) {
  const fs::path dir = gallivo::test::freshDir("order");
  const ExportSummary s = RunShowcase(dir, dir / "show.gif", 2);
  EXPECT_TRUE(s.showcase);
  EXPECT_TRUE(s.gifWritten) << s.gifError.toStdString();
  EXPECT_EQ(s.written, 5);
  ASSERT_EQ(s.failures.size(), 1);
  EXPECT_EQ(s.failures[0].kind, FailureKind::Unreadable);
  const GifInfo info = ReadWithPil(dir / "show.gif");
  EXPECT_EQ(info.frames, 5);
  EXPECT_EQ(info.loop, "0");
  EXPECT_EQ(QSize(info.width, info.height), QSize(500, 310));
  ASSERT_EQ(info.list.size(), 5u);
  const int expected[] = {0, 1, 3, 4, 5};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(info.list[i].duration, 250) << i;
    EXPECT_TRUE(Near(info.list[i], kColours[expected[i]]))
        << "frame " << i << ": " << info.list[i].r << " " << info.list[i].g << " " << info.list[i].b;
  }
}

TEST_F(ShowcaseTest, SameListGivesTheSameGifEveryRun) {
  const fs::path a = gallivo::test::freshDir("same-a"), b = gallivo::test::freshDir("same-b");
  ASSERT_TRUE(RunShowcase(a, a / "show.gif", -1).gifWritten);
  ASSERT_TRUE(RunShowcase(b, b / "show.gif", -1).gifWritten);
  QFile x(Q(a / "show.gif")), y(Q(b / "show.gif"));
  ASSERT_TRUE(x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly));
  EXPECT_EQ(x.readAll(), y.readAll());
  EXPECT_EQ(ReadWithPil(a / "show.gif").frames, 6);
}

TEST_F(ShowcaseTest, NothingOrOnePictureLeft) {
  const fs::path dir = gallivo::test::freshDir("few");
  WritePicture(dir / "only.png", Solid(300, 200, kColours[2]), ZV_TYPE_PNG);
  QFile(Q(dir / "bad.png")).open(QIODevice::WriteOnly);
  CSetMgr& s = CSetMgr::Instance();
  s.set_bPhotoGIF(1);
  // Every picture unreadable: no canvas, no file, the reason given.
  s.set_strGIFPath(Q(dir / "none.gif"));
  ExportSummary none = RunJob(Items({dir / "bad.png", dir / "missing.png"}));
  EXPECT_FALSE(none.gifWritten);
  EXPECT_FALSE(none.gifError.isEmpty());
  EXPECT_EQ(none.failures.size(), 2);
  EXPECT_FALSE(fs::exists(dir / "none.gif"));
  // One readable picture: a one-picture GIF of the canvas size, not a 1 x 1 canvas.
  s.set_strGIFPath(Q(dir / "one.gif"));
  ExportSummary one = RunJob(Items({dir / "bad.png", dir / "only.png"}));
  EXPECT_TRUE(one.gifWritten) << one.gifError.toStdString();
  const GifInfo info = ReadWithPil(dir / "one.gif");
  EXPECT_EQ(info.frames, 1);
  EXPECT_EQ(QSize(info.width, info.height), QSize(300, 200));
}

// The GIF bytes of a few photographs, recorded when the animation was still assembled in
// memory at the end of the run: writing frames as they come must not move a byte.
TEST_F(ShowcaseTest, GifBytesStayAsRecorded) {
  const fs::path nature = "/usr/share/backgrounds/mate/nature";
  ASSERT_TRUE(fs::exists(nature / "Dune.jpg")) << "install the Debian package mate-backgrounds";
  struct Case {
    const char* name;
    const char* photos;  // in list order, separated by spaces
    int workers, speed;
    const char* sha256;
  };
  const Case cases[] = {
      {"three", "Dune.jpg Wood.jpg missing.jpg LadyBird.jpg", 2, 300,
       "23deb8d8ed714e0316a5ae049dc9d861ac1850e4c794c04f19e1b39ee2d178a2"},
      {"three, one worker", "Dune.jpg Wood.jpg missing.jpg LadyBird.jpg", 1, 300,
       "23deb8d8ed714e0316a5ae049dc9d861ac1850e4c794c04f19e1b39ee2d178a2"},
      {"five, three workers", "Storm.jpg Aqua.jpg Garden.jpg Blinds.jpg TwoWings.jpg", 3, 70,
       "dc7749374d1856c6ca9fa6790aef2840af6ef9a21092734e0596b19fa7fd1189"},
      {"one alone", "missing.jpg FreshFlower.jpg", 2, 1000,
       "94648bb7e59b9bebbde38aeebf243462591ef3fa831f00223a4545f4d880c2fb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = gallivo::test::freshDir("bytes");
    std::vector<fs::path> files;
    std::istringstream photos(c.photos);
    for (std::string photo; photos >> photo;) files.push_back(nature / photo);
    CSetMgr& s = CSetMgr::Instance();
    s.ResetToDefaults();
    s.set_bPhotoGIF(1);
    s.set_bPhotoResize(1);
    s.set_nResizeSimpleType(0);
    s.set_nGIFSpeed(c.speed);
    s.set_strGIFPath(Q(dir / "show.gif"));
    const ExportSummary summary = RunJob(Items(files), c.workers);
    ASSERT_TRUE(summary.gifWritten) << summary.gifError.toStdString();
    QFile gif(Q(dir / "show.gif"));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(gif.readAll(), QCryptographicHash::Sha256).toHex().toStdString(),
              c.sha256);
  }
}

// A picture list of `count` solid PNGs of that size, in a fresh folder.
std::vector<fs::path> SolidPictures(const fs::path& dir, int count, QSize size) {
  std::vector<fs::path> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(dir / ("p" + std::to_string(i) + ".png"));
    WritePicture(files.back(), Solid(size.width(), size.height(), kColours[i % 6]), ZV_TYPE_PNG);
  }
  return files;
}

std::string Contents(const fs::path& file) {
  QFile f(Q(file));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("unreadable");
}

// A hand-edited width of 0 or less is ignored by slimming; the showcase then takes its
// default limit instead of a canvas of 0 x 0. The GIF replaces the file the user agreed
// to replace and leaves nothing else behind.
TEST_F(ShowcaseTest, IgnoredWidthGivesTheDefaultCanvas) {
  for (int width : {0, -7}) {
    SCOPED_TRACE(width);
    const fs::path dir = gallivo::test::freshDir("width");
    const std::vector<fs::path> files = SolidPictures(dir, 3, {800, 600});
    std::ofstream(dir / "show.gif") << "old";
    CSetMgr& s = CSetMgr::Instance();
    s.set_bPhotoGIF(1);
    s.set_bPhotoResize(1);
    s.set_nResizeSimpleType(3);
    s.set_strGIFPath(Q(dir / "show.gif"));
    ExportPlan plan = PlanOf(Items(files));
    plan.settings.nResizeWidth = width;  // as a hand-edited file gives it
    ExportJob job(std::move(plan));
    job.Start();
    job.Wait();
    const ExportSummary summary = job.Summary();
    EXPECT_EQ(summary.written, 3);
    EXPECT_TRUE(summary.failures.isEmpty()) << summary.failures.value(0).detail.toStdString();
    ASSERT_TRUE(summary.gifWritten) << summary.gifError.toStdString();
    const GifInfo info = ReadWithPil(dir / "show.gif");
    EXPECT_EQ(info.frames, 3);
    EXPECT_EQ(QSize(info.width, info.height), QSize(500, 375));
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"p0.png", "p1.png", "p2.png", "show.gif"}));
  }
}

// The pre-pass decodes every picture that is not a JPEG; a cancel ends it before the next
// picture, and the job reports the cancel without touching the GIF's file.
TEST_F(ShowcaseTest, CancelEndsThePrePass) {
  const fs::path dir = gallivo::test::freshDir("cancel");
  const std::vector<fs::path> files = SolidPictures(dir, 5, {300, 200});
  int asked = 0;
  const ShowcaseCanvas part = ShowcasePrePass(Items(files), Settings(), [&] { return ++asked > 2; });
  EXPECT_TRUE(part.cancelled);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(part.frames, (std::vector<int>{0, 1}));
  EXPECT_FALSE(ShowcasePrePass(Items(files), Settings()).cancelled);

  std::ofstream(dir / "show.gif") << "old";
  CSetMgr& s = CSetMgr::Instance();
  s.set_bPhotoGIF(1);
  s.set_strGIFPath(Q(dir / "show.gif"));
  ExportJob job(PlanOf(Items(files)));
  // Cancelled the moment the pre-pass starts, on the worker that runs it.
  QObject::connect(
      &job, &ExportJob::prePassStarted, &job, [&] { job.Cancel(); }, Qt::DirectConnection);
  job.Start();
  job.Wait();
  const ExportSummary summary = job.Summary();
  EXPECT_TRUE(summary.Cancelled());
  EXPECT_EQ(summary.remaining, 5);
  EXPECT_EQ(summary.written, 0);
  EXPECT_FALSE(summary.gifWritten);
  EXPECT_EQ(Contents(dir / "show.gif"), "old");
  EXPECT_EQ(FileNames(dir).size(), 6u);
}

// Frames are written in list order whatever order they arrive in, a dropped picture leaves
// no gap, and a worker whose frame is early waits only while the window is full: one place
// here, so most of these threads wait, and all of them finish.
TEST_F(ShowcaseTest, CollectorWritesInListOrderWhateverTheArrival) {
  const fs::path dir = gallivo::test::freshDir("arrival");
  auto colour = [](int i) { return i < 6 ? kColours[i] : i == 6 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); };
  struct Case {
    const char* name;
    int window;
    bool cancel;  // Cancel while frames 0 and 1 are still missing
  };
  const Case cases[] = {{"window of one", 1, false}, {"window of three", 3, false}, {"cancelled", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path gif = dir / (std::string(c.name) + ".gif");
    GifCollector collector(300, c.window);
    collector.Reset({0, 1, 2, 3, 4, 5, 6, 7}, Q(gif));
    std::vector<int> arrival = {7, 3, 6, 2, 0, 4, 1, 5};
    if (c.cancel) arrival = {7, 3, 6, 2};
    std::vector<std::thread> workers;
    for (int index : arrival) {
      Picture frame = EngineImage(Solid(60, 40, colour(index)));
      workers.emplace_back([&collector, index, frame = std::move(frame)]() mutable {
        if (index == 5)
          collector.Drop(index);
        else
          EXPECT_TRUE(collector.AddFrame(index, std::move(frame))) << index;
      });
    }
    if (c.cancel) collector.Cancel();
    for (std::thread& t : workers) t.join();
    EXPECT_FALSE(collector.AddFrame(3, EngineImage(Solid(60, 40, colour(3)))));  // handed in already
    QString why;
    ASSERT_TRUE(collector.Finish(&why)) << why.toStdString();
    const std::vector<int> expected =
        c.cancel ? std::vector<int>{2, 3, 6, 7} : std::vector<int>{0, 1, 2, 3, 4, 6, 7};
    EXPECT_EQ(collector.FilledCount(), int(expected.size()));
    const GifInfo info = ReadWithPil(gif);
    ASSERT_EQ(info.list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(info.list[i].duration, 300);
      EXPECT_TRUE(Near(info.list[i], colour(expected[i])))
          << "frame " << i << ": " << info.list[i].r << " " << info.list[i].g << " " << info.list[i].b;
    }
    collector.ReleaseAnimation();
  }
  EXPECT_EQ(FileNames(dir).size(), 3u);
}

// The runner's peak resident memory in KiB, and its exit status.
std::pair<long, int> RunnerPeak(const std::vector<std::string>& args) {
  const std::string runner = (gallivo::test::buildDir() / "gallivo-batch").string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(runner.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // In the sanitizer build freed blocks wait in a quarantine: the peak would measure that.
    setenv("ASAN_OPTIONS", "quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_leaks=0", 1);
    execv(runner.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return {-1, -1};
  return {usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Frames go to the file as they come: the runner's memory does not grow with the list. The
// same 700 x 525 picture 4 and 48 times (an 8-bit canvas is 0.36 MB; frames kept to the
// end cost about 0.9 MB each).
TEST_F(ShowcaseTest, MemoryDoesNotGrowWithTheList) {
  const fs::path dir = gallivo::test::freshDir("memory");
  WritePicture(dir / "one.jpg", Pattern(700, 525, 3), ZV_TYPE_JPG, 85);
  {
    QFile settings(Q(dir / "settings.xml"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("<settings></settings>");
  }
  long peaks[2] = {};
  const int counts[2] = {4, 48};
  for (int n = 0; n < 2; ++n) {
    std::vector<std::string> args = {"-q", "--settings", (dir / "settings.xml").string()};
    for (const char* set : {"bPhotoResize=1", "nResizeSimpleType=2"}) args.insert(args.end(), {"--set", set});
    args.insert(args.end(), {"--gif", (dir / "show.gif").string()});
    for (int i = 0; i < counts[n]; ++i) args.push_back((dir / "one.jpg").string());
    const auto [peak, status] = RunnerPeak(args);
    ASSERT_EQ(status, 0) << counts[n] << " pictures";
    EXPECT_EQ(ReadWithPil(dir / "show.gif").frames, counts[n]);
    peaks[n] = peak;
  }
  RecordProperty("peaks", std::to_string(peaks[0]) + " " + std::to_string(peaks[1]));
  EXPECT_LT(peaks[1] - peaks[0], 12 * 1024)
      << "peak " << peaks[0] << " KiB with 4 pictures, " << peaks[1] << " KiB with 48";
}

}  // namespace
