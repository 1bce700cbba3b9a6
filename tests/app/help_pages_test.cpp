// The help pages behind the main window's links, the about box and the update prompt: every
// link opens an existing page of the build folder (the runnable installation), the right one,
// in Chinese or English; the pages are self-contained (no scripts, nothing fetched from
// elsewhere, every local reference present) and carry this build's version.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>

#include "AboutBox.h"
#include "MainWindow.h"
#include "MakerSite.h"
#include "MarkPage.h"
#include "ProgramPaths.h"
#include "SettingsIds.h"
#include "Shell.h"
#include "TestEnv.h"

using gallivo::test::buildDir;

namespace {

// A missing or unreadable file gives an empty string, which then fails the title and content
// checks that follow.
QString Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Captures the text between the first <title> pair. With no match, this returns an empty title,
// and `contains` of any non-empty piece on it is false.
QString TitleOf(const QString& path) {
  const auto match = QRegularExpression(QStringLiteral("<title>([^<]*)</title>")).match(Read(path));
  return match.hasMatch() ? match.captured(1) : QString();
}

class HelpPages : public ::testing::Test {
 protected:
  // The variable is set to the build folder for each test, because the tests expect every page
  // path to start with Help(). TearDown unsets it, so later tests do not inherit it.
  void SetUp() override { qputenv("GALLIVO_PROGRAM_DIR", QByteArray::fromStdString(buildDir().string())); }
  void TearDown() override { qunsetenv("GALLIVO_PROGRAM_DIR"); }
  // The trailing '/' lets page names such as "en/vd-faq.html" be appended directly.
  QString Help() const { return QString::fromStdString((buildDir() / "help").string()) + QLatin1Char('/'); }
};

// `id` is the link label's object name, written as a number.
struct LinkCase {
  int id;
  const char* file;
  const char* chineseTitle;  // a piece of the page's title
  const char* englishTitle;
};
const LinkCase kLinks[] = {
    {MainWindowId::kLinkGuide, "vd-guide.html", "使用教程", "Guide"},
    {MainWindowId::kLinkFaq, "vd-faq.html", "常见问题", "Questions"},
    {MainWindowId::kLinkTips, "vd-tips.html", "开店技巧", "Marketplace"},
    {MainWindowId::kLinkHome, "index.html", "泽沃官网", "Gallivo"},
};

}  // namespace

TEST_F(HelpPages, EveryLinkOfTheMainWindowOpensItsLocalPage) {
  QList<QUrl> opened;
  // Records each URL instead of opening it. Returning true reports the open as successful.
  ScopedDesktopOpener opener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  MainWindowOptions options;
  options.checkForUpdates = false;
  MainWindow window(std::move(options));
  for (const LinkCase& link : kLinks) {
    auto* label = window.findChild<QLabel*>(QString::number(link.id));
    ASSERT_NE(label, nullptr) << link.id;
    opened.clear();
    // Emitting the label's own text as the activated link stands in for a click on it.
    emit label->linkActivated(label->text());
    // Each link must open exactly one page. `clear` above keeps one link's opens from counting for
    // the next.
    ASSERT_EQ(opened.size(), 1) << link.id;
    const QUrl& url = opened[0];
    ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    EXPECT_EQ(url.toLocalFile(), Help() + QLatin1String(link.file));
    EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile()) << url.toString().toStdString();
    EXPECT_TRUE(TitleOf(url.toLocalFile()).contains(QString::fromUtf8(link.chineseTitle)))
        << TitleOf(url.toLocalFile()).toStdString();
  }
}

TEST_F(HelpPages, EveryPageHasItsEnglishTwinAndUnknownLanguagesGetChinese) {
  std::vector<std::pair<QString, const char*>> pages;
  for (const LinkCase& link : kLinks) pages.push_back({QLatin1String(link.file), link.englishTitle});
  pages.push_back({QStringLiteral("vd-update.html"), "Update"});
  for (const auto& [file, englishTitle] : pages) {
    // Covers a bare language, an underscore region and a hyphen region. All three must reach the
    // page under help/en/.
    for (const char* language : {"en", "en_GB", "en-US"}) {
      const QUrl url = MakerSite::LocalPage(file, QLatin1String(language));
      EXPECT_EQ(url.toLocalFile(), Help() + QStringLiteral("en/") + file) << language;
      EXPECT_TRUE(TitleOf(url.toLocalFile()).contains(QLatin1String(englishTitle)))
          << file.toStdString() << ": " << TitleOf(url.toLocalFile()).toStdString();
    }
    // An empty language, Chinese and an unsupported language (French) all get the Chinese page at
    // the root of help/.
    for (const char* language : {"", "zh_CN", "fr"})
      EXPECT_EQ(MakerSite::LocalPage(file, QLatin1String(language)).toLocalFile(), Help() + file) << language;
  }
  // A page missing from a translation falls back to the Chinese one.
  qputenv("GALLIVO_PROGRAM_DIR", QByteArray::fromStdString(gallivo::test::freshDir("no-help").string()));
  // Here the program folder is an empty fresh folder with no en/ page, so the English request must
  // come back as the root Chinese path.
  EXPECT_EQ(MakerSite::LocalPage(QStringLiteral("vd-faq.html"), QStringLiteral("en")).toLocalFile(),
            ProgramFolder() + QStringLiteral("help/vd-faq.html"));
}

