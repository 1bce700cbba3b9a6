// gallivo-batch: runs an export without the windows, with the program's own job and chain.
//   gallivo-batch [-o DIR | --gif FILE] [--settings FILE] [--preset NAME]... [--set KEY=VALUE]... [-j N] [-q]
//                 [--exact] INPUT...
//   gallivo-batch --list-presets
// Exit status: 0 every picture written, 1 some failed, 2 usage, settings or set-up errors.
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "EngineApi.h"
#include "ExportJob.h"
#include "FrameCatalogue.h"
#include "GenerateRules.h"
#include "InterfaceLanguage.h"
#include "PictureFiles.h"
#include "PresetOutputs.h"
#include "Presets.h"
#include "RegularFile.h"
#include "SetByKey.h"
#include "SetMgr.h"

namespace {

constexpr int kAllWritten = 0, kSomeFailed = 1, kRefused = 2;
constexpr int kMaxWorkers = 64;

const char kUsage[] =
    "Usage: gallivo-batch [-o DIR | --gif FILE] [--settings FILE] [--preset NAME|FILE]...\n"
    "                     [--set KEY=VALUE]... [-j N] [-q] [--exact] INPUT...\n"
    "       gallivo-batch --list-presets\n"
    "Processes pictures with Gallivo's settings and writes one JPEG per picture into DIR, or\n"
    "one animated showcase GIF.\n"
    "\n"
    "  INPUT             picture files and folders (folders are scanned for pictures, their\n"
    "                    sub-folders too when the setting bSubDir is 1)\n"
    "  -o DIR            the export folder (made when missing); existing files in it are\n"
    "                    never overwritten\n"
    "  --gif FILE        merge all pictures into one animated showcase GIF\n"
    "  --settings FILE   read the settings from FILE instead of the user's settings file\n"
    "  --preset NAME     apply a preset (by name, or a preset file's path) after the settings\n"
    "                    and before --set; with several, each writes into DIR/NAME/\n"
    "  --list-presets    list the presets (name and description, one a line)\n"
    "  --set KEY=VALUE   change one setting by its file key (repeatable), e.g.\n"
    "                    --set bPhotoResize=1 --set nResizeSimpleType=3 --set nResizeWidth=640\n"
    "  -j N              worker threads (default 2)\n"
    "  -q                no progress display\n"
    "  --exact           decode every picture at full size before shrinking it (by default a\n"
    "                    JPEG that will be shrunk is decoded at a reduced scale, at least\n"
    "                    twice the target size)\n"
    "  -h, --help        this text\n"
    "\n"
    "Exit status: 0 every picture was written, 1 some failed (each named on standard error),\n"
    "2 usage, settings or set-up errors. The settings file is never written.\n";

void say(const QString& line) {
  std::fprintf(stderr, "gallivo-batch: %s\n", line.toLocal8Bit().constData());
}

int refuse(const QString& line) {
  say(line);
  return kRefused;
}

struct Options {
  QString exportDir, gifPath, settingsFile;
  QStringList presets;
  bool listPresets = false;
  std::vector<std::pair<QString, QString>> sets;
  int workers = 2;
  bool quiet = false, help = false, exact = false;
  QStringList inputs;
};

// Parses the command line; an error text on a usage mistake.
std::optional<QString> parse(const QStringList& args, Options& o) {
  bool onlyInputs = false;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    auto value = [&](QString& into) -> std::optional<QString> {
      if (i + 1 >= args.size()) return QStringLiteral("%1 needs a value").arg(a);
      into = args[++i];
      return std::nullopt;
    };
    if (onlyInputs || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
      o.inputs << a;
    } else if (a == QLatin1String("--")) {
      onlyInputs = true;
    } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      o.help = true;
    } else if (a == QLatin1String("-q")) {
      o.quiet = true;
    } else if (a == QLatin1String("--exact")) {
      o.exact = true;
    } else if (a == QLatin1String("-o")) {
      if (auto e = value(o.exportDir)) return e;
    } else if (a == QLatin1String("--gif")) {
      if (auto e = value(o.gifPath)) return e;
    } else if (a == QLatin1String("--list-presets")) {
      o.listPresets = true;
    } else if (a == QLatin1String("--preset")) {
      QString name;
      if (auto e = value(name)) return e;
      o.presets << name;
    } else if (a == QLatin1String("--settings")) {
      if (auto e = value(o.settingsFile)) return e;
    } else if (a == QLatin1String("--set")) {
      QString kv;
      if (auto e = value(kv)) return e;
      const qsizetype eq = kv.indexOf(QLatin1Char('='));
      if (eq <= 0) return QStringLiteral("--set wants KEY=VALUE, not \"%1\"").arg(kv);
      o.sets.emplace_back(kv.left(eq), kv.mid(eq + 1));
    } else if (a == QLatin1String("-j")) {
      QString n;
      if (auto e = value(n)) return e;
      bool ok = false;
      o.workers = n.toInt(&ok);
      if (!ok || o.workers < 1 || o.workers > kMaxWorkers)
        return QStringLiteral("-j wants a number of workers from 1 to %1").arg(kMaxWorkers);
    } else {
      return QStringLiteral("unknown option %1").arg(a);
    }
  }
  if (o.help || o.listPresets) return std::nullopt;
  if (!o.exportDir.isEmpty() && !o.gifPath.isEmpty()) return QStringLiteral("-o and --gif exclude each other");
  if (o.exportDir.isEmpty() && o.gifPath.isEmpty()) return QStringLiteral("say where the results go: -o DIR or --gif FILE");
  return std::nullopt;
}

