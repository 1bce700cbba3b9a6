// The export folder as the seller and an uploader see it: a name appears only with a complete
// picture (also when the runner is killed part way), nothing is replaced, pipes and devices are
// not pictures and hang nothing, a write failure says the system's reason, a missing export
// folder is made, hidden files stay out. Outputs are judged by djpeg, not by our decoder.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "AtomicPublish.h"
#include "batch_support.h"

namespace {

using namespace batchtest;

const fs::path kPhotos = "/usr/share/backgrounds/mate/nature";
const char* const kPhotoNames[] = {"Aqua.jpg",        "Blinds.jpg", "Dune.jpg",
                                   "FreshFlower.jpg", "Garden.jpg", "LadyBird.jpg"};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }
std::string Runner() { return Quote(gallivo::test::buildDir() / "gallivo-batch"); }
// Slimming to 500 wide: a run needs one effect.
const std::string kSlim = " --set bPhotoResize=1 --set nResizeSimpleType=1 ";

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs a shell command line in which RUNNER stands for gallivo-batch; standard error apart.
Outcome Shell(std::string line) {
  for (size_t at; (at = line.find("RUNNER")) != std::string::npos;) line.replace(at, 6, Runner());
  const fs::path err = gallivo::test::freshDir("stderr") / "err.txt";
  Outcome o;
  o.status = gallivo::test::run("( ( " + line + " ) 2>" + Quote(err) + " )", &o.out);
  o.err = ReadText(err);
  return o;
}

// Visible names of a folder (the seller's view: no dot files).
std::vector<std::string> Visible(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] != '.') names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Hidden(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
  return names;
}

bool DecodesCompletely(const fs::path& p) {
  std::string out;
  // djpeg exits 2 on a warning such as "Premature end of JPEG file".
  return fs::file_size(p) > 0 &&
         gallivo::test::run("djpeg -outfile /dev/null " + Quote(p) + " 2>&1", &out) == 0 && out.empty();
}

// Every visible file is a complete JPEG named *.jpg.
void ExpectOnlyCompletePictures(const fs::path& dir) {
  for (const std::string& name : Visible(dir)) {
    EXPECT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".jpg") << name;
    EXPECT_TRUE(DecodesCompletely(dir / name)) << name;
  }
}

class FilesTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    ASSERT_TRUE(gallivo::test::haveTool("djpeg")) << "install the Debian package libjpeg-turbo-progs";
    ASSERT_TRUE(fs::exists(kPhotos / "Aqua.jpg")) << "install the Debian package mate-backgrounds";
  }
  // A folder of the photographs, as given to the runner.
  static fs::path Photos() {
    static const fs::path dir = [] {
      const fs::path d = gallivo::test::freshDir("photos");
      for (const char* name : kPhotoNames) fs::copy_file(kPhotos / name, d / name);
      return d;
    }();
    return dir;
  }
};

// A process that is surely gone: a child that has ended and been reaped.
pid_t DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(FilesTest, PublishingNeverReplacesWhicheverWayTheFolderAllows) {
  for (PublishWay way :
       {PublishWay::RenameNoReplace, PublishWay::LinkThenUnlink, PublishWay::ReserveThenRename}) {
    SCOPED_TRACE(int(way));
    const fs::path dir = gallivo::test::freshDir("publish-way");
    WriteText(dir / ".t1", "new");
    WriteText(dir / "taken.jpg", "old");
    fs::create_symlink(dir / "nowhere", dir / "dangling.jpg");
    struct Case {
      const char* to;
      int expected;
    };
    for (const Case& c : {Case{"taken.jpg", EEXIST}, Case{"dangling.jpg", EEXIST}, Case{"free.jpg", 0}}) {
      SCOPED_TRACE(c.to);
      EXPECT_EQ(PublishNoReplace(Q(dir / ".t1"), Q(dir / c.to), way), c.expected);
    }
    EXPECT_EQ(ReadText(dir / "taken.jpg"), "old");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.jpg"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(ReadText(dir / "free.jpg"), "new");
    EXPECT_FALSE(fs::exists(dir / ".t1"));
  }
}

