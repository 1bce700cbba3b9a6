// Faults while an export runs, through gallivo-batch and through the export job: the export
// folder removed, the disk full, the folder made read-only, pictures deleted, cut or replaced by
// a folder after the listing, a picture that is a link loop. Every run must end with the pictures
// it could write complete, the others named with their reason, and nothing half-written left.
// "Mid-run" is a pause after a given picture (gallivo-batch's GALLIVO_BATCH_PAUSE, the job's
// progress signal), never a sleep. The disk cases run in a user and mount namespace of their own
// with a small tmpfs as the export folder.
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "batch_support.h"

using namespace batchtest;

namespace {

constexpr int kPictures = 5;

// What a case expects of one picture: written, failed for a reason, either (a full disk takes
// as many as fit), or written and then gone with the folder.
struct Fate {
  enum { Written, Failed, Either, Gone } kind;
  const char* reason = "";
};
constexpr Fate kWritten{Fate::Written}, kEither{Fate::Either}, kGone{Fate::Gone};
constexpr Fate failed(const char* reason) { return Fate{Fate::Failed, reason}; }

struct FaultCase {
  const char* name;
  const char* tmpfsSize;  // the export folder is a tmpfs of this size (nullptr: a plain folder)
  int pauseAfter;         // the fault is made after this many pictures (0: before the run)
  // Shell command making the fault; $SRC and $OUT are the picture and export folders.
  const char* fault;
  Fate fates[kPictures];
};

const FaultCase kCases[] = {
    {"FolderRemoved",
     nullptr,
     2,
     "rm -rf \"$OUT\"",
     {kGone, kGone, failed("No such file or directory"), failed("No such file or directory"),
      failed("No such file or directory")}},
    {"DiskFull", "100k", 0, "", {kEither, kEither, kEither, kEither, failed("No space left on device")}},
    {"FolderMadeReadOnly",
     "20m",
     2,
     "mount -o remount,ro \"$OUT\"",
     {kWritten, kWritten, failed("Read-only file system"), failed("Read-only file system"),
      failed("Read-only file system")}},
    {"PicturesChangedAfterListing",
     nullptr,
     1,
     "rm \"$SRC/p1.jpg\" && head -c 2000 \"$SRC/p2.jpg\" > \"$SRC/cut\" && mv \"$SRC/cut\" \"$SRC/p2.jpg\" "
     "&& "
     "rm \"$SRC/p3.jpg\" && mkdir \"$SRC/p3.jpg\"",
     {kWritten, failed("No such file or directory"), failed("unreadable"), failed("not a regular file"),
      kWritten}},
    {"LinkLoop",
     nullptr,
     0,
     "",
     {kWritten, kWritten, failed("Too many levels of symbolic links"), kWritten, kWritten}},
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Noisy pictures: their JPEGs are large enough (about 80 KB) for a small disk to fill.
void WriteSources(const fs::path& src, const FaultCase& c) {
  QRandomGenerator random(7);
  for (int i = 0; i < kPictures; ++i) {
    QImage picture(240, 200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, random.generate() | 0xff000000u);
    WritePicture(src / ("p" + std::to_string(i) + ".jpg"), picture, ZV_TYPE_JPG, 95);
  }
  if (std::string(c.name) == "LinkLoop") {
    fs::remove(src / "p2.jpg");
    fs::create_symlink("loop.jpg", src / "p2.jpg");
    fs::create_symlink("p2.jpg", src / "loop.jpg");
  }
}

std::vector<fs::path> Sources(const fs::path& src) {
  std::vector<fs::path> files;
  for (int i = 0; i < kPictures; ++i) files.push_back(src / ("p" + std::to_string(i) + ".jpg"));
  return files;
}

// The export folder after the run: only complete pictures under their own names, one per
// picture whose fate allows it; the others failed with their reason. `reasons` maps a source
// to its failure text.
void CheckOutcome(const FaultCase& c, const fs::path& src, const fs::path& out,
                  const std::map<std::string, std::string>& reasons) {
  int written = 0, failures = 0;
  std::set<std::string> expectedNames;
  for (int i = 0; i < kPictures; ++i) {
    const std::string source = (src / ("p" + std::to_string(i) + ".jpg")).string();
    const fs::path output = out / ("p" + std::to_string(i) + ".jpg");
    const auto reason = reasons.find(source);
    const bool there = fs::exists(output);
    SCOPED_TRACE(source);
    // Exactly one of: written, or named with a reason.
    if (c.fates[i].kind == Fate::Gone) {
      EXPECT_FALSE(there);
      EXPECT_EQ(reason, reasons.end()) << reason->second;
      continue;
    }
    EXPECT_NE(there, reason != reasons.end()) << (reason != reasons.end() ? reason->second : "");
    if (reason != reasons.end()) {
      ++failures;
      EXPECT_NE(c.fates[i].kind, Fate::Written) << reason->second;
      EXPECT_NE(reason->second.find(c.fates[i].reason), std::string::npos) << reason->second;
    } else if (there) {
      ++written;
      EXPECT_NE(c.fates[i].kind, Fate::Failed);
    }
    if (there) {
      expectedNames.insert(output.filename().string());
      std::string log;
      EXPECT_EQ(gallivo::test::run("djpeg -outfile /dev/null " + ShellQuote(output), &log), 0)
          << output << " is not a complete JPEG: " << log;
    }
  }
  if (std::string(c.name) == "DiskFull") {
    EXPECT_GT(written, 0);
    EXPECT_GT(failures, 0);
  }
  // Nothing else: no hidden temporary, no stray name.
  if (fs::exists(out)) {
    for (const std::string& name : FileNames(out))
      EXPECT_TRUE(expectedNames.count(name)) << "left behind: " << name;
  }
}

// Runs `script` under a user and mount namespace when the case wants a tmpfs export folder
// (mounted over `out` first), else as it is.
std::string InNamespace(const FaultCase& c, const fs::path& out, const std::string& script) {
  if (!c.tmpfsSize) return "sh -c " + ShellQuote(script);
  const std::string mount =
      std::string("mount -t tmpfs -o size=") + c.tmpfsSize + " none " + ShellQuote(out) + " && ";
  return "unshare -rm sh -c " + ShellQuote(mount + script);
}

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Faults : public BatchTest, public ::testing::WithParamInterface<FaultCase> {};

// gallivo-batch with one worker; the test holds the pause FIFO open while it makes the fault.
// The export folder is copied out before the namespace (and its tmpfs) goes.
TEST_P(Faults, ThroughTheRunner) {
  const FaultCase& c = GetParam();
  // A space and a quote in the folder's name: every path here goes through the shell.
  const fs::path root = gallivo::test::freshDir(std::string("faults-batch-") + c.name + " it's");
  const fs::path src = root / "src", out = root / "out", keep = root / "keep", fifo = root / "pause";
  fs::create_directories(src);
  fs::create_directories(out);
  fs::create_directories(keep);
  WriteSources(src, c);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  std::string inputs;
  for (const fs::path& f : Sources(src)) inputs += " " + ShellQuote(f);
  const std::string env = "SRC=" + ShellQuote(src) + " OUT=" + ShellQuote(out) + " ";
  const std::string batch = ShellQuote(gallivo::test::buildDir() / "gallivo-batch") +
                            " -q -j 1 --set bPhotoResize=1 -o \"$OUT\"" + inputs + " >" +
                            ShellQuote(root / "stdout") + " 2>" + ShellQuote(root / "stderr");
  // The fault is made by a writer of the FIFO, which the runner opens after the picture. Should
  // the runner end before that, a reader-writer opening of the FIFO lets the writer go on.
  std::string script;
  if (c.pauseAfter > 0)
    script = "GALLIVO_BATCH_PAUSE=" + ShellQuote(std::to_string(c.pauseAfter) + ":" + fifo.string()) + " " +
             batch + " & batch=$!; ( exec 3>" + ShellQuote(fifo) + "; " + c.fault +
             " ) & fault=$!; wait $batch; status=$?; exec 4<>" + ShellQuote(fifo) + "; wait $fault; ";
  else
    script = batch + "; status=$?; ";
  script += "cp -a \"$OUT/.\" " + ShellQuote(keep) + " 2>/dev/null; exit $status";
  const int status = gallivo::test::run(env + "timeout 120 " + InNamespace(c, out, script));
  const std::string err = ReadText(root / "stderr");
  EXPECT_EQ(status, 1) << err;

  // "<source>: <reason> (<detail>)" per failed picture.
  std::map<std::string, std::string> reasons;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    for (const fs::path& f : Sources(src))
      if (line.find(f.string() + ": ") != std::string::npos) reasons[f.string()] = line;
  CheckOutcome(c, src, keep, reasons);
  EXPECT_NE(ReadText(root / "stdout").find("failed " + std::to_string(reasons.size())), std::string::npos);
}

// The export job with one worker; the fault is made from its progress signal on the worker,
// so no later picture has started. A tmpfs case runs this test again inside the namespace
// (GALLIVO_FAULT_INSIDE names the folders), which then does the run and the checks.
TEST_P(Faults, ThroughTheJob) {
  const FaultCase& c = GetParam();
  const char* inside = std::getenv("GALLIVO_FAULT_INSIDE");
  fs::path root;
  if (inside) {
    root = inside;
  } else {
    root = gallivo::test::freshDir(std::string("faults-job-") + c.name + " it's");
    fs::create_directories(root / "src");
    fs::create_directories(root / "out");
    WriteSources(root / "src", c);
    if (c.tmpfsSize) {
      const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
      const std::string self = fs::read_symlink("/proc/self/exe").string();
      const std::string again =
          "GALLIVO_FAULT_INSIDE=" + ShellQuote(root) + " timeout 120 " +
          InNamespace(c, root / "out",
                      "exec " + ShellQuote(self) + " --gtest_filter=" + std::string(test->test_suite_name()) +
                          "." + test->name());
      std::string log;
      EXPECT_EQ(gallivo::test::run(again, &log), 0) << log;
      return;
    }
  }
  const fs::path src = root / "src", out = root / "out";
  CSetMgr::Instance().set_strExportDir(Q(out) + QLatin1Char('/'));
  CSetMgr::Instance().set_bPhotoResize(1);
  const std::string fault =
      "SRC=" + ShellQuote(src) + " OUT=" + ShellQuote(out) + " sh -c " + ShellQuote(c.fault);

  ExportJob job(PlanOf(Items(Sources(src))), 1);
  std::atomic<int> done{0};
  QObject::connect(
      &job, &ExportJob::progress, &job,
      [&](int, int) {
        if (++done == c.pauseAfter) {
          EXPECT_EQ(gallivo::test::run(fault), 0) << fault;
        }
      },
      Qt::DirectConnection);
  if (c.pauseAfter == 0 && *c.fault) {
    ASSERT_EQ(gallivo::test::run(fault), 0);
  }
  job.Start();
  job.Wait();
  ASSERT_TRUE(job.IsFinished());
  const ExportSummary summary = job.Summary();
  EXPECT_EQ(summary.total, kPictures);
  EXPECT_EQ(summary.remaining, 0);
  EXPECT_EQ(summary.written + summary.failures.size(), kPictures);
  std::map<std::string, std::string> reasons;
  for (const PictureFailure& f : summary.failures) {
    EXPECT_FALSE(f.detail.isEmpty()) << f.source.toStdString();
    const std::string kind = f.kind == FailureKind::Unreadable ? "unreadable: " : "";
    reasons[f.source.toStdString()] = kind + f.detail.toStdString();
  }
  CheckOutcome(c, src, out, reasons);
}

INSTANTIATE_TEST_SUITE_P(Export, Faults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