// The pictures of the inputs, in the order given; folders scanned as the folder browser does.
std::vector<PictureItem> collect(const QStringList& inputs, bool subFolders) {
  std::vector<PictureItem> items;
  for (const QString& input : inputs) {
    const QFileInfo info(input);
    if (info.isDir()) {
      for (const QString& file : ScanFolder(input, subFolders)) {
        items.push_back(PictureItemFor(QFileInfo(file).absoluteFilePath()));
        items.back().subFolder = SubFolderOf(input, file);
      }
    } else if (const QString kind = NotAFileKind(input); !kind.isEmpty()) {
      // A pipe would block the worker that opens it, a device would never end.
      say(QStringLiteral("%1: skipped, not a picture file (%2)").arg(input, kind));
    } else if (!info.exists() || IsSupportedPicture(input)) {
      // A missing file stays in the run: it fails there and is named with the others.
      items.push_back(PictureItemFor(info.absoluteFilePath()));
    } else {
      say(QStringLiteral("%1: skipped, not a picture type Gallivo reads").arg(input));
    }
  }
  return items;
}

const char* reasonOf(FailureKind kind) {
  switch (kind) {
    case FailureKind::Unreadable: return "unreadable";
    case FailureKind::FrameMissing: return "frame file missing";
    case FailureKind::WatermarkMissing: return "watermark picture missing";
    case FailureKind::WriteFailed: return "write failed";
    case FailureKind::None:
    case FailureKind::Other: break;
  }
  return "failed";
}

// The progress bar on a terminal: count, pictures per second, time left.
class ProgressLine {
 public:
  explicit ProgressLine(bool shown) : shown_(shown) { clock_.start(); }
  void Update(int handed, int total, bool force = false) {
    if (!shown_) return;
    std::lock_guard guard(lock_);
    const qint64 ms = clock_.elapsed();
    if (!force && ms - lastDraw_ < 100) return;
    lastDraw_ = ms;
    constexpr int kWidth = 30;
    const int filled = total > 0 ? int(int64_t(handed) * kWidth / total) : kWidth;
    const double rate = ms > 0 ? handed * 1000.0 / double(ms) : 0.0;
    const int left = rate > 0 ? int((total - handed) / rate + 0.5) : 0;
    std::fprintf(stderr, "\r[%s%s] %d/%d  %.1f pictures/s  %d:%02d left ",
                 std::string(size_t(filled), '#').c_str(), std::string(size_t(kWidth - filled), '.').c_str(),
                 handed, total, rate, left / 60, left % 60);
    std::fflush(stderr);
  }
  void End() {
    if (!shown_) return;
    std::lock_guard guard(lock_);
    std::fprintf(stderr, "\n");
  }
  double Seconds() const { return double(clock_.elapsed()) / 1000.0; }