TEST_F(FilesTest, NewFilesTakeTheNextFreeNameAndTwoWritersNeverShareOne) {
  const fs::path dir = gallivo::test::freshDir("publish-names");
  WriteText(dir / "a.jpg", "first");
  WriteText(dir / "a[1].jpg", "second");
  QString why;
  EXPECT_EQ(WriteNewFile(Q(dir), "a", ".jpg", "third", &why), Q(dir / "a[2].jpg")) << why.toStdString();
  EXPECT_EQ(ReadText(dir / "a.jpg"), "first");
  EXPECT_EQ(ReadText(dir / "a[2].jpg"), "third");

  constexpr int kEach = 40;
  auto writer = [&](char tag) {
    for (int i = 0; i < kEach; ++i) WriteNewFile(Q(dir), "b", ".jpg", QByteArray(100, tag));
  };
  std::thread one(writer, 'x'), two(writer, 'y');
  one.join();
  two.join();
  int xs = 0, ys = 0;
  for (const std::string& name : Visible(dir)) {
    if (name[0] != 'b') continue;
    const std::string text = ReadText(dir / name);
    xs += text == std::string(100, 'x');
    ys += text == std::string(100, 'y');
  }
  EXPECT_EQ(xs, kEach);
  EXPECT_EQ(ys, kEach);
  EXPECT_TRUE(Hidden(dir).empty());
  // A new file's mode follows the umask, as a plain create would.
  struct stat st {};
  ASSERT_EQ(stat((dir / "a[2].jpg").c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FilesTest, OnlyTheTemporariesOfDeadProcessesAreRemoved) {
  const fs::path dir = gallivo::test::freshDir("tidy");
  FILE* sleeper = popen("exec sleep 300", "r");
  ASSERT_NE(sleeper, nullptr);
  std::string live;
  ASSERT_EQ(gallivo::test::run("pgrep -n -x sleep", &live), 0);
  live.erase(live.find_last_not_of('\n') + 1);
  const std::string dead = std::to_string(DeadPid());
  const std::string self = std::to_string(getpid());
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {".gallivo-" + dead + "-7.part", true},  {".gallivo-" + live + "-7.part", false},
      {".gallivo-" + self + "-7.part", false}, {".gallivo-x-7.part", false},
      {".gallivo-" + dead + "-7.jpg", false},  {"gallivo-" + dead + "-7.part", false},
  };
  for (const Case& c : cases) WriteText(dir / c.name, "half");
  EXPECT_EQ(RemoveDeadTemporaries(Q(dir)), 1);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;

  // The runner does the same at the start of a run into the folder.
  WriteText(dir / (".gallivo-" + dead + "-8.part"), "half");
  const Outcome o = Shell("RUNNER -q" + kSlim + "-o " + Quote(dir) + " " + Quote(Photos() / "Aqua.jpg"));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists(dir / (".gallivo-" + dead + "-8.part")));
  EXPECT_TRUE(fs::exists(dir / (".gallivo-" + live + "-7.part")));
  kill(pid_t(std::stoll(live)), SIGKILL);
  pclose(sleeper);
}

// Killed at random moments, as a power cut would: every name left is a whole picture.
TEST_F(FilesTest, KilledRunsLeaveOnlyCompletePictures) {
  const fs::path out = gallivo::test::freshDir("killed");
  const std::string run = "RUNNER -q -o " + Quote(out) +
                          " --set bPhotoResize=1 --set nResizeSimpleType=2 --exact " + Quote(Photos());
  // One whole run sets the range of the kill moments; nothing is timed.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Shell(run).status, 0);
  const auto whole =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 random(20261213);
  std::uniform_int_distribution<long> moment(0, whole.count() * 5 / 4);
  int sawTemporaries = 0;
  for (int i = 0; i < 40; ++i) {
    const long us = moment(random);
    SCOPED_TRACE("killed after " + std::to_string(us) + " us");
    const std::string line =
        run + " & p=$!; sleep " + std::to_string(double(us) / 1e6) + "; kill -KILL $p; wait $p";
    Shell(line);
    sawTemporaries += !Hidden(out).empty();
    ExpectOnlyCompletePictures(out);
    if (HasFailure()) break;
  }
  // The next whole run tidies what the killed ones left.
  ASSERT_EQ(Shell(run).status, 0);
  EXPECT_TRUE(Hidden(out).empty());
  ExpectOnlyCompletePictures(out);
  EXPECT_GE(Visible(out).size(), 2 * std::size(kPhotoNames));
  RecordProperty("runs_that_left_temporaries", sawTemporaries);
}

