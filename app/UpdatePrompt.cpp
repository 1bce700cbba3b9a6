/*
 * Loads an update-check library, starts a check and shows its answer on the Qt side. The
 * constructor resolves Check and State and registers OnPosted under a window id before calling
 * Check. The library later posts to that id from its own thread, and OnPosted queues OnResult onto
 * this object's thread. OnResult reads the state, offers the update page when one is available and
 * emits handled with the state, or with -1 when no state can be read.
 */
#include "UpdatePrompt.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QWidget>
#include <memory>

#include "MakerSite.h"
#include "Shell.h"
#include "UserDialogs.h"
#include "zlvplatform.h"

UpdatePrompt::UpdatePrompt(QWidget* window, const QString& libraryPath) : window_(window) {
  // Never closed: the library's worker threads may outlive any window.
  void* module = dlopen(libraryPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  // Without the library no window is registered and no check starts, so this object never emits
  // handled.
  if (!module) return;
  check_ = reinterpret_cast<ZlvUpCheckFn>(dlsym(module, "Check"));
  state_ = reinterpret_cast<ZlvUpStateFn>(dlsym(module, "State"));
  // A missing State alone does not stop the check: OnResult then emits -1.
  if (!check_) return;
  // Registered before the check starts, so that even an immediate post finds OnPosted. An id of 0
  // means registration failed, and no check is started.
  windowId_ = zlvRegisterWindow(&UpdatePrompt::OnPosted, this);
  if (windowId_ != 0) check_(1, windowId_);
}

UpdatePrompt::~UpdatePrompt() {
  // Waits for a post in progress on the library's thread; later posts find no window.
  if (windowId_ != 0) zlvUnregisterWindow(windowId_);
}

void UpdatePrompt::OnPosted(void* context, uint32_t msg, uintptr_t, intptr_t) {
  if (msg != UpdateResultMessage) return;
  auto* self = static_cast<UpdatePrompt*>(context);
  // The queued call moves the work off the library's thread onto the thread of self, where dialogs
  // and signals are usable.
  QMetaObject::invokeMethod(self, &UpdatePrompt::OnResult, Qt::QueuedConnection);
}

void UpdatePrompt::OnResult() {
  if (!state_) {
    emit handled(-1);
    return;
  }
  auto record = std::make_unique<UpdateRecord>();
  *record = UpdateRecord{};
  record->size = UpdateRecordSize;
  if (!state_(1, record.get())) {
    emit handled(-1);
    return;
  }
  // Ask blocks, so any browser page opens before handled is emitted; every other state is emitted
  // without a question.
  const int state = int(record->state);
  if (state == UpdateStateUpdateAvailable &&
      UserDialogs::Current().Ask(
          window_, QCoreApplication::translate("UpdatePrompt", "检测到新的版本，是否要进行升级？")))
    OpenUrlWithDesktop(MakerSite::UpdatePage());
  emit handled(state);
}