 private:
  bool shown_;
  std::mutex lock_;
  QElapsedTimer clock_;
  qint64 lastDraw_ = -1000;
};

// The job Ctrl-C and SIGTERM cancel; set while it runs.
std::atomic<ExportJob*> runningJob{nullptr};

extern "C" void onInterrupt(int) {
  if (ExportJob* job = runningJob.load()) job->Cancel();
}

// For the fault tests: GALLIVO_BATCH_PAUSE="N:FIFO" holds the worker that finished the Nth
// picture until a writer has opened and closed FIFO, so a test can change the disk mid-run
// without guessing at timing. Unset in normal use.
class PauseHook {
 public:
  PauseHook() {
    const QString wanted = qEnvironmentVariable("GALLIVO_BATCH_PAUSE");
    const qsizetype colon = wanted.indexOf(QLatin1Char(':'));
    if (colon <= 0) return;
    after_ = wanted.left(colon).toInt();
    fifo_ = QFile::encodeName(wanted.mid(colon + 1));
  }
  void PictureDone() {
    if (after_ <= 0 || ++done_ != after_) return;
    if (FILE* f = std::fopen(fifo_.constData(), "rb")) {
      char buffer[64];
      while (std::fread(buffer, 1, sizeof buffer, f) > 0) {
      }
      std::fclose(f);
    }
  }

 private:
  int after_ = 0;
  QByteArray fifo_;
  std::atomic<int> done_{0};
};

// One export of the run: a preset's settings (or the settings as they are).
struct Run {
  QString preset;  // empty: no preset
  SettingsData settings;
};

// Runs one plan with the progress line, Ctrl-C and SIGTERM cancelling it.
ExportSummary RunPlan(ExportPlan plan, const Options& options) {
  ExportJob job(std::move(plan), options.workers);
  ProgressLine line(!options.quiet && isatty(STDERR_FILENO));
  PauseHook pause;
  QObject::connect(
      &job, &ExportJob::progress, &job,
      [&line, &pause](int handed, int total) {
        line.Update(handed, total);
        pause.PictureDone();
      },
      Qt::DirectConnection);
  runningJob = &job;
  // The first signal cancels (the pictures in hand are finished); a second one ends the
  // process at once, leaving only hidden temporaries for the next run to tidy.
  struct sigaction interrupt {};
  interrupt.sa_handler = onInterrupt;
  interrupt.sa_flags = SA_RESETHAND;
  sigemptyset(&interrupt.sa_mask);
  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGTERM, &interrupt, nullptr);
  job.Start();
  job.Wait();
  runningJob = nullptr;
  const ExportSummary summary = job.Summary();
  line.Update(summary.total - summary.remaining, summary.total, true);
  line.End();
  return summary;
}

// "[preset] " before what is said of one preset's output.
QString Tag(const QString& preset) { return preset.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(preset); }

// Names what the run left out or changed, on standard error.
void Report(const ExportSummary& summary, const std::vector<Run>& runs) {
  const QString preset = runs.size() == 1 ? Tag(runs.front().preset) : QString();
  for (const PictureFailure& f : summary.failures)
    say(preset + Tag(f.outputName) +
        QStringLiteral("%1: %2%3").arg(f.source, QLatin1String(reasonOf(f.kind)),
                                       f.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(f.detail)));
  for (const PictureNote& n : summary.notes)
    say(preset + Tag(n.outputName) +
        QStringLiteral("%1: fitted under the size cap as %2: %3").arg(n.source, n.output, n.note));
  if (summary.showcase && !summary.Cancelled() && !summary.gifWritten)
    say(preset + QStringLiteral("%1: showcase GIF not written (%2)").arg(runs.front().settings.strGIFPath, summary.gifError));
  if (summary.Cancelled()) say(preset + QStringLiteral("interrupted: %1 pictures never started").arg(summary.remaining));
}

}  // namespace