// A pipe or a device in place of a picture: reported (or skipped in a folder), never waited on.
TEST_F(FilesTest, PipesAndDevicesAreNotPictures) {
  const fs::path dir = gallivo::test::freshDir("special");
  fs::create_directories(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir / "folder" / "pipe.jpg").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "zero.jpg");
  fs::copy_file(Photos() / "Aqua.jpg", dir / "folder" / "real.jpg");
  struct Case {
    const char* input;
    const char* reported;  // on standard error (nothing when empty)
  };
  const Case cases[] = {
      {"pipe.jpg", "pipe.jpg: skipped, not a picture file (a named pipe)"},
      {"zero.jpg", "zero.jpg: skipped, not a picture file (a device)"},
      {"folder", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const fs::path out = gallivo::test::freshDir("special-out");
    // `timeout` only bounds a hang; the check is the status and the text.
    const Outcome o = Shell("timeout -s KILL 60 RUNNER -q" + kSlim + "-o " + Quote(out) + " " +
                            Quote(dir / c.input) + " " + Quote(dir / "folder" / "real.jpg"));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("written " + std::string(*c.reported ? "1" : "2") + ", failed 0"), std::string::npos)
        << o.out;
    if (*c.reported)
      EXPECT_NE(o.err.find(c.reported), std::string::npos) << o.err;
    else
      EXPECT_EQ(o.err.find("pipe"), std::string::npos) << o.err;
  }
  // Replaced by a pipe after the listing: the load fails at once and says why.
  const fs::path late = gallivo::test::freshDir("late");
  ASSERT_EQ(mkfifo((late / "late.jpg").c_str(), 0644), 0);
  CSetMgr::Instance().set_strExportDir(Q(gallivo::test::freshDir("late-out")) + "/");
  ExportJob job(PlanOf({PictureItemFor(Q(late / "late.jpg"))}), 2);
  job.Start();
  job.Wait();
  const ExportSummary summary = job.Summary();
  ASSERT_EQ(summary.failures.size(), 1u);
  EXPECT_EQ(summary.failures[0].kind, FailureKind::Unreadable);
  EXPECT_EQ(summary.failures[0].detail.toStdString(), "not a regular file");
}

// SIGTERM and SIGINT end a run: the pictures in hand are finished, the rest never start.
TEST_F(FilesTest, TerminateEndsTheRun) {
  for (const char* signal : {"TERM", "INT"}) {
    SCOPED_TRACE(signal);
    const fs::path out = gallivo::test::freshDir("term");
    std::string inputs;
    for (int i = 0; i < 20; ++i) inputs += " " + Quote(Photos());
    // The signal comes once the first picture is out; the watchdog only bounds a hang.
    const Outcome o = Shell(
        "RUNNER -q --exact" + kSlim + "-o " + Quote(out) + inputs +
        " & p=$!; (sleep 120; kill -KILL $p) >/dev/null 2>&1 & w=$!; while kill -0 $p && [ -z \"$(ls " +
        Quote(out) + ")\" ]; do sleep 0.01; done; kill -" + signal + " $p; wait $p; s=$?; kill $w; exit $s");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("interrupted"), std::string::npos) << o.err;
    ExpectOnlyCompletePictures(out);
    EXPECT_TRUE(Hidden(out).empty());
  }
}

