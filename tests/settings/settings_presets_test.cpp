// Presets: the shipped ones, applying only the keys a preset names, broken and hostile preset
// files, a user preset over a shipped one, names the file system cannot take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QString>
#include <cstdlib>
#include <filesystem>

#include "Presets.h"
#include "SetMgr.h"
#include "TestEnv.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using gallivo::test::writeText;

fs::path Path(const QString& p) { return fs::path(p.toStdString()); }

// Each test gets the build tree as the program folder, so the shipped presets are read from there,
// default settings and an emptied user preset folder, so a user preset saved by an earlier test
// cannot shadow a shipped one.
class PresetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("GALLIVO_PROGRAM_DIR", gallivo::test::buildDir().c_str(), 1);
    s.ResetToDefaults();
    user = Path(presets::UserFolder());
    fs::remove_all(user);
    fs::create_directories(user);
  }
  CSetMgr& s = CSetMgr::Instance();
  fs::path user;
};

TEST_F(PresetsTest, TheShippedPresetsAreListedAndUsable) {
  const std::vector<Preset> all = presets::List();
  std::vector<std::string> names;
  for (const Preset& p : all) {
    SCOPED_TRACE(p.name.toStdString());
    EXPECT_TRUE(p.Usable()) << p.problem.toStdString();
    EXPECT_FALSE(p.description.isEmpty());
    EXPECT_FALSE(p.englishName.isEmpty());
    EXPECT_FALSE(p.user);
    names.push_back(p.name.toStdString());
  }
  for (const char* wanted : {"Vendaro主图", "Vendaro详情图", "亚马逊主图", "eBay", "Shopify", "Etsy", "美客多主图"})
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  // The settings file's reader takes a preset as a settings file: it is one.
  const std::optional<Preset> amazon = presets::Find(QStringLiteral("亚马逊主图"));
  ASSERT_TRUE(amazon);
  ASSERT_TRUE(s.LoadSettingsFile(amazon->path, false));
  EXPECT_EQ(s.nCanvasWidth(), 2000);
  EXPECT_EQ(s.nCanvasFill(), 85);
  EXPECT_EQ(s.nMaxFileKB(), 10240);
}

// Four keys the preset does not name are set first; after Apply they keep their values while the
// named resize and quality keys change.
TEST_F(PresetsTest, ApplyingSetsOnlyTheNamedKeys) {
  s.set_nMarkSpace(7);
  s.set_strMarkText(QStringLiteral("店铺"));
  s.set_bPhotoMark(1);
  s.set_nCanvasFill(77);
  const std::optional<Preset> ebay = presets::Find(QStringLiteral("eBay"));
  ASSERT_TRUE(ebay);
  QString why;
  ASSERT_TRUE(presets::Apply(s, *ebay, &why)) << why.toStdString();
  EXPECT_EQ(s.bPhotoResize(), 1);
  EXPECT_EQ(s.nResizeWidth(), 1600);
  EXPECT_EQ(s.nJpegQuality(), 90);
  EXPECT_EQ(s.nMarkSpace(), 7);
  EXPECT_EQ(s.strMarkText(), QStringLiteral("店铺"));
  EXPECT_EQ(s.bPhotoMark(), 1);
  EXPECT_EQ(s.nCanvasFill(), 77);
  // Matches compares only the keys the preset names: it holds despite the four other values and
  // fails once a named key, here the width, differs.
  EXPECT_TRUE(presets::Matches(s, *ebay));
  s.set_nResizeWidth(1500);
  EXPECT_FALSE(presets::Matches(s, *ebay));
}

TEST_F(PresetsTest, BrokenPresetFilesAreListedWithTheirReasonAndNeverApplied) {
  // Each case writes one user preset file; the expected problem is both the reason List records
  // and the reason Apply reports.
  const struct {
    const char* name;
    const char* content;  // null: a named pipe
    const char* problem;  // empty: usable
  } cases[] = {
      {"不是XML", "<settings><nCanvasFill>9", "not a settings document"},
      {"声明", "<?xml version=\"1.0\"?><settings><nCanvasFill>95</nCanvasFill></settings>", "not a settings document"},
      {"越界", "<settings><nCanvasFill>30</nCanvasFill><nResizeWidth>500</nResizeWidth></settings>",
       "nCanvasFill: 商品占画布的比例应该在50%到100%之间"},
      {"不是数字", "<settings><nResizeWidth>wide</nResizeWidth></settings>", "nResizeWidth: \"wide\" is not a whole number"},
      {"空的", "<settings/>", "sets nothing"},
      {"管道", nullptr, "not a preset file"},
      {"新版本的键", "<settings><nFutureKey>3</nFutureKey><nResizeWidth>500</nResizeWidth></settings>", ""},
  };
  // A null content makes a named pipe instead of a regular file, which List must record as not a
  // preset file.
  for (const auto& c : cases) {
    const fs::path file = user / (std::string(c.name) + ".xml");
    if (c.content)
      writeText(file, c.content);
    else
      ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  }
  // Listed once after all files exist; each is then found by its file name without the .xml
  // ending.
  const std::vector<Preset> all = presets::List();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = std::find_if(all.begin(), all.end(), [&](const Preset& p) { return p.name == QString::fromUtf8(c.name); });
    ASSERT_NE(found, all.end());
    EXPECT_TRUE(found->user);
    EXPECT_EQ(found->problem.toStdString(), c.problem);
    s.ResetToDefaults();
    QString why;
    // Apply succeeds exactly when the problem text is empty; a refused preset, even one with a
    // valid key beside the bad one, leaves the settings at their defaults, and a key unknown to
    // this program is passed over while the known width is applied.
    EXPECT_EQ(presets::Apply(s, *found, &why), *c.problem == 0);
    if (*c.problem) {
      EXPECT_EQ(why.toStdString(), c.problem);
      EXPECT_TRUE(s.Data() == SettingsData{}) << "a refused preset changed nothing";
    } else {
      EXPECT_EQ(s.nResizeWidth(), 500);
    }
  }
}

