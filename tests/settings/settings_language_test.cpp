// The interface language: decided from the environment (a table of cases), installed as
// translators; frame and preset names in the interface language, with the Chinese ones staying
// what older readers and the preset's identity use.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "FrameCatalogue.h"
#include "InterfaceLanguage.h"
#include "Presets.h"
#include "TestEnv.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using gallivo::test::writeText;
constexpr InterfaceLanguage zh = InterfaceLanguage::Chinese;
constexpr InterfaceLanguage en = InterfaceLanguage::English;

// The variables the decision reads; SetEnvironment clears every one of them before setting a
// case's, so a variable set by one case never leaks into the next.
const char* const kVariables[] = {"GALLIVO_LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets exactly the given variables of the decision, unsets the others.
void SetEnvironment(const std::map<std::string, std::string>& env) {
  for (const char* name : kVariables) unsetenv(name);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
}

struct DecisionCase {
  std::map<std::string, std::string> env;
  InterfaceLanguage expected;
};

TEST(InterfaceLanguageDecision, FollowsTheEnvironment) {
  // The rows show the rules: only a value naming the code en, with or without region, codeset or
  // modifier, gives English, so "english", C, POSIX and other languages give Chinese; an empty
  // variable counts as unset; a set LANGUAGE decides by its first entry even over an English LANG;
  // a set LC_ALL, even C, outranks LANG; a first-listed value that is neither zh nor en is passed
  // over.
  const DecisionCase cases[] = {
      {{}, zh},
      {{{"LANG", "en_US.UTF-8"}}, en},
      {{{"LANG", "en"}}, en},
      {{{"LANG", "en_GB@euro"}}, en},
      {{{"LANG", "zh_CN.UTF-8"}}, zh},
      {{{"LANG", "zh_TW.UTF-8"}}, zh},
      {{{"LANG", "C.UTF-8"}}, zh},
      {{{"LANG", "C"}}, zh},
      {{{"LANG", "POSIX"}}, zh},
      {{{"LANG", "de_DE.UTF-8"}}, zh},
      {{{"LANG", "english"}}, zh},
      {{{"LANGUAGE", "en_GB:de"}, {"LANG", "zh_CN.UTF-8"}}, en},
      {{{"LANGUAGE", "de:en"}, {"LANG", "en_US.UTF-8"}}, zh},
      {{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, en},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, en},
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, zh},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, en},
      {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, zh},
      {{{"LANGUAGE", "zh_CN"}, {"LC_ALL", "en_US.UTF-8"}}, zh},
      {{{"GALLIVO_LANG", "zh"}, {"LANG", "en_US.UTF-8"}}, zh},
      {{{"GALLIVO_LANG", "en"}, {"LANG", "zh_CN.UTF-8"}}, en},
      {{{"GALLIVO_LANG", "en"}, {"LANG", "C"}}, en},
      {{{"GALLIVO_LANG", "fr"}, {"LANG", "en_US.UTF-8"}}, en},
      {{{"GALLIVO_LANG", "fr"}, {"LANG", "C.UTF-8"}}, zh},
  };
  for (const DecisionCase& c : cases) {
    std::string trace;
    for (const auto& [name, value] : c.env) trace += name + "=" + value + " ";
    SCOPED_TRACE(trace);
    // An absent name reads back as an empty string, since operator[] inserts one, and the decision
    // treats that like an unset variable.
    std::map<QString, QString> lookup;
    for (const auto& [name, value] : c.env)
      lookup[QString::fromStdString(name)] = QString::fromStdString(value);
    // Each case runs twice, once through an injected lookup and once through the real environment,
    // and both must agree with the table.
    EXPECT_EQ(DecideInterfaceLanguage([&](const char* name) { return lookup[QLatin1String(name)]; }),
              c.expected);
    SetEnvironment(c.env);
    EXPECT_EQ(DecideInterfaceLanguage(), c.expected);
  }
  // Leaves none of the variables set, so later tests start from the Chinese default.
  SetEnvironment({});
}

// Installs the translators for the given environment in a process-wide application object.
class LanguageTest : public ::testing::Test {
 protected:
  // One application object for the whole suite; argc and argv are static because they must stay
  // valid for as long as the QCoreApplication lives.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "settings_language_test";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  static void TearDownTestSuite() { app.reset(); }
  // Reinstalls the translators for an empty environment, so each test leaves the interface in
  // Chinese.
  void TearDown() override { Use({}); }
  InterfaceLanguage Use(const std::map<std::string, std::string>& env) {
    SetEnvironment(env);
    return InstallTranslators(*app);
  }
  static std::unique_ptr<QCoreApplication> app;
};
std::unique_ptr<QCoreApplication> LanguageTest::app;