// Every write failure names the system's reason; nothing half-written is left.
TEST_F(FilesTest, WriteFailuresSayWhy) {
  const fs::path mnt = gallivo::test::freshDir("mnt");
  struct Case {
    const char* what;
    const char* setUp;  // run as root in a mount namespace of its own; $M is the mount point
    const char* output;
    int status;
    const char* expected;
  };
  const Case cases[] = {
      {"read-only folder", "mount -t tmpfs none $M && mkdir $M/out && mount -o remount,ro $M", "$M/out", 1,
       "write failed ($M/out/aqua.jpg: Read-only file system)"},
      {"full disk", "mount -t tmpfs -o size=64k none $M && mkdir $M/out", "$M/out", 1,
       "No space left on device"},
      {"export folder cannot be made", "mount -t tmpfs none $M && mount -o remount,ro $M", "$M/new/out", 2,
       "$M/new/out: cannot create the export folder (Read-only file system)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto withMount = [&](std::string text) {
      for (size_t at; (at = text.find("$M")) != std::string::npos;) text.replace(at, 2, mnt.string());
      return text;
    };
    const std::string script =
        withMount(std::string(c.setUp) + " && " + Runner() + " -q" + kSlim + "-o " + c.output + " " +
                  Quote(Photos()) + " >/dev/null; s=$?; ls -a " + c.output + "; exit $s");
    std::string quoted;  // the script inside single quotes
    for (char ch : script) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    const Outcome o = Shell("unshare -rm sh -c '" + quoted + "'");
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(withMount(c.expected)), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("cannot write"), std::string::npos) << o.err;
    // What the folder held at the end: no temporary, no empty file.
    std::istringstream listing(o.out);
    for (std::string name; std::getline(listing, name);)
      EXPECT_TRUE(name == "." || name == ".." || name.ends_with(".jpg")) << name;
  }
}

TEST_F(FilesTest, AMissingExportFolderIsMade) {
  const fs::path base = gallivo::test::freshDir("missing");
  WriteText(base / "file", "x");
  struct Case {
    fs::path output;
    int status;
    std::string expected;  // on standard error
  };
  const Case cases[] = {
      {base / "new" / "deeper" / "out", 0, ""},
      {base / "file" / "out", 2,
       (base / "file" / "out").string() + ": cannot create the export folder (Not a directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.string());
    const Outcome o = Shell("RUNNER -q" + kSlim + "-o " + Quote(c.output) + " " +
                            Quote(Photos() / "Aqua.jpg") + " " + Quote(Photos() / "Dune.jpg"));
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.status == 0) {
      EXPECT_EQ(Visible(c.output), (std::vector<std::string>{"aqua.jpg", "dune.jpg"}));
      EXPECT_TRUE(o.err.empty()) << o.err;
    } else {
      EXPECT_EQ(o.err, "gallivo-batch: " + c.expected + "\n");
    }
  }
}

// A camera card read on a Mac: AppleDouble "._" files and thumbnail caches are not pictures.
TEST_F(FilesTest, HiddenFilesAreNeitherExportedNorReported) {
  const fs::path card = gallivo::test::freshDir("card");
  fs::create_directories(card / ".thumbnails");
  fs::copy_file(Photos() / "Aqua.jpg", card / "IMG_0001.JPG");
  WriteText(card / "._IMG_0001.JPG", std::string("\0\5\26\7\0\2\0\0Mac OS X", 16));
  fs::copy_file(Photos() / "Garden.jpg", card / ".thumbnails" / "x.jpg");
  const fs::path out = gallivo::test::freshDir("card-out");
  const Outcome o = Shell("RUNNER -q --set bSubDir=1" + kSlim + "-o " + Quote(out) + " " + Quote(card));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.err.empty()) << o.err;
  EXPECT_NE(o.out.find("written 1, failed 0"), std::string::npos) << o.out;
  EXPECT_EQ(Visible(out), std::vector<std::string>{"img_0001.jpg"});
}

}  // namespace
