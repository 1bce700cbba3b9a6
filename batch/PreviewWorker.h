// The settings dialog's preview worker: one thread running the batch pipeline's preview chain
// over exactly one picture, at the lowest priority. It never touches a widget: the picture and
// the end of the run are posted back to the owner's thread. Nothing here ever waits for a
// preview: a run that is no longer wanted is called off (its decode stops where it stands)
// and what it still delivers is dropped.
#pragma once

#include <QImage>
#include <atomic>
#include <functional>
#include <memory>

#include "ExportPlan.h"

class QThread;

class PreviewWorker {
 public:
  // picture: the preview (on the owner's thread); ended: the run is over, after any picture.
  PreviewWorker(std::function<void(const QImage&)> picture, std::function<void()> ended);
  // Returns at once: a running preview is called off and ends on its own copy of the plan;
  // nothing reaches the callbacks afterwards.
  ~PreviewWorker();
  PreviewWorker(const PreviewWorker&) = delete;
  PreviewWorker& operator=(const PreviewWorker&) = delete;

  // Starts a run of the plan's first picture; false (and nothing started) while one runs or
  // when the plan has no picture.
  bool Start(ExportPlan plan);
  // Calls off the running preview without waiting: it stops at its next check, its picture is
  // dropped, and `ended` still arrives once its thread is done.
  void Cancel();
  bool Running() const { return thread_ != nullptr; }

  // For tests: called on the preview thread once a run's chain has ended, before its picture
  // is posted, so that a test can hold a run at a known point. Empty: none.
  static void SetRunEndHook(std::function<void()> hook);

 private:
  struct Mailbox;
  void ended();

  std::shared_ptr<Mailbox> mailbox_;
  std::unique_ptr<QThread> thread_;
  std::shared_ptr<std::atomic<bool>> cancel_;  // the running preview's
};
