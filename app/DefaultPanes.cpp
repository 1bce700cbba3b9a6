// The real picture list and settings panel in the main window's places.
#include <QObject>
#include <QWidget>

#include "MainWindowParts.h"
#include "PictureListWidget.h"
#include "SettingsPanel.h"

namespace {

// Adapts a PictureListWidget to the PictureListPane interface. Every call is forwarded to the
// widget.
class ListPane final : public PictureListPane {
 public:
  // The widget is created with the given parent. The pane holds only a raw pointer and never
  // deletes it, so the widget's lifetime follows its Qt parent.
  explicit ListPane(QWidget* parent) : list_(new PictureListWidget(parent)) {}
  QWidget* Widget() override { return list_; }
  const PictureSupply* Supply() const override { return list_; }
  int Count() const override { return list_->Count(); }
  bool IsScanning() const override { return list_->IsScanning(); }
  void AddPictures() override { list_->AddPictures(); }
  void AddFolder() override { list_->AddFolder(); }
  void AddPath(const QString& path) override { list_->AddPath(path); }
  void RemoveAll() override { list_->RemoveAll(); }
  // The receiver is the connection context. Both connections end when the receiver is destroyed,
  // so the callbacks never run for a deleted receiver.
  void Notify(QObject* receiver, std::function<void(int)> countChanged,
              std::function<void()> pkvAdded) override {
    QObject::connect(list_, &PictureListWidget::countChanged, receiver, std::move(countChanged));
    QObject::connect(list_, &PictureListWidget::pkvAdded, receiver, std::move(pkvAdded));
  }

 private:
  PictureListWidget* list_;  // owned by the window
};

// Adapts a SettingsPanel to the SettingsPane interface, in the same forwarding way. The picture
// supply is handed to the panel when it is built.
class PanelPane final : public SettingsPane {
 public:
  PanelPane(const PictureSupply* pictures, QWidget* parent)
      : panel_(new SettingsPanel(pictures, parent)) {}
  QWidget* Widget() override { return panel_; }
  void PanelToSettings() override { panel_->PanelToSettings(); }
  void SettingsToPanel() override { panel_->SettingsToPanel(); }
  QStringList RunPresets() const override { return panel_->RunPresets(); }

 private:
  SettingsPanel* panel_;  // owned by the window
};

}  // namespace

// This is the list used when the window's options bring none.
std::unique_ptr<PictureListPane> MakeDefaultListPane(QWidget* parent) {
  return std::make_unique<ListPane>(parent);
}

// The pictures pointer must come from the list pane, so the list pane has to be created first.
std::unique_ptr<SettingsPane> MakeDefaultSettingsPane(const PictureSupply* pictures, QWidget* parent) {
  return std::make_unique<PanelPane>(pictures, parent);
}
