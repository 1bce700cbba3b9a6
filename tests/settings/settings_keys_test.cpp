// The table of settings (settings/SettingsKeys.h) drives the setters, the getters, the settings
// file and SetByKey: every key is checked on each of those paths.
#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <type_traits>
#include <variant>

#include "SetByKey.h"
#include "SetMgr.h"
#include "SettingsKeyRows.h"
#include "TestEnv.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using settingsKeys::Access;
using settingsKeys::Row;

class SettingsKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", gallivo::test::freshDir("data").c_str(), 1);
    s.ResetToDefaults();
  }
  void TearDown() override { s.ResetToDefaults(); }

  QString savedDocument() {
    EXPECT_TRUE(s.SaveSettings());
    return QString::fromStdString(
        gallivo::test::readText(fs::path(CSetMgr::SettingsFilePath().toStdString())));
  }

  // One row: set through SetByKey (or its setter where --set may not), read by the getter,
  // saved under its key in its place among the defaults, loaded back.
  template <class T>
  void checkRow(const Row& row, const Access<T>& access, int index, const QString& defaultsDocument) {
    const SettingsData defaults;
    const QString key = QString::fromLatin1(row.key);
    // A value the setter takes, other than the default and other than every other row's.
    T value;
    QString typed, written, defaultWritten;
    if constexpr (std::is_same_v<T, QString>) {
      value = typed = key + QStringLiteral(" <&> 值");
      written = key + QStringLiteral(" &lt;&amp;&gt; 值");
      defaultWritten = defaults.*access.field;
    } else {
      value = row.rule.validated ? row.rule.low + 1 + index : 1000 + index;
      ASSERT_TRUE(!row.rule.validated || value <= row.rule.high);
      typed = index % 2 && value > 0 ? QStringLiteral("0x%1").arg(value, 0, 16) : QString::number(value);
      written = QString::number(value);
      defaultWritten = QString::number(defaults.*access.field);
    }
    ASSERT_NE(value, defaults.*access.field);

    // --set takes every stored key and the two run-time switches; the others are unknown to it.
    const bool inFile = row.file != settingsKeys::File::RunTime;
    EXPECT_EQ(row.settable, inFile || key == u"nMarkColor" || key == u"bPkvToJpg");
    s.ResetToDefaults();
    QString message;
    const SetResult result = SetByKey(s, key, typed, &message);
    if (row.settable) {
      EXPECT_EQ(result, SetResult::Stored) << message.toStdString();
    } else {
      EXPECT_EQ(result, SetResult::UnknownKey);
      EXPECT_EQ(message, QStringLiteral("unknown setting ") + key);
      EXPECT_TRUE(s.Data() == defaults);
      (s.*access.set)(value);
    }
    // The getter reads it; nothing else changed but the setter's change bit.
    EXPECT_EQ((s.*access.get)(), value);
    SettingsData expected = defaults;
    expected.nChangeFlags = row.rule.bit;
    expected.*access.field = value;
    EXPECT_TRUE(s.Data() == expected);
    // A validated setter refuses a value above its range with its own message.
    if (row.rule.validated) {
      EXPECT_EQ(SetByKey(s, key, QString::number(row.rule.high + 1), &message), SetResult::OutOfRange);
      EXPECT_EQ(message, QString::fromUtf8(row.rule.message));
      EXPECT_TRUE(s.Data() == expected);
    }

    // The file: the defaults' document with this one element changed, in its place.
    QString expectedDocument = defaultsDocument;
    if (row.file == settingsKeys::File::Stored) {
      ASSERT_EQ(defaultsDocument.count(element(key, defaultWritten)), 1);
      expectedDocument.replace(element(key, defaultWritten), element(key, written));
    } else if (row.file == settingsKeys::File::Added) {
      // Absent at its default; written after every other key once it differs.
      EXPECT_FALSE(defaultsDocument.contains(QStringLiteral("<%1").arg(key)));
      expectedDocument.replace(QStringLiteral("</settings>"), element(key, written) + QStringLiteral("</settings>"));
    } else {
      EXPECT_FALSE(defaultsDocument.contains(QStringLiteral("<%1>").arg(key)) ||
                   defaultsDocument.contains(element(key, QString())));
    }
    EXPECT_EQ(savedDocument().toStdString(), expectedDocument.toStdString());
    s.ResetToDefaults();
    ASSERT_TRUE(s.LoadSettingsFile(CSetMgr::SettingsFilePath(), false));
    EXPECT_EQ((s.*access.get)(), inFile ? value : defaults.*access.field);
  }

  static QString element(const QString& key, const QString& text) {
    return text.isEmpty() ? QStringLiteral("<%1/>").arg(key) : QStringLiteral("<%1>%2</%1>").arg(key, text);
  }

  CSetMgr& s = CSetMgr::Instance();
};

TEST_F(SettingsKeys, EveryKeyGoesFromSetByKeyToTheGetterTheFileAndBack) {
  const QString defaultsDocument = savedDocument();
  int index = 0;
  for (const Row& row : settingsKeys::kRows) {
    SCOPED_TRACE(row.key);
    std::visit([&](const auto& access) { checkRow(row, access, index, defaultsDocument); }, row.access);
    ++index;
  }
  EXPECT_EQ(index, 52);
}

TEST_F(SettingsKeys, SetByKeyResults) {
  const struct {
    const char* key;
    const char* value;
    SetResult result;
    const char16_t* message;  // empty: left as it was
  } cases[] = {
      {"nResizeWidth", " 640 ", SetResult::Stored, u""},
      {"nMarkColor", "0x123456", SetResult::Stored, u""},
      {"nMarkRotate", "-180", SetResult::Stored, u""},
      {"strMarkText", "", SetResult::Stored, u""},
      {"nResizeWidth", "3001", SetResult::OutOfRange, u"图片宽度范围应该在1到3000之间"},
      {"nGIFSpeed", "50", SetResult::OutOfRange, u"图片切换速度应该在0.1秒到10秒之间"},
      {"nMarkRotate", "-181", SetResult::OutOfRange, u"旋转角度应该在-180到180之间"},
      {"nResizeWidth", "wide", SetResult::NotANumber, u"nResizeWidth: \"wide\" is not a whole number"},
      {"nMarkRows", "2147483648", SetResult::NotANumber, u"nMarkRows: \"2147483648\" is not a whole number"},
      {"nMarkRows", "", SetResult::NotANumber, u"nMarkRows: \"\" is not a whole number"},
      {"nosuch", "1", SetResult::UnknownKey, u"unknown setting nosuch"},
      {"nGIFWidth", "1", SetResult::UnknownKey, u"unknown setting nGIFWidth"},
      {"bsubdir", "1", SetResult::UnknownKey, u"unknown setting bsubdir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    s.ResetToDefaults();
    QString message;
    EXPECT_EQ(SetByKey(s, QString::fromLatin1(c.key), QString::fromUtf8(c.value), &message), c.result);
    EXPECT_EQ(message, QString::fromUtf16(c.message));
    // A refused value leaves everything as it was: not clamped, reporting off again.
    if (c.result != SetResult::Stored) {
      EXPECT_TRUE(s.Data() == SettingsData{});
    }
    EXPECT_EQ(s.bReportInvalid(), 0);
  }
}

}  // namespace
