#include "PreviewWorker.h"

#include <QCoreApplication>
#include <QThread>

#include "StepChain.h"

// What the thread shares with the owner. The callbacks are touched on the
// owner's thread only; a null owner drops whatever still arrives.
struct PreviewWorker::Mailbox {
  PreviewWorker* owner = nullptr;
  std::function<void(const QImage&)> picture;
  std::function<void()> ended;
};

namespace {

template <class F>
void postToApplication(F&& call) {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::forward<F>(call), Qt::QueuedConnection);
}

}  // namespace

PreviewWorker::PreviewWorker(std::function<void(const QImage&)> picture, std::function<void()> ended)
    : mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->owner = this;
  mailbox_->picture = std::move(picture);
  mailbox_->ended = std::move(ended);
}

PreviewWorker::~PreviewWorker() {
  mailbox_->owner = nullptr;
  Wait();
}

bool PreviewWorker::Start(ExportPlan plan) {
  if (thread_ || plan.pictures.empty()) return false;
  thread_.reset(QThread::create([mailbox = mailbox_, plan = std::move(plan)] {
    StepChain chain = BuildPreviewChain(plan);
    ImageSlot slot;
    chain.ProcessOne(plan.pictures.front(), slot);
    if (!slot.preview.isNull()) {
      postToApplication([mailbox, image = std::move(slot.preview)] {
        if (mailbox->owner && mailbox->picture) mailbox->picture(image);
      });
    }
    postToApplication([mailbox] {
      if (mailbox->owner) mailbox->owner->ended();
    });
  }));
  thread_->start(QThread::LowestPriority);
  return true;
}

void PreviewWorker::Wait() {
  if (thread_) thread_->wait();
}

void PreviewWorker::ended() {
  Wait();  // the thread has posted its last act: this returns at once
  thread_.reset();
  if (mailbox_->ended) mailbox_->ended();
}