TEST_F(PresetsTest, AUserPresetWinsOverAShippedOneOfTheSameNameUntilDeleted) {
  s.set_bPhotoResize(1);
  s.set_nResizeSimpleType(3);
  s.set_nResizeWidth(1234);
  s.set_strExportDir(QStringLiteral("/home/u/out/"));
  QString why;
  // Saved under a shipped preset's name, with its own description, from settings that include an
  // export folder.
  ASSERT_TRUE(presets::SaveUserPreset(QStringLiteral("eBay"), s.Data(), QStringLiteral("我的 eBay"), &why)) << why.toStdString();
  std::optional<Preset> ebay = presets::Find(QStringLiteral("eBay"));
  ASSERT_TRUE(ebay);
  EXPECT_TRUE(ebay->user);
  EXPECT_EQ(ebay->description, QStringLiteral("我的 eBay"));
  EXPECT_EQ(ebay->values.count(QStringLiteral("strExportDir")), 0u) << "where pictures go is no preset's business";
  s.ResetToDefaults();
  ASSERT_TRUE(presets::Apply(s, *ebay, &why));
  EXPECT_EQ(s.nResizeWidth(), 1234);
  // The export folder stays at its reset default because the saved preset left it out.
  EXPECT_EQ(s.strExportDir(), QString());
  const std::vector<Preset> all = presets::List();
  // The user preset replaces the shipped one in the list rather than appearing beside it.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Preset& p) { return p.name == "eBay"; }), 1);

  ASSERT_TRUE(presets::DeleteUserPreset(QStringLiteral("eBay"), &why)) << why.toStdString();
  ebay = presets::Find(QStringLiteral("eBay"));
  // With the user file gone, Find falls back to the shipped preset.
  ASSERT_TRUE(ebay);
  EXPECT_FALSE(ebay->user);
  // A shipped preset cannot be deleted.
  EXPECT_FALSE(presets::DeleteUserPreset(QStringLiteral("eBay"), &why));
  EXPECT_EQ(why, QStringLiteral("没有名为“eBay”的自定义预设。"));
}

TEST_F(PresetsTest, NamesTheFileSystemCannotTakeAreRefused) {
  // Among these cases : * ? " < > | and backslash are accepted, while the slash, empty or blank
  // names, a leading dot, a control character and an overlong name are refused; the last is 100
  // characters of three UTF-8 bytes each, 300 bytes.
  const struct {
    QString name;
    const char* problem;
  } cases[] = {
      {QStringLiteral("店铺 主图 (白底)"), ""},
      {QStringLiteral("a:b*c?\"<>|\\"), ""},
      {QStringLiteral("a/b"), "预设名称不能包含“/”。"},
      {QStringLiteral(""), "预设名称不能为空。"},
      {QStringLiteral("   "), "预设名称不能为空。"},
      {QStringLiteral(".hidden"), "预设名称不能以“.”开头。"},
      {QStringLiteral("..") , "预设名称不能以“.”开头。"},
      {QStringLiteral("a\tb"), "预设名称不能包含控制字符。"},
      {QString(100, QChar(0x957F)), "预设名称太长。"},
  };
  // Every saved preset must carry this width, checked below as text.
  s.set_nCanvasWidth(1111);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(presets::NameProblem(c.name).toStdString(), c.problem);
    QString why;
    // SaveUserPreset refuses exactly the names NameProblem objects to, and a refused name goes no
    // further.
    EXPECT_EQ(presets::SaveUserPreset(c.name, s.Data(), {}, &why), *c.problem == 0) << why.toStdString();
    if (*c.problem) continue;
    const std::optional<Preset> saved = presets::Find(c.name);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->Usable()) << saved->problem.toStdString();
    EXPECT_EQ(saved->values.at(QStringLiteral("nCanvasWidth")), QStringLiteral("1111"));
  }
  // Nothing was written outside the user's folder.
  EXPECT_FALSE(fs::exists(user.parent_path() / "a"));
}

}  // namespace
