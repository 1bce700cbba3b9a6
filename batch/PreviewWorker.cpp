#include "PreviewWorker.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>
#include <vector>

#include "StepChain.h"

// What the threads share with the owner. Touched on the owner's thread only; a null owner
// drops whatever still arrives. `generation` counts the runs started and called off: a picture
// of any other generation is stale.
struct PreviewWorker::Mailbox {
  PreviewWorker* owner = nullptr;
  std::function<void(const QImage&)> picture;
  std::function<void()> ended;
  uint64_t generation = 0;
};

namespace {

std::mutex hookLock;
std::function<void()> runEndHook;

void runEndHookNow() {
  std::function<void()> hook;
  {
    std::lock_guard guard(hookLock);
    hook = runEndHook;
  }
  if (hook) hook();
}

template <class F>
void postToApplication(F&& call) {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::forward<F>(call), Qt::QueuedConnection);
}

// Preview threads that have posted their end, or whose worker has gone (its dialog closed
// while a preview ran, which called it off). They end soon on their own; each is joined when a
// later one comes in, and at process exit.
class EndingThreads {
 public:
  static EndingThreads& Instance() {
    static EndingThreads orphans;
    return orphans;
  }
  void Adopt(std::unique_ptr<QThread> thread) {
    std::lock_guard guard(lock_);
    std::erase_if(threads_, [](const std::unique_ptr<QThread>& t) { return t->isFinished(); });
    threads_.push_back(std::move(thread));
  }
  ~EndingThreads() {
    for (auto& t : threads_) t->wait();
  }

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<QThread>> threads_;
};

}  // namespace

PreviewWorker::PreviewWorker(std::function<void(const QImage&)> picture, std::function<void()> ended)
    : mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->owner = this;
  mailbox_->picture = std::move(picture);
  mailbox_->ended = std::move(ended);
}

PreviewWorker::~PreviewWorker() {
  mailbox_->owner = nullptr;
  Cancel();
  if (thread_) EndingThreads::Instance().Adopt(std::move(thread_));
}

bool PreviewWorker::Start(ExportPlan plan) {
  if (thread_ || plan.pictures.empty()) return false;
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  const uint64_t generation = ++mailbox_->generation;
  // The thread owns what it uses: the plan, its cancel flag and the mailbox.
  thread_.reset(QThread::create([mailbox = mailbox_, cancel = cancel_, generation, plan = std::move(plan)] {
    QImage picture;
    {
      StepChain chain = BuildPreviewChain(plan);
      chain.SetCancelFlag(cancel.get());
      ImageSlot slot;
      chain.ProcessOne(plan.pictures.front(), slot);
      picture = std::move(slot.preview);
    }
    runEndHookNow();
    if (!picture.isNull() && !cancel->load()) {
      postToApplication([mailbox, generation, image = std::move(picture)] {
        if (mailbox->owner && mailbox->generation == generation && mailbox->picture) mailbox->picture(image);
      });
    }
    postToApplication([mailbox] {
      if (mailbox->owner) mailbox->owner->ended();
    });
  }));
  thread_->start(QThread::LowestPriority);
  return true;
}

void PreviewWorker::Cancel() {
  if (!thread_) return;
  if (cancel_) cancel_->store(true);
  ++mailbox_->generation;
}

void PreviewWorker::SetRunEndHook(std::function<void()> hook) {
  std::lock_guard guard(hookLock);
  runEndHook = std::move(hook);
}

void PreviewWorker::ended() {
  // The thread has posted its last act, but at the lowest priority on a busy machine it may
  // take a while to be scheduled and return: it is joined later, never waited for here.
  if (thread_) EndingThreads::Instance().Adopt(std::move(thread_));
  cancel_.reset();
  if (mailbox_->ended) mailbox_->ended();
}
