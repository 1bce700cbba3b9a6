/*
 * Tests the settings store CSetMgr, a singleton, against its XML file, which is
 * XDG_DATA_HOME/Gallivo/settings.xml unless that folder cannot be made. The fixture points
 * XDG_DATA_HOME at a fresh folder for each test and resets the shared instance before and after,
 * so no state carries from one test to the next. Tests either set fields, save, reset, load and
 * compare SettingsData with ==, or write a document by hand through load() and check single
 * fields. Other tests cover unreadable files, which are deleted while the defaults stay, text XML
 * cannot hold, the folder fallback, and two processes saving at once.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "SetMgr.h"
#include "TestEnv.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using gallivo::test::readText;
using gallivo::test::writeText;

// These are the exact bytes SaveSettings writes for the default values. There is no declaration
// and no whitespace between elements, the elements come in a fixed order, and empty strings are
// self-closing tags.
const std::string kDefaultsDocument =
    "<settings><bSubDir>1</bSubDir><bPhotoResize>0</bPhotoResize><bPhotoFrames>0</bPhotoFrames>"
    "<bPhotoMark>0</bPhotoMark><nResizeType>0</nResizeType><nResizeSimpleType>0</nResizeSimpleType>"
    "<nResizeWidth>310</nResizeWidth><nResizeHeight>310</nResizeHeight><nResizeQuality>1</nResizeQuality>"
    "<nFrameType>1</nFrameType><nFrameRoundPos>0</nFrameRoundPos><nFrameRoundRize>0</nFrameRoundRize>"
    "<nFrameFileIndex>0</nFrameFileIndex><nMarkStyle>0</nMarkStyle>"
    "<strMarkText>请在此处输入水印文字</strMarkText><strMarkFont>黑体</strMarkFont>"
    "<nMarkFontSize>22</nMarkFontSize><bMarkFontBold>0</bMarkFontBold><bMarkFontIt>0</bMarkFontIt>"
    "<bMarkFontUnder>0</bMarkFontUnder><strMarkPicPath/><nMarkPosStyle>0</nMarkPosStyle>"
    "<nMarkPosSimple>0</nMarkPosSimple><nMarkPosTopUnit>1</nMarkPosTopUnit>"
    "<nMarkPosLeftUnit>1</nMarkPosLeftUnit><nMarkPosTop>15</nMarkPosTop><nMarkPosLeft>15</nMarkPosLeft>"
    "<nMarkSpace>20</nMarkSpace><nMarkRows>0</nMarkRows><nMarkRotate>0</nMarkRotate>"
    "<nMarkTransparent>20</nMarkTransparent><strExportDir/><bPhotoGIF>0</bPhotoGIF>"
    "<nGIFSpeed>1000</nGIFSpeed></settings>";

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own data folder.
    dataHome = gallivo::test::freshDir("data");
    // The 1 replaces any value left by an earlier test. The settings path follows this variable
    // whenever it changes, as the fallback test shows.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    file = dataHome / "Gallivo" / "settings.xml";
    // Every test shares the same singleton, so it is reset here and again in TearDown.
    s.ResetToDefaults();
  }
  void TearDown() override { s.ResetToDefaults(); }
  // Loads a document written by hand into a fresh instance.
  bool load(const std::string& doc) {
    // freshDir makes only the data folder, so the Gallivo folder has to be created before the file
    // can be written.
    fs::create_directories(file.parent_path());
    writeText(file, doc);
    // The reset comes before loading, so fields missing from the document hold defaults, not
    // values left from the previous case.
    s.ResetToDefaults();
    return s.LoadSettings();
  }
  fs::path dataHome, file;
  CSetMgr& s = CSetMgr::Instance();
};

TEST_F(SettingsFile, DefaultsAreWrittenExactly) {
  ASSERT_TRUE(s.SaveSettings());
  EXPECT_EQ(readText(file), kDefaultsDocument);
  EXPECT_EQ(s.SettingsFilePath().toStdString(), file.string());
  ASSERT_TRUE(gallivo::test::needTool("xmllint", "libxml2-utils"));
  {
    std::string out;
    EXPECT_EQ(gallivo::test::run("xmllint --noout --encode UTF-8 '" + file.string() + "'", &out), 0) << out;
  }
  ASSERT_TRUE(s.LoadSettings());
  // Loading the defaults document gives data equal to a default-built SettingsData.
  EXPECT_TRUE(s.Data() == SettingsData{});
}

// Stores negative numbers, an index beyond its list, markup characters and a character outside the
// BMP. It also sets run-time fields, which must not reach the file.
TEST_F(SettingsFile, EveryFieldRoundTripsAndRunTimeFieldsStayOut) {
  s.set_bSubDir(0);
  s.set_bPhotoGIF(1);
  s.set_nGIFSpeed(1500);
  s.set_nResizeType(-3);
  s.set_nResizeHeight(77);
  s.set_nFrameRoundRize(7);  // an index beyond its list is stored as it is
  s.set_strMarkText(QStringLiteral("<店铺> & \"名\" 'x' ]]> \U0001F600"));
  s.set_strMarkPicPath(QStringLiteral("/home/u/mark.png"));
  s.set_strExportDir(QStringLiteral("/home/u/out/"));
  s.set_nMarkRows(-2);
  s.set_nMarkRotate(-180);
  s.set_nMarkColor(0x123456);
  s.set_bPkvToJpg(1);
  s.set_strGIFPath(QStringLiteral("/tmp/a.gif"));
  SettingsData saved = s.Data();
  ASSERT_TRUE(s.SaveSettings());
  std::string text = readText(file);
  // The markup characters appear as entities in the file.
  EXPECT_NE(text.find("<strMarkText>&lt;店铺&gt; &amp; "), std::string::npos) << text;
  // None of the run-time field names appear anywhere in the saved text.
  for (const char* runtime : {"nMarkColor", "bPkvToJpg", "strGIFPath", "nChangeFlags", "bReportInvalid"})
    EXPECT_EQ(text.find(runtime), std::string::npos) << runtime;
  s.ResetToDefaults();
  ASSERT_TRUE(s.LoadSettings());
  SettingsData expect = saved;
  // Run-time fields start at their defaults in every process.
  SettingsData defaults;
  expect.nMarkColor = defaults.nMarkColor;
  expect.bPkvToJpg = defaults.bPkvToJpg;
  expect.strGIFPath = defaults.strGIFPath;
  // nChangeFlags is taken from the live instance, since setting and loading both change it and the
  // test does not fix its value.
  expect.nChangeFlags = s.nChangeFlags();
  EXPECT_TRUE(s.Data() == expect);
  // strMarkText is also compared on its own, so a failure prints the text.
  EXPECT_EQ(s.strMarkText(), saved.strMarkText);
}

// Each hand-written document is loaded into a reset instance and checked by its lambda. Every case
// must load successfully and leave the file in place.
TEST_F(SettingsFile, LoadingRules) {
  const struct {
    const char* what;
    std::string doc;
    std::function<void(const CSetMgr&)> check;
  } cases[] = {
      {"elements in another order, root name not checked",
       "<x><nGIFSpeed>2000</nGIFSpeed><strMarkFont>宋体</strMarkFont><bSubDir>0</bSubDir></x>",
       [](const CSetMgr& m) {
         EXPECT_EQ(m.nGIFSpeed(), 2000);
         EXPECT_EQ(m.strMarkFont(), QStringLiteral("宋体"));
         EXPECT_EQ(m.bSubDir(), 0);
       }},
      {"keys this program does not know are passed over",
       "<settings><nCanvasWhite>1</nCanvasWhite><strPreset>x</strPreset><nMarkSpace>4</nMarkSpace></settings>",
       [](const CSetMgr& m) {
         SettingsData expect;
         expect.nMarkSpace = 4;
         // nChangeFlags is copied from the instance, for the same reason as in the round-trip
         // test.
         expect.nChangeFlags = m.nChangeFlags();
         EXPECT_TRUE(m.Data() == expect);
       }},
      {"missing elements keep their defaults", "<settings><nMarkSpace>9</nMarkSpace></settings>",
       [](const CSetMgr& m) {
         EXPECT_EQ(m.nMarkSpace(), 9);
         EXPECT_EQ(m.nResizeWidth(), 310);
         EXPECT_EQ(m.strMarkText(), QStringLiteral("请在此处输入水印文字"));
       }},
      {"speed clamped without a message", "<settings><nGIFSpeed>50</nGIFSpeed></settings>",
       [](const CSetMgr& m) { EXPECT_EQ(m.nGIFSpeed(), 100); }},
      {"speed clamped above", "<settings><nGIFSpeed>99999</nGIFSpeed></settings>",
       [](const CSetMgr& m) { EXPECT_EQ(m.nGIFSpeed(), 10000); }},
      {"other values unchecked",
       "<settings><nResizeWidth>99999</nResizeWidth><nMarkFontSize>-5</nMarkFontSize>"
       "<nMarkTransparent>0</nMarkTransparent></settings>",
       [](const CSetMgr& m) {
         EXPECT_EQ(m.nResizeWidth(), 99999);
         EXPECT_EQ(m.nMarkFontSize(), -5);
         EXPECT_EQ(m.nMarkTransparent(), 0);
       }},
      {"numbers read like wide string-to-int",
       "<settings><nResizeWidth>  \t42px</nResizeWidth><nMarkRows>-7</nMarkRows><nMarkSpace>abc</nMarkSpace>"
       "<nMarkPosTop>+8</nMarkPosTop><nMarkPosLeft>99999999999</nMarkPosLeft><nMarkRotate/>"
       "<nResizeHeight>-99999999999</nResizeHeight></settings>",
       [](const CSetMgr& m) {
         // Leading spaces and tabs are skipped, parsing stops at the first character that is not a
         // digit, and "+" is accepted. Overflow saturates at INT32_MAX or INT32_MIN, and "abc" or
         // an empty element gives 0.
         EXPECT_EQ(m.nResizeWidth(), 42);
         EXPECT_EQ(m.nMarkRows(), -7);
         EXPECT_EQ(m.nMarkSpace(), 0);
         EXPECT_EQ(m.nMarkPosTop(), 8);
         EXPECT_EQ(m.nMarkPosLeft(), INT32_MAX);
         EXPECT_EQ(m.nMarkRotate(), 0);
         EXPECT_EQ(m.nResizeHeight(), INT32_MIN);
       }},
      {"strings as they stand, nested text concatenated, first element of a name wins",
       "<settings><strMarkText>  a<b>c</b>&amp;d  </strMarkText><strMarkText>second</strMarkText>"
       "<strExportDir></strExportDir><strMarkFont><![CDATA[<x>]]></strMarkFont></settings>",
       [](const CSetMgr& m) {
         // The text of the nested <b> element is joined into the value, the entity is decoded, and
         // spaces are kept. The second strMarkText is ignored.
         EXPECT_EQ(m.strMarkText(), QStringLiteral("  ac&d  "));
         // An empty element gives a null QString.
         EXPECT_EQ(m.strExportDir(), QString());
         // CDATA content is taken as literal text.
         EXPECT_EQ(m.strMarkFont(), QStringLiteral("<x>"));
       }},
      {"added keys in range are taken",
       "<settings><bPhotoCanvas>1</bPhotoCanvas><nCanvasWidth>1200</nCanvasWidth><nCanvasFill>95</nCanvasFill>"
       "<nMaxFileKB>0</nMaxFileKB><nCanvasColor>15658734</nCanvasColor></settings>",
       [](const CSetMgr& m) {
         EXPECT_EQ(m.bPhotoCanvas(), 1);
         EXPECT_EQ(m.nCanvasWidth(), 1200);
         EXPECT_EQ(m.nCanvasFill(), 95);
         EXPECT_EQ(m.nMaxFileKB(), 0);
         EXPECT_EQ(m.nCanvasColor(), 0xEEEEEE);
       }},
      {"hand-edited added keys out of range keep their defaults",
       "<settings><nCanvasWidth>0</nCanvasWidth><nCanvasHeight>99999</nCanvasHeight><nCanvasFill>-3</nCanvasFill>"
       "<nMaxFileKB>5</nMaxFileKB><nResizeWidth>0</nResizeWidth></settings>",
       [](const CSetMgr& m) {
         // Out-of-range values for the added keys fall back to 800, 800 and 90. For nMaxFileKB, 5
         // is rejected while 0 is accepted.
         EXPECT_EQ(m.nCanvasWidth(), 800);
         EXPECT_EQ(m.nCanvasHeight(), 800);
         EXPECT_EQ(m.nCanvasFill(), 90);
         EXPECT_EQ(m.nMaxFileKB(), 0);
         EXPECT_EQ(m.nResizeWidth(), 0);  // an old key is still taken unchecked
       }},
      {"white space around the root", "\n  <settings>\n  <nMarkSpace>5</nMarkSpace>\n</settings>\n",
       [](const CSetMgr& m) { EXPECT_EQ(m.nMarkSpace(), 5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(load(c.doc));
    c.check(s);
    EXPECT_TRUE(fs::exists(file));
  }
}

// Each document must fail to load, the file must be deleted, and the data must equal the defaults,
// nChangeFlags included.
TEST_F(SettingsFile, UnreadableFilesAreDeletedAndDefaultsStand) {
  const struct {
    const char* fault;
    std::string doc;
  } cases[] = {
      {"begins with an XML declaration", "<?xml version=\"1.0\"?><settings><nMarkSpace>5</nMarkSpace></settings>"},
      {"a comment before the root", "<!-- c --><settings><nMarkSpace>5</nMarkSpace></settings>"},
      {"a document type before the root", "<!DOCTYPE settings><settings><nMarkSpace>5</nMarkSpace></settings>"},
      {"not XML at all", "bSubDir=1\nnMarkSpace=5\n"},
      {"empty file", ""},
      {"truncated in the middle", kDefaultsDocument.substr(0, kDefaultsDocument.size() / 2)},
      {"unclosed element", "<settings><nMarkSpace>5</settings>"},
      {"text after the root", "<settings><nMarkSpace>5</nMarkSpace></settings>junk"},
      {"undefined entity", "<settings><strMarkText>&nope;</strMarkText></settings>"},
      {"invalid UTF-8", "<settings><strMarkText>\xFF\xFE</strMarkText></settings>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    s.set_nMarkSpace(20);
    EXPECT_FALSE(load(c.doc));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(s.Data() == SettingsData{});
  }
  // No file at all: defaults, nothing created.
  EXPECT_FALSE(s.LoadSettings());
  EXPECT_FALSE(fs::exists(file));
}

// U+0001, U+0008 and an unpaired 0xD800 are dropped when saving, while the tab is kept, so the
// text reloads as "abcd\tz".
TEST_F(SettingsFile, TextThatXmlCannotHoldIsDroppedSoTheFileStaysReadable) {
  s.set_strMarkText(QString::fromUtf16(u"a\u0001b\u0008c") + QChar(char16_t(0xD800)) + QStringLiteral("d\tz"));
  ASSERT_TRUE(s.SaveSettings());
  s.ResetToDefaults();
  ASSERT_TRUE(s.LoadSettings());
  EXPECT_EQ(s.strMarkText(), QStringLiteral("abcd\tz"));
}

TEST_F(SettingsFile, FormattedByXmllintLoadsTheSame) {
  ASSERT_TRUE(gallivo::test::needTool("xmllint", "libxml2-utils"));
  s.set_strMarkText(QStringLiteral("水印 <&> text"));
  s.set_nMarkRows(3);
  s.set_strExportDir(QStringLiteral("/out dir/"));
  // nChangeFlags is set to 0 before saved is captured, since the comparison after reloading
  // includes it.
  s.set_nChangeFlags(0);
  SettingsData saved = s.Data();
  ASSERT_TRUE(s.SaveSettings());
  // xmllint adds a declaration, which we treat as unreadable by design: drop that line.
  std::string out;
  // Formats the file with xmllint, drops the first line (the declaration), and puts the result
  // back in place with mv.
  ASSERT_EQ(gallivo::test::run("xmllint --format '" + file.string() + "' | tail -n +2 > '" + file.string() +
                                   ".fmt' && mv '" + file.string() + ".fmt' '" + file.string() + "'",
                               &out),
            0)
      << out;
  // The indented line shows the reformat took effect, so the load below has to skip whitespace
  // between elements.
  ASSERT_NE(readText(file).find("\n  <nMarkRows>3</nMarkRows>\n"), std::string::npos);
  s.ResetToDefaults();
  ASSERT_TRUE(s.LoadSettings());
  EXPECT_TRUE(s.Data() == saved);
}

TEST_F(SettingsFile, FallsBackToTheCurrentFolder) {
  // The data folder is a plain file, so Gallivo/ cannot be made inside it.
  fs::path blocker = gallivo::test::freshDir("blocked") / "not-a-folder";
  writeText(blocker, "x");
  setenv("XDG_DATA_HOME", blocker.c_str(), 1);
  fs::path cwd = gallivo::test::freshDir("cwd");
  fs::path old = fs::current_path();
  fs::current_path(cwd);
  // When Gallivo cannot be created, the path is the relative "settings.xml", so saving and loading
  // use the current folder.
  EXPECT_EQ(CSetMgr::SettingsFilePath(), QStringLiteral("settings.xml"));
  s.set_nMarkSpace(11);
  EXPECT_TRUE(s.SaveSettings());
  s.ResetToDefaults();
  EXPECT_TRUE(s.LoadSettings());
  EXPECT_EQ(s.nMarkSpace(), 11);
  // The old folder is restored before the final check, so later tests do not run inside cwd.
  fs::current_path(old);
  EXPECT_EQ(readText(cwd / "settings.xml").rfind("<settings>", 0), 0u);
}

// A folder at the file's path makes both load and save fail, and the folder and its contents stay.
TEST_F(SettingsFile, AFolderInTheWayIsNeitherReadNorReplaced) {
  fs::create_directories(file / "inner");
  EXPECT_FALSE(s.LoadSettings());
  EXPECT_FALSE(s.SaveSettings());
  EXPECT_TRUE(fs::is_directory(file / "inner"));
}

// Two forked children each save a 200000-character text 40 times while the parent keeps reading.
// Every read must be a whole document, and the file that remains must come entirely from one
// writer.
TEST_F(SettingsFile, TwoProcessesSavingAtOnceLeaveOneCompleteFile) {
  // Long texts widen the window in which a non-atomic write would be seen half done.
  const int kWriters = 2, kRounds = 40;
  auto textOf = [](int writer) { return QString(200000, QChar(u'a' + writer)); };
  ASSERT_TRUE(s.SaveSettings());
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    // After fork, the child has its own copy of the singleton, so its setters do not touch the
    // parent's instance.
    pid_t pid = fork();
    if (pid == 0) {
      CSetMgr& mine = CSetMgr::Instance();
      mine.set_strMarkText(textOf(w));
      mine.set_nMarkRows(w + 1);
      bool ok = true;
      // The save comes before && so every round runs even after a failure.
      for (int r = 0; r < kRounds; ++r) ok = mine.SaveSettings() && ok;
      // _exit ends the child without running atexit handlers or static destructors, which belong
      // to the parent's test run.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Meanwhile every read sees a whole document.
  std::vector<int> status(kWriters, -1);
  // Reads continue until both children have been reaped; WNOHANG keeps waitpid from blocking
  // between reads.
  for (int left = kWriters; left > 0;) {
    std::string text = readText(file);
    // "</settings>" is 11 characters, so the last 11 bytes must match it, and more than 1000 bytes
    // rules out a nearly empty file.
    EXPECT_TRUE(text.size() > 1000 && text.compare(text.size() - 11, 11, "</settings>") == 0)
        << "partial file of " << text.size() << " bytes";
    for (int w = 0; w < kWriters; ++w)
      if (status[w] == -1 && waitpid(children[w], &status[w], WNOHANG) == children[w]) --left;
  }
  for (int st : status) EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  s.ResetToDefaults();
  ASSERT_TRUE(s.LoadSettings());
  // nMarkRows is w + 1, so its value tells which writer's save remains.
  ASSERT_GE(s.nMarkRows(), 1);
  ASSERT_LE(s.nMarkRows(), kWriters);
  // The text must belong to the writer identified by nMarkRows, which shows the two saves were not
  // mixed.
  EXPECT_EQ(s.strMarkText(), textOf(s.nMarkRows() - 1));  // all from the same writer
  // No temporary files are left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
