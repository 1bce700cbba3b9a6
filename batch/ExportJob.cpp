#include "ExportJob.h"

#include <malloc.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "AtomicPublish.h"
#include "GifCollector.h"
#include "PictureSource.h"
#include "ShowcasePrePass.h"
#include "StepChain.h"

struct ExportJob::Impl {
  ExportJob* job;
  const ExportPlan plan;
  PictureSource source{plan.pictures};
  const int workers;
  std::atomic<bool> cancel{false};
  GifCollector collector{plan.settings.nGIFSpeed};

  std::mutex threadsLock;
  std::vector<std::thread> threads;
  std::atomic<int> running{0};  // workers not yet at the end of Work
  bool started = false;

  // Held only around the pre-pass, so it runs once and before any chain.
  std::mutex prePassLock;
  std::optional<ShowcaseCanvas> canvas;
  std::once_flag tidied;

  mutable std::mutex summaryLock;
  ExportSummary summary;
  std::atomic<bool> completing{false};
  std::atomic<bool> finished{false};

  Impl(ExportJob* j, ExportPlan p, int n) : job(j), plan(std::move(p)), workers(n < 1 ? 1 : n) {}

  // Records what one picture made of one output (`output`: its name in a run of several).
  void Record(const PictureItem& item, const ImageSlot& outcome, const QString& output = {}) {
    std::lock_guard guard(summaryLock);
    if (outcome.failure == FailureKind::None) {
      ++summary.written;
      if (!outcome.note.isEmpty())
        summary.notes.push_back({item.OpenPath(), outcome.outputPath, outcome.note, output});
    } else
      summary.failures.push_back({item.OpenPath(), outcome.failure, outcome.detail, output});
  }

  void ItemDone() {
    int total;
    {
      std::lock_guard guard(summaryLock);
      total = summary.total;
    }
    emit job->progress(total - source.Remaining(), total);
  }

  // The showcase canvas, found by the first worker to get here; the others wait for it.
  const ShowcaseCanvas& Canvas() {
    std::lock_guard guard(prePassLock);
    if (!canvas) {
      emit job->prePassStarted();
      canvas = ShowcasePrePass(plan.pictures, plan.settings, [this] { return cancel.load(); });
      collector.Reset(canvas->frames, plan.GifPath());
    }
    return *canvas;
  }

  void Work() {
    // Hidden temporaries that a killed run left in the folder go before anything is written.
    std::call_once(tidied, [this] {
      RemoveDeadTemporaries(plan.ExportFolder());
      for (const ExportOutput& output : plan.outputs) RemoveDeadTemporaries(output.settings.strExportDir);
    });
    if (plan.SeveralOutputs())
      WorkOutputs();
    else
      WorkOne();
    // The last worker out completes the run.
    if (running.fetch_sub(1) == 1) Complete();
  }

  void WorkOne() {    // Only a showcase reads what the pre-pass finds; other runs skip the extra decodes.
    std::optional<ShowcaseRun> showcase;
    if (plan.Showcase()) showcase.emplace(ShowcaseRun{Canvas().size, collector});
    StepChain chain = BuildExportChain(plan, showcase ? &*showcase : nullptr);
    PictureItem item;
    ImageSlot slot;
    while (!cancel.load() && source.Next(item)) {
      chain.ProcessOne(item, slot);
      // A picture without its frame must not hold up the frames after it.
      if (showcase && slot.failure != FailureKind::None) collector.Drop(item.index);
      Record(item, slot);
      ItemDone();
    }
  }

