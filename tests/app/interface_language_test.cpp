// The interface language from the environment, through the same call main() makes: in English
// the main window and every page of the settings dialog show no Chinese source text (the font
// list's real family names aside) and Qt's own buttons are English; in Chinese the texts are
// exactly the program's own and Qt's standard buttons are Chinese.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <map>

#include "FrameCatalogue.h"
#include "InterfaceLanguage.h"
#include "MainWindow.h"
#include "ProgressWindow.h"
#include "SettingsDialog.h"
#include "SettingsIds.h"
#include "MakerSite.h"
#include "SettingsPanel.h"
#include "settings_fixture.h"

using namespace settingsTest;

namespace {

using Environment = std::map<std::string, std::string>;

// All five variables are cleared first, so a previous case or the runner's own locale cannot leak
// in. The case's values are then set, and the translators are reinstalled as main() does. An empty
// map, as TearDown passes, leaves none of them set.
void UseLanguageOf(const Environment& env) {
  for (const char* name : {"GALLIVO_LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  InstallTranslators(*QCoreApplication::instance());
}

// Checks three Unicode ranges: CJK unified ideographs, CJK symbols and punctuation (such as "。"),
// and fullwidth forms (such as "，"). A single such character is enough.
bool HasChinese(const QString& text) {
  for (QChar c : text)
    if ((c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff) ||
        (c.unicode() >= 0x3000 && c.unicode() <= 0x303f) || (c.unicode() >= 0xff00 && c.unicode() <= 0xffef))
      return true;
  return false;
}

struct Shown {
  const QWidget* widget;
  // The widget's class and object name, used only to show where a failing text was found.
  QString where;
  QString text;
};

// Every text a person can read in the widget tree.
std::vector<Shown> TextsOf(QWidget* root) {
  std::vector<Shown> all;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  // findChildren leaves out the root itself, so the root is added first to get its own title and
  // tooltip.
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    const QString where = QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    auto add = [&](const QString& text) {
      // Empty strings are skipped, so unset tooltips and blank fields do not produce entries.
      if (!text.isEmpty()) all.push_back({w, where, text});
    };
    add(w->windowTitle());
    add(w->toolTip());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
    if (auto* l = qobject_cast<QLabel*>(w)) add(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      add(e->text());
      add(e->placeholderText());
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
      add(e->toPlainText());
      add(e->placeholderText());
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) add(g->title());
    if (auto* t = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < t->count(); ++i) add(t->tabText(i));
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) {
        add(c->itemText(i));
        add(c->itemData(i, Qt::ToolTipRole).toString());
      }
    if (auto* l = qobject_cast<QListWidget*>(w))
      for (int i = 0; i < l->count(); ++i) {
        add(l->item(i)->text());
        add(l->item(i)->toolTip());
      }
    if (auto* t = qobject_cast<QTreeWidget*>(w))
      for (int i = 0; i < t->columnCount(); ++i) add(t->headerItem()->text(i));
  }
  return all;
}

// The font list (and its edit) holds real font family names, Chinese ones among them.
bool IsFontList(const Shown& s) {
  const QString font = QString::number(markPageId::kFont);
  const QWidget* parent = s.widget->parentWidget();
  // Matches the font combo itself, or a child whose parent is that combo, such as its line edit.
  return s.widget->objectName() == font ||
         (parent && parent->objectName() == font && qobject_cast<const QComboBox*>(parent));
}

QString StandardButtonText(QDialogButtonBox::StandardButton which) {
  // A throwaway button box gives Qt's own translated text for the button. Removing '&' drops the
  // mnemonic marker, so "&OK" compares as "OK".
  QDialogButtonBox box(which);
  return box.button(which)->text().remove(u'&');
}

struct LanguageCase {
  const char* name;
  Environment env;
  bool english;
};

class InterfaceLanguageTest : public SettingsViewTest {
 protected:
  void SetUp() override {
    SettingsViewTest::SetUp();
    FrameCatalogue::Instance().Clear();
    ASSERT_TRUE(FrameCatalogue::Instance().LoadCatalogue());
  }
  void TearDown() override {
    UseLanguageOf({});
    FrameCatalogue::Instance().Clear();
    SettingsViewTest::TearDown();
  }
  Pictures pictures;
};

// GALLIVO_LANG=en must win over a Chinese LANG. In a LANGUAGE list the first entry, en_GB, counts.
// The C locale and an unset environment both fall back to Chinese.
const LanguageCase kCases[] = {
    {"GALLIVO_LANG=en", {{"GALLIVO_LANG", "en"}, {"LANG", "zh_CN.UTF-8"}}, true},
    {"LANG=en_US.UTF-8", {{"LANG", "en_US.UTF-8"}}, true},
    {"LANGUAGE=en_GB:de", {{"LANGUAGE", "en_GB:de"}, {"LANG", "C.UTF-8"}}, true},
    {"LANG=zh_CN.UTF-8", {{"LANG", "zh_CN.UTF-8"}}, false},
    {"LANG=C.UTF-8", {{"LANG", "C.UTF-8"}}, false},
    {"unset", {}, false},
};

TEST_F(InterfaceLanguageTest, WindowsFollowTheEnvironment) {
  for (const LanguageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    UseLanguageOf(c.env);
    // Settings are reset for each case, so the watermark text checked at the end is always the
    // default.
    CSetMgr::Instance().ResetToDefaults();
    MainWindowOptions options;
    options.checkForUpdates = false;
    MainWindow window(std::move(options));
    SettingsDialog dialog(&pictures, 0, nullptr);
    auto* generate = findDirect<QPushButton>(&window, MainWindowId::kGenerate);
    auto* frames = find<QComboBox>(&window, panelId::kFrameList);
    auto* presetList = find<QComboBox>(&window, panelId::kPresetList);
    auto* markText = find<QLineEdit>(&window, panelId::kMarkText);
    auto* tabs = find<QTabWidget>(&dialog, dialogId::kTabs);
    ASSERT_TRUE(generate && frames && presetList && markText && tabs);
    ASSERT_GT(frames->count(), 0);
    // At least two presets must be present, so the named preset is looked for among several
    // entries.
    ASSERT_GT(presetList->count(), 1);
    QStringList presetItems;
    for (int i = 0; i < presetList->count(); ++i) presetItems << presetList->itemText(i);

    if (c.english) {
      for (QWidget* root : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&dialog)}) {
        for (const Shown& s : TextsOf(root)) {
          if (IsFontList(s)) continue;
          EXPECT_FALSE(HasChinese(s.text)) << s.where.toStdString() << ": " << s.text.toStdString();
        }
      }
      EXPECT_EQ(generate->text(), "Generate ...");
      EXPECT_EQ(dialog.windowTitle(), "More picture settings");
      EXPECT_EQ(tabs->tabText(1), "Watermark");
      EXPECT_EQ(frames->itemText(0), "Thin grey");
      EXPECT_TRUE(presetItems.contains("Vendaro main picture")) << presetItems.join(u',').toStdString();
      // In English the edit is empty and shows a placeholder. In Chinese the default text sits in
      // the edit itself, with no placeholder.
      EXPECT_EQ(markText->text(), "");
      EXPECT_EQ(markText->placeholderText(), "Type your watermark text here");
      EXPECT_EQ(StandardButtonText(QDialogButtonBox::Ok), "OK");
      EXPECT_EQ(StandardButtonText(QDialogButtonBox::Cancel), "Cancel");
      // For 3 of 7 files, the progress text must read like this exactly, blank line included.
      EXPECT_EQ(ProgressText(3, 7), "Exporting ...\n\n3 of 7 files done.");
    } else {
      EXPECT_EQ(generate->text(), "生成图片 ...");
      EXPECT_EQ(dialog.windowTitle(), "更多图片生成设置");
      EXPECT_EQ(tabs->tabText(1), "水印设置");
      EXPECT_EQ(frames->itemText(0), "灰色细线");
      EXPECT_TRUE(presetItems.contains("Vendaro主图")) << presetItems.join(u',').toStdString();
      EXPECT_EQ(markText->text(), "请在此处输入水印文字");
      EXPECT_EQ(markText->placeholderText(), "");
      EXPECT_EQ(StandardButtonText(QDialogButtonBox::Ok), "确定");
      EXPECT_EQ(StandardButtonText(QDialogButtonBox::Cancel), "取消");
      EXPECT_EQ(ProgressText(3, 7), "正在导出文件 ...\n\n已经完成 3 个文件，共 7 个文件。");
    }
    // Either way the stored watermark text stays the default until the seller types one.
    auto* panel = window.findChild<SettingsPanel*>();
    ASSERT_NE(panel, nullptr);
    panel->PanelToSettings();
    // Reading the panel back must keep the Chinese default in both languages. The English
    // placeholder is never written as the stored text.
    EXPECT_EQ(CSetMgr::Instance().strMarkText(), "请在此处输入水印文字");
    // The dialog is rejected before the next case builds a new one.
    dialog.reject();
  }
}

// Qt's message box buttons come in the window's language.
TEST_F(InterfaceLanguageTest, MessageBoxButtonsInTheWindowsLanguage) {
  for (const LanguageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    UseLanguageOf(c.env);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Gallivo"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    // After '&' is removed, Qt's Chinese buttons keep their mnemonic letter in parentheses, such
    // as "是(Y)".
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(u'&'), c.english ? "Yes" : "是(Y)");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(u'&'), c.english ? "No" : "否(N)");
  }
}

// The links open the help pages of the window's language.
TEST_F(InterfaceLanguageTest, HelpPagesInTheWindowsLanguage) {
  for (const LanguageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    UseLanguageOf(c.env);
    // With no language argument, the page follows the interface language just installed. Only
    // English cases must land under /help/en/.
    const QString page = MakerSite::LocalPage(QStringLiteral("vd-faq.html")).toLocalFile();
    EXPECT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
    EXPECT_EQ(page.endsWith(QStringLiteral("/help/en/vd-faq.html")), c.english) << page.toStdString();
  }
}

}  // namespace