TEST_F(LanguageTest, TranslatesSettingsTextsOnlyInEnglish) {
  struct Case {
    std::map<std::string, std::string> env;
    InterfaceLanguage language;
    const char* rangeMessage;
  };
  const Case cases[] = {
      {{{"LANG", "en_US.UTF-8"}}, en, "The picture width must be between 1 and 3000"},
      {{{"LANG", "zh_CN.UTF-8"}}, zh, "图片宽度范围应该在1到3000之间"},
      {{{"GALLIVO_LANG", "en"}}, en, "The picture width must be between 1 and 3000"},
      {{}, zh, "图片宽度范围应该在1到3000之间"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rangeMessage);
    EXPECT_EQ(Use(c.env), c.language);
    EXPECT_EQ(CurrentInterfaceLanguage(), c.language);
    // The Chinese source text is its own key: a Chinese interface gets it back untranslated, an
    // English one gets the translation.
    EXPECT_EQ(QCoreApplication::translate("SettingsKeys", "图片宽度范围应该在1到3000之间"),
              QString::fromUtf8(c.rangeMessage));
  }
}

TEST_F(LanguageTest, FrameNamesInTheInterfaceLanguageUnknownPartsPassedOver) {
  const fs::path frames = gallivo::test::freshDir("frames");
  // Two items: the first with an unknown kind attribute, an unknown shadow element and an English
  // name padded with spaces and a line break; the second with a lang attribute and no English
  // name.
  writeText(
      frames / "frames_config.xml",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<frames version=\"2\">\n"
      "  <item kind=\"new\"><frame_name>木纹相框</frame_name><frame_name_en> Wood\n frame </frame_name_en>"
      "<frame_path>wood/frame.ini</frame_path><shadow>3</shadow></item>\n"
      "  <item><frame_name lang=\"zh\">金色相框</frame_name><frame_path>gold/frame.ini</frame_path></item>\n"
      "</frames>\n");
  FrameCatalogue& c = FrameCatalogue::Instance();
  c.Clear();
  ASSERT_TRUE(c.LoadCatalogueFrom(QString::fromStdString((frames / "frames_config.xml").string()),
                                  QString::fromStdString(frames.string())));
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Entry(0)->name, "木纹相框");
  // Surrounding whitespace is trimmed and the inner line break collapses to one space.
  EXPECT_EQ(c.Entry(0)->englishName, "Wood frame");
  EXPECT_EQ(c.FrameFilePath(0), QString::fromStdString((frames / "wood/frame.ini").string()));
  EXPECT_EQ(c.Entry(1)->name, "金色相框");
  const struct {
    std::map<std::string, std::string> env;
    const char* first;
    const char* second;
  } cases[] = {
      {{{"GALLIVO_LANG", "en"}}, "Wood frame", "金色相框"},  // no English name: the Chinese one
      {{{"LANG", "C.UTF-8"}}, "木纹相框", "金色相框"},
  };
  // ShownName reads the installed language on each call, so entries loaded once change their shown
  // names as the environment is switched.
  for (const auto& k : cases) {
    Use(k.env);
    EXPECT_EQ(c.Entry(0)->ShownName(), QString::fromUtf8(k.first));
    EXPECT_EQ(c.Entry(1)->ShownName(), QString::fromUtf8(k.second));
  }
  // The catalogue is a process-wide singleton: emptied so other tests do not see these frames.
  c.Clear();
}

TEST_F(LanguageTest, ShippedPresetsHaveEnglishNamesAndDescriptions) {
  // The shipped presets are listed from the source tree; the variable is removed right after so
  // later tests do not inherit it.
  setenv("GALLIVO_PROGRAM_DIR", gallivo::test::sourceDir().c_str(), 1);
  const std::vector<Preset> all = presets::List();
  unsetenv("GALLIVO_PROGRAM_DIR");
  ASSERT_FALSE(all.empty());
  for (const Preset& p : all) {
    SCOPED_TRACE(p.name.toStdString());
    EXPECT_FALSE(p.englishName.isEmpty());
    EXPECT_FALSE(p.englishDescription.isEmpty());
    // No character from U+3000 to U+9FFF, the range of CJK punctuation and the common ideographs,
    // may appear in the English texts.
    for (const QString& english : {p.englishName, p.englishDescription})
      for (QChar ch : english)
        EXPECT_FALSE(ch.unicode() >= 0x3000 && ch.unicode() <= 0x9fff) << english.toStdString();
    Use({{"LANG", "en_US.UTF-8"}});
    EXPECT_EQ(p.ShownName(), p.englishName);
    EXPECT_EQ(p.ShownDescription(), p.englishDescription);
    Use({{"LANG", "zh_CN.UTF-8"}});
    EXPECT_EQ(p.ShownName(), p.name);
    EXPECT_EQ(p.ShownDescription(), p.description);
  }
  // A preset without English texts shows its own in an English window; its identity stays.
  Preset bare = presets::FromDocument(
      "<settings><description>只有中文</description><bPhotoResize>1</bPhotoResize></settings>");
  bare.name = QStringLiteral("我的预设");
  Use({{"GALLIVO_LANG", "en"}});
  EXPECT_EQ(bare.ShownName(), "我的预设");
  EXPECT_EQ(bare.ShownDescription(), "只有中文");
  EXPECT_TRUE(bare.Usable());
}

}  // namespace