  // Several outputs: each picture decoded once per distinct decode the outputs ask for, each
  // output's chain on its own copy (the last one sharing a decode takes it over), so every
  // output gets exactly what a run of it alone writes.
  void WorkOutputs() {
    std::vector<SharedDecodeChain> chains;
    for (size_t i = 0; i < plan.outputs.size(); ++i) chains.push_back(BuildSharedDecodeChain(plan.OutputPlan(i)));
    std::vector<DecodeRequest> requests(chains.size());
    std::vector<char> done(chains.size());
    PictureItem item;
    while (!cancel.load() && source.Next(item)) {
      for (size_t i = 0; i < chains.size(); ++i) requests[i] = chains[i].load.RequestFor(item);
      std::fill(done.begin(), done.end(), 0);
      for (size_t i = 0; i < chains.size(); ++i) {
        if (done[i]) continue;
        ImageSlot decoded;
        const bool ok = LoadStep::Decode(item, requests[i], decoded);
        size_t last = i;
        for (size_t j = i; j < chains.size(); ++j)
          if (requests[j] == requests[i]) last = j;
        for (size_t j = i; j <= last; ++j) {
          if (done[j] || requests[j] != requests[i]) continue;
          done[j] = 1;
          ImageSlot slot;
          if (ok) {
            slot.fullSize = decoded.fullSize;
            if (j == last)
              slot.image = std::move(decoded.image);
            else
              CopyPicture(decoded.image, slot);
            if (slot.failure == FailureKind::None) chains[j].rest.ProcessLoaded(item, slot);
          } else {
            slot.Fail(decoded.failure, decoded.detail);
          }
          Record(item, slot, plan.outputs[j].name);
        }
      }
      ItemDone();
    }
  }

  // The slot gets its own copy of the decoded picture, or fails saying why.
  static void CopyPicture(const Picture& from, ImageSlot& slot) {
    Picture copy = Picture::Create();
    if (!copy || !copy.CopyFrom(from)) {
      slot.Fail(FailureKind::Other, QStringLiteral("out of memory copying the decoded picture"));
      return;
    }
    slot.image = std::move(copy);
  }

  // After the last worker: the showcase GIF, the summary, memory back to the system.
  void Complete() {
    if (completing.exchange(true)) return;
    ExportSummary result;
    {
      std::lock_guard guard(summaryLock);
      result = summary;
    }
    result.remaining = source.Remaining();
    result.showcase = plan.Showcase();
    if (result.showcase) {
      if (!result.Cancelled()) {
        QString why;
        result.gifWritten = collector.Finish(&why);
        if (!result.gifWritten) result.gifError = why;
      }
      collector.ReleaseAnimation();
    }
    malloc_trim(0);
    {
      std::lock_guard guard(summaryLock);
      summary = result;
    }
    finished = true;
    emit job->finished(result);
  }

  void Join() {
    std::vector<std::thread> started;
    {
      std::lock_guard guard(threadsLock);
      started.swap(threads);
    }
    for (std::thread& t : started) {
      if (!t.joinable()) continue;
      // A host that ends the job from a worker's own signal cannot wait for that worker.
      if (t.get_id() == std::this_thread::get_id())
        t.detach();
      else
        t.join();
    }
  }
};

ExportJob::ExportJob(ExportPlan plan, int workers, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(this, std::move(plan), workers)) {
  qRegisterMetaType<ExportSummary>();
}

ExportJob::~ExportJob() {
  blockSignals(true);
  if (!IsFinished()) Cancel();
  d_->Join();
}

const ExportPlan& ExportJob::Plan() const { return d_->plan; }

void ExportJob::Start() {
  std::lock_guard guard(d_->threadsLock);
  if (d_->started) return;  // one run per job
  d_->started = true;
  const int total = d_->source.Count();
  {
    std::lock_guard summaryGuard(d_->summaryLock);
    d_->summary = ExportSummary{};
    d_->summary.total = total;
    d_->summary.remaining = total;
    d_->summary.outputs = d_->plan.SeveralOutputs() ? int(d_->plan.outputs.size()) : 1;
  }
  d_->running = d_->workers;
  for (int i = 0; i < d_->workers; ++i) d_->threads.emplace_back([this] { d_->Work(); });
}

void ExportJob::Cancel() {
  d_->cancel = true;
  d_->collector.Cancel();
}

void ExportJob::Wait() { d_->Join(); }

bool ExportJob::IsFinished() const { return d_->finished.load(); }

ExportSummary ExportJob::Summary() const {
  std::lock_guard guard(d_->summaryLock);
  return d_->summary;
}
