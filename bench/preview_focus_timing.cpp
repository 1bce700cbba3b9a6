// The longest pause of the user interface thread when the seller leaves a watermark field
// while the settings dialog's preview still works on a large photograph (slimming off, so the
// preview decodes it at full size). bench/preview-focus.sh runs it on a 24-megapixel JPEG.
// Usage: preview_focus_timing PHOTO.jpg [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "EngineApi.h"
#include "PictureSupply.h"
#include "SetMgr.h"
#include "SettingsDialog.h"
#include "SettingsIds.h"

namespace {

// Runs the event loop until the condition holds.
template <class F>
void spin(F done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Names the event the user interface thread spent longest on, so that a long pause can be told
// apart from the machine's own scheduling.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0) {
      const bool r = QApplication::notify(receiver, event);
      --depth_;
      return r;
    }
    QElapsedTimer clock;
    clock.start();
    const QString what = QString::fromLatin1(receiver->metaObject()->className()) + QLatin1Char('/') +
                         QString::number(int(event->type()));
    const bool r = QApplication::notify(receiver, event);
    --depth_;
    const double ms = clock.nsecsElapsed() / 1e6;
    if (ms > longestMs) {
      longestMs = ms;
      longestWhat = what;
    }
    return r;
  }
  double longestMs = 0;
  QString longestWhat;

 private:
  int depth_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  TimedApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_focus_timing PHOTO.jpg [runs]\n");
    return 2;
  }
  QString problem;
  if (!BindEngine(&problem)) {
    std::fprintf(stderr, "%s\n", qPrintable(problem));
    return 1;
  }
  const QString photo = QString::fromLocal8Bit(argv[1]);
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 9;

  CSetMgr& s = CSetMgr::Instance();
  s.ResetToDefaults();
  s.set_bPhotoResize(0);  // the preview decodes the photograph at full size
  s.set_bPhotoMark(1);
  s.set_nMarkStyle(0);
  s.set_strMarkText(QStringLiteral("小店水印 Shop"));
  OnePicture pictures(photo);
  auto owned = std::make_unique<SettingsDialog>(&pictures, 1, nullptr);
  SettingsDialog& dialog = *owned;
  dialog.show();
  spin([&] { return !dialog.PreviewRunning(); });

  auto* page = dialog.findChild<QWidget*>(idName(markPageId::kPage));
  auto* margin = page->findChild<QLineEdit*>(idName(markPageId::kFirstMargin));
  if (!margin) {
    std::fprintf(stderr, "no margin field\n");
    return 1;
  }

  // The longest time the event loop went without running: a 1 ms timer's largest gap.
  QElapsedTimer gap;
  double longest = 0;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, gap.nsecsElapsed() / 1e6);
    gap.restart();
  });
  tick.start();

  // The machine's own share: the longest gap of an idle second, no preview running.
  {
    QElapsedTimer idle;
    idle.start();
    gap.restart();
    longest = 0;
    spin([&] { return idle.elapsed() >= 1000; });
  }
  const double idleLongest = longest;

  std::vector<double> pauses, previews, handling;
  double longestEvent = 0;
  QString longestEventWhat;
  for (int i = 0; i < runs; ++i) {
    // A preview of the photograph starts (the next picture of a list of one is the same one)
    // and is well into its decode when the seller leaves the field.
    dialog.ShowNext();
    QElapsedTimer clock;
    clock.start();
    spin([&] { return clock.elapsed() >= 20; });
    gap.restart();
    longest = 0;
    app.longestMs = 0;
    // Leaving the field, as a click elsewhere does it.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(margin, &out);
    handling.push_back(gap.nsecsElapsed() / 1e6);
    longest = std::max(longest, handling.back());
    gap.restart();
    spin([&] { return !dialog.PreviewRunning(); });
    longest = std::max(longest, gap.nsecsElapsed() / 1e6);
    pauses.push_back(longest);
    if (app.longestMs > longestEvent) {
      longestEvent = app.longestMs;
      longestEventWhat = app.longestWhat;
    }
    previews.push_back(clock.nsecsElapsed() / 1e6);
  }
  // Closing while a preview runs.
  dialog.ShowNext();
  QElapsedTimer clock;
  clock.start();
  spin([&] { return clock.elapsed() >= 20; });
  QElapsedTimer close;
  close.start();
  dialog.reject();
  owned.reset();
  const double closeMs = close.nsecsElapsed() / 1e6;

  std::printf(
      "leaving a watermark field while the preview decodes %s: longest user interface pause "
      "%.1f ms (median %.1f ms) over %d runs, of which the focus change itself %.1f ms at most; preview done "
      "after %.0f ms (median); "
      "Cancel and closing while a preview runs took %.1f ms; an idle second's longest gap %.1f ms; longest "
      "event %.1f ms (%s)\n",
      qPrintable(photo), *std::max_element(pauses.begin(), pauses.end()), median(pauses), runs,
      *std::max_element(handling.begin(), handling.end()), median(previews), closeMs, idleLongest,
      longestEvent, qPrintable(longestEventWhat));
  return 0;
}