TEST_F(HelpPages, AreSelfContainedAndCarryThisVersion) {
  QStringList pages;
  QDirIterator it(Help(), {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) pages << it.next();
  // The four linked pages plus the update page, each in Chinese and English: 5 × 2 = 10.
  EXPECT_EQ(pages.size(), 10);
  // Captures the value of every double-quoted href or src attribute.
  const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
  for (const QString& page : pages) {
    const QString html = Read(page);
    SCOPED_TRACE(page.toStdString());
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains(QStringLiteral("@GALLIVO")));  // every placeholder filled
    EXPECT_FALSE(html.contains(QStringLiteral("gallivo.invalid")));
    EXPECT_TRUE(html.contains(QStringLiteral("style.css")));
    auto refs = reference.globalMatch(html);
    while (refs.hasNext()) {
      const QString target = refs.next().captured(1);
      // Only the project page names outside addresses, as text to follow, never loaded.
      if (target.startsWith(QLatin1String("http"))) {
        // An outside address may appear as a link to follow but never as src, which would load it.
        EXPECT_FALSE(html.contains(QStringLiteral("src=\"") + target)) << target.toStdString();
        continue;
      }
      // A "#name" reference needs an element with id="name" in the same page.
      if (target.startsWith(QLatin1Char('#'))) {
        EXPECT_TRUE(html.contains(QStringLiteral("id=\"") + target.mid(1) + QLatin1Char('"')))
            << target.toStdString();
        continue;
      }
      // The fragment is cut off, and the rest is resolved against the page's own folder. This way,
      // references in en/ pages are checked inside en/.
      const QString local = target.section(QLatin1Char('#'), 0, 0);
      EXPECT_TRUE(QFileInfo(QFileInfo(page).dir().filePath(local)).isFile()) << target.toStdString();
    }
  }
  // The version must appear on both home pages and both update pages, in each language.
  for (const QString& page : {QStringLiteral("index.html"), QStringLiteral("vd-update.html"),
                              QStringLiteral("en/index.html"), QStringLiteral("en/vd-update.html")})
    EXPECT_TRUE(Read(Help() + page).contains(QStringLiteral(GALLIVO_VERSION_TEXT))) << page.toStdString();
}

TEST_F(HelpPages, UpdatePageAndAboutBox) {
  EXPECT_EQ(MakerSite::UpdatePage().toLocalFile(), Help() + QStringLiteral("vd-update.html"));
  EXPECT_TRUE(TitleOf(MakerSite::UpdatePage().toLocalFile()).contains(QStringLiteral("更新")));

  QList<QUrl> opened;
  ScopedDesktopOpener opener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  AboutBox box;
  auto* text = box.findChild<QLabel*>(QStringLiteral("aboutText"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text().contains(QStringLiteral(GALLIVO_VERSION_TEXT)));
  // The about box's "home" link must open MakerSite::Home(), and that must be a file present in
  // the build folder.
  emit text->linkActivated(QStringLiteral("home"));
  EXPECT_EQ(opened, QList<QUrl>{MakerSite::Home()});
  EXPECT_TRUE(QFileInfo(opened.value(0).toLocalFile()).isFile());
}

// The watermark page's "更多字体" opens the answer about fonts, in the program's own pages.
TEST_F(HelpPages, MoreFontsOpensTheFontsAnswer) {
  QList<QUrl> opened;
  ScopedDesktopOpener opener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  MarkPage page(QStringList{});
  auto* link = page.findChild<QLabel*>(QString::number(markPageId::kMoreFonts));
  ASSERT_NE(link, nullptr);
  emit link->linkActivated(link->text());
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].toLocalFile(), Help() + QStringLiteral("vd-faq.html"));
  // The fragment must name an id that exists in both the Chinese and the English FAQ, so the jump
  // works in either language.
  EXPECT_EQ(opened[0].fragment(), QStringLiteral("fonts"));
  EXPECT_TRUE(Read(opened[0].toLocalFile()).contains(QStringLiteral("id=\"fonts\"")));
  EXPECT_TRUE(Read(Help() + QStringLiteral("en/vd-faq.html")).contains(QStringLiteral("id=\"fonts\"")));
}
