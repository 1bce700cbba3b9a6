// Shared pieces of the main-window and progress-window tests: scripted dialogs, a fixed
// picture list, stand-ins for the list and the panel, real photographs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <mutex>
#include <vector>

#include "ExportPlan.h"
#include "MainWindowParts.h"
#include "PictureSupply.h"
#include "ScriptedDialogs.h"

namespace apptest {

// A fixed list of pictures, as the picture list supplies them to a plan.
class VectorSupply : public PictureSupply {
 public:
  explicit VectorSupply(QStringList files = {}) { SetFiles(files); }
  void SetFiles(const QStringList& files) {
    items_.clear();
    for (const QString& f : files) items_.push_back(PictureItemFor(f));
  }
  int Count() const override { return int(items_.size()); }
  bool ItemAt(int index, PictureItem& out) const override {
    if (index < 0 || size_t(index) >= items_.size()) return false;
    out = items_[size_t(index)];
    return true;
  }

 private:
  std::vector<PictureItem> items_;
};

// The plan of the current settings over these files, as the generate command makes it.
inline ExportPlan PlanOf(const QStringList& files) {
  return MakeExportPlan(CSetMgr::Instance().Data(), VectorSupply(files).Pictures());
}

// The picture list's place, with a count and a scan flag the test sets.
class FakeList : public PictureListPane {
 public:
  FakeList() : widget_(new QWidget) { widget_->setObjectName(QStringLiteral("100")); }
  QWidget* Widget() override { return widget_; }
  const PictureSupply* Supply() const override { return &pictures; }
  int Count() const override { return pictures.Count(); }
  bool IsScanning() const override { return scanning; }
  void AddPictures() override { ++addPicturesCalls; }
  void AddFolder() override { ++addFolderCalls; }
  void AddPath(const QString& path) override { added << path; }
  void RemoveAll() override {
    ++removeAllCalls;
    SetFiles({});
  }
  void Notify(QObject* receiver, std::function<void(int)> countChanged,
              std::function<void()> pkvAdded) override {
    countChanged_ = std::move(countChanged);
    pkvAdded_ = std::move(pkvAdded);
  }
  void SetFiles(const QStringList& files) {
    pictures.SetFiles(files);
    if (countChanged_) countChanged_(Count());
  }
  void FirePkvAdded() {
    if (pkvAdded_) pkvAdded_();
  }

  VectorSupply pictures;
  bool scanning = false;
  int addPicturesCalls = 0, addFolderCalls = 0, removeAllCalls = 0;
  QStringList added;

 private:
  QWidget* widget_;  // given to the window
  std::function<void(int)> countChanged_;
  std::function<void()> pkvAdded_;
};

class FakePanel : public SettingsPane {
 public:
  FakePanel() : widget_(new QWidget) { widget_->setObjectName(QStringLiteral("144")); }
  QWidget* Widget() override { return widget_; }
  void PanelToSettings() override { ++copies; }
  void SettingsToPanel() override {}
  int copies = 0;

 private:
  QWidget* widget_;
};

// Real photographs from a Debian package; the test fails naming it when they are missing.
inline QStringList Photographs(int n) {
  static const char* kFiles[] = {"FreshFlower.jpg", "GreenMeadow.jpg", "Garden.jpg", "Aqua.jpg"};
  QStringList out;
  for (int i = 0; i < n && i < 4; ++i) {
    QString f = QStringLiteral("/usr/share/backgrounds/mate/nature/") + QLatin1String(kFiles[i]);
    if (!QFileInfo::exists(f)) {
      ADD_FAILURE() << "missing photograph " << f.toStdString()
                    << ": install the Debian package mate-backgrounds";
      return {};
    }
    out << f;
  }
  return out;
}

// Handles events until done() or the limit passes.
inline bool SpinUntil(const std::function<bool()>& done, int limitMs = 60000) {
  QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace apptest
