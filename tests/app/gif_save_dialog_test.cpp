// The showcase GIF's save dialog: the name typed there gets ".gif"; when that name is taken,
// the user is asked before the file is replaced, as the dialog asks for the name typed.
// Driven through the real file dialog and question box (offscreen).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>

#include "GifFileChoice.h"
#include "ScriptedDialogs.h"
#include "TestEnv.h"
#include "UserDialogs.h"

namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Answers the modal dialogs as they come: each step handles the dialog on top when it is
// the kind it expects (true), or waits for it.
class Answerer {
 public:
  using Step = std::function<bool(QWidget*)>;
  explicit Answerer(std::deque<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  bool Done() const { return steps_.empty(); }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (!steps_.empty()) {
      if (steps_.front()(modal)) steps_.pop_front();
    } else if (++stray_ > 300) {
      // Nothing was expected: closing it keeps the test from hanging.
      modal->close();
    }
  }
  std::deque<Step> steps_;
  QTimer timer_;
  int stray_ = 0;
};

// Types `path` into the file dialog's name field and presses save.
Answerer::Step TypeName(const QString& path) {
  return [path](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!edit) return false;
    edit->setText(path);
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    return true;
  };
}

Answerer::Step CancelDialog() {
  return [](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return false;
    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    return true;
  };
}

// Answers the replace question, keeping its title and text.
Answerer::Step Answer(QMessageBox::StandardButton button, QStringList* seen) {
  return [button, seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box || box->objectName() != QStringLiteral("replaceQuestion")) return false;
    *seen << box->windowTitle() << box->text();
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
    box->button(button)->click();
    return true;
  };
}

std::string Contents(const fs::path& file) {
  QFile f(Q(file));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("missing");
}

const QString kQuestion = QStringLiteral("“show.gif”已存在。\n要替换它吗？");
const QString kTitle = QStringLiteral("保存动态展示图片");

TEST(GifSaveDialog, TakenNameWithGifAddedIsAskedAbout) {
  struct Case {
    const char* name;
    bool exists;                                       // show.gif is there before
    std::vector<QMessageBox::StandardButton> answers;  // to the replace question, in turn
    bool chosen;                                       // show.gif comes back (else cancel)
  };
  const Case cases[] = {
      {"new name, no question", false, {}, true},
      {"taken, replace", true, {QMessageBox::Yes}, true},
      {"taken, keep: back to the dialog, then cancel", true, {QMessageBox::No}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = gallivo::test::freshDir("gif-dialog");
    if (c.exists) {
      QFile old(Q(dir / "show.gif"));
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    QStringList seen;
    std::deque<Answerer::Step> steps = {TypeName(Q(dir / "show"))};
    for (QMessageBox::StandardButton b : c.answers) steps.push_back(Answer(b, &seen));
    if (!c.chosen) steps.push_back(CancelDialog());
    Answerer answerer(std::move(steps));
    const QString gif = ChooseGifFile(nullptr, UserDialogs::Current());
    EXPECT_TRUE(answerer.Done());
    EXPECT_EQ(gif, c.chosen ? Q(dir / "show.gif") : QString());
    EXPECT_EQ(seen, c.answers.empty() ? QStringList() : QStringList({kTitle, kQuestion}));
    // Choosing writes nothing: the run replaces the file, never the dialog.
    EXPECT_EQ(Contents(dir / "show.gif"), c.exists ? "old" : "missing");
  }
}

// The same rule as the window's command sees it through its dialogs.
TEST(GifSaveDialog, ScriptedAnswers) {
  const fs::path dir = gallivo::test::freshDir("gif-scripted");
  QFile(Q(dir / "taken.gif")).open(QIODevice::WriteOnly);
  QFile(Q(dir / "typed")).open(QIODevice::WriteOnly);
  struct Case {
    const char* typed;
    bool replace;
    const char* result;  // relative to dir; "" cancel
    int asked;
  };
  const Case cases[] = {
      {"taken", true, "taken.gif", 1},
      {"taken", false, "", 1},               // no: the dialog again, which is cancelled
      {"taken.gif", false, "taken.gif", 0},  // the dialog asked itself
      {"typed", false, "typed.gif", 0},      // "typed" exists, "typed.gif" does not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    apptest::ScriptedDialogs dialogs;
    dialogs.answers = {Q(dir / c.typed)};
    dialogs.replaceAnswer = c.replace;
    const QString gif = ChooseGifFile(nullptr, UserDialogs::Current());
    EXPECT_EQ(gif, *c.result ? Q(dir / c.result) : QString());
    EXPECT_EQ(dialogs.replaceAsked.size(), c.asked);
    EXPECT_EQ(dialogs.saveFilters.size(), c.replace || c.asked == 0 ? 1 : 2);
  }
}

}  // namespace