int main(int argc, char** argv) {
  // No display is needed: painting and fonts work offscreen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  InstallTranslators(app);

  Options options;
  if (auto error = parse(app.arguments(), options)) {
    say(*error);
    std::fputs("Try 'gallivo-batch --help'.\n", stderr);
    return kRefused;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kAllWritten;
  }

  QString problem;
  if (!BindEngine(&problem)) return refuse(problem);

  CSetMgr& settings = CSetMgr::Instance();
  if (!options.settingsFile.isEmpty()) {
    const QFileInfo file(options.settingsFile);
    if (!file.isFile()) return refuse(QStringLiteral("%1: no such settings file").arg(options.settingsFile));
    if (!settings.LoadSettingsFile(file.absoluteFilePath(), false))
      return refuse(QStringLiteral("%1: not a settings file Gallivo can read").arg(options.settingsFile));
  } else {
    // Read as the program reads it, but never changed: an unreadable file stays.
    settings.LoadSettingsFile(CSetMgr::SettingsFilePath(), false);
  }
  if (options.listPresets) {
    for (const Preset& p : presets::List())
      std::printf(
          "%s\t%s\n", p.name.toLocal8Bit().constData(),
          (p.Usable() ? p.ShownDescription() : QStringLiteral("(cannot be applied: %1)").arg(p.problem))
              .toLocal8Bit()
              .constData());
    return kAllWritten;
  }
  if (!options.gifPath.isEmpty() && options.presets.size() > 1)
    return refuse(QStringLiteral("a showcase cannot be made with several presets at once"));

  // Each output looks its frame file up when it is made.
  FrameCatalogue::Instance().LoadCatalogue();
  // One output per preset (or one with the settings as they are): the settings file, then the
  // preset, then every --set.
  const QStringList names = options.presets.isEmpty() ? QStringList{QString()} : options.presets;
  const QFileInfo gif(options.gifPath);
  const QString folder = options.gifPath.isEmpty() ? options.exportDir : gif.absolutePath();
  PresetOutputs made = MakePresetOutputs(settings, names, folder, [&options, &gif](CSetMgr& s) {
    for (const auto& [key, value] : options.sets) {
      QString message;
      if (SetByKey(s, key, value, &message) != SetResult::Stored) return message;
    }
    s.set_bPhotoGIF(options.gifPath.isEmpty() ? 0 : 1);
    if (!options.gifPath.isEmpty()) s.set_strGIFPath(gif.absoluteFilePath());
    return QString();
  });
  if (!made.failedPreset.isEmpty())
    return refuse(QStringLiteral("preset %1: %2")
                      .arg(made.failedPreset, made.missing
                                                  ? QStringLiteral("no such preset (gallivo-batch --list-presets lists them)")
                                                  : QStringLiteral("cannot be applied: %1").arg(made.why)));
  if (!made.Ok()) return refuse(made.why);
  std::vector<Run> runs;
  for (const ExportOutput& output : made.outputs) runs.push_back({output.name, output.settings});

  const std::vector<PictureItem> items = collect(options.inputs, runs.front().settings.bSubDir == 1);
  if (const OutputsReady ready = PrepareOutputs(int(items.size()), made.outputs); !ready.Ok()) {
    if (!ready.refusal.isEmpty())
      return refuse(ready.name.isEmpty() ? ready.refusal : ready.name + QStringLiteral(": ") + ready.refusal);
    return refuse(
        QStringLiteral("%1: cannot create the export folder (%2)").arg(QDir(ready.folder).absolutePath(), ready.why));
  }

  QElapsedTimer clock;
  clock.start();
  // Several presets go in one run: each picture is decoded once for all of them.
  ExportPlan plan = runs.size() > 1 ? MakeMultiOutputPlan(settings.Data(), folder, std::move(made.outputs), items)
                                    : MakeExportPlan(runs.front().settings, items);
  plan.exactDecode = options.exact;
  const ExportSummary summary = RunPlan(std::move(plan), options);
  Report(summary, runs);
  const int written = summary.written;
  const int failed = int(summary.failures.size());
  const bool allDone = summary.failures.isEmpty() && !summary.Cancelled() && (!summary.showcase || summary.gifWritten);
  std::printf("written %d, failed %d, time %.2f s\n", written, failed, double(clock.elapsed()) / 1000.0);
  std::fflush(stdout);
  return allDone ? kAllWritten : kSomeFailed;
}
