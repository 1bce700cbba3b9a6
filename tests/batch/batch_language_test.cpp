// gallivo-batch in the interface language of its environment: --help is the same English text
// in every language (as it always was); preset descriptions and settings messages are English
// under an English locale and exactly the Chinese texts otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestEnv.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome RunBatch(const std::string& env, const std::string& args) {
  const std::string err = (gallivo::test::freshDir("language-err") / "err.txt").string();
  Outcome r;
  r.status = gallivo::test::run("( env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG -u GALLIVO_LANG " + env +
                                    " '" + (gallivo::test::buildDir() / "gallivo-batch").string() + "' " +
                                    args + " 2>'" + err + "' )",
                                &r.out);
  gallivo::test::run("cat '" + err + "'", &r.err);
  return r;
}

// sha256sum of today's --help text: it stays byte for byte.
constexpr const char* kHelpSha256 = "4c16af8a3c45e2a159ce65c339c81b059cd8c268ecdd040e1bf1ce4e7fb55325";

struct LanguageCase {
  const char* env;
  bool english;
};
const LanguageCase kCases[] = {
    {"LANG=C", false},
    {"", false},
    {"LANG=zh_CN.UTF-8", false},
    {"LANG=C.UTF-8", false},
    {"LANG=en_US.UTF-8", true},
    {"LC_ALL=en_GB.UTF-8", true},
    {"GALLIVO_LANG=en LANG=zh_CN.UTF-8", true},
};

TEST(BatchLanguage, HelpIsTodaysTextInEveryLanguage) {
  for (const LanguageCase& c : kCases) {
    SCOPED_TRACE(c.env);
    const Outcome help = RunBatch(c.env, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: gallivo-batch [-o DIR | --gif FILE]", 0), 0u) << help.out;
    std::string sum;
    const fs::path file = gallivo::test::freshDir("help") / "help.txt";
    std::ofstream(file, std::ios::binary) << help.out;
    ASSERT_EQ(gallivo::test::run("sha256sum < '" + file.string() + "'", &sum), 0);
    EXPECT_EQ(sum.substr(0, 64), kHelpSha256);
  }
}

TEST(BatchLanguage, PresetsAndSettingsMessagesInTheLanguage) {
  for (const LanguageCase& c : kCases) {
    SCOPED_TRACE(c.env);
    const Outcome list = RunBatch(c.env, "--list-presets");
    EXPECT_EQ(list.status, 0);
    // The name stays the preset's identity (what --preset takes); the description is translated.
    const std::string etsy = c.english ? "Etsy\tEtsy: 2000 px wide\n" : "Etsy\tEtsy：宽 2000 像素\n";
    EXPECT_NE(list.out.find(etsy), std::string::npos) << list.out;
    EXPECT_NE(
        list.out.find(c.english ? "Vendaro主图\tVendaro main picture: " : "Vendaro主图\tVendaro 主图："),
        std::string::npos)
        << list.out;
    const Outcome refused =
        RunBatch(c.env, "-o '" + gallivo::test::freshDir("out").string() + "' --set nResizeWidth=0 x.jpg");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(c.english ? "gallivo-batch: The picture width must be between 1 and 3000\n"
                                         : "gallivo-batch: 图片宽度范围应该在1到3000之间\n"),
              std::string::npos)
        << refused.err;
  }
}

}  // namespace
