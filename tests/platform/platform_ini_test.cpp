/*
 * Exercises the platform layer's profile-file calls (zlvGetProfileString, zlvGetProfileInt,
 * zlvWriteProfileString) and its registry calls, which the last test shows are kept as INI files
 * under the XDG config folders. Each test writes a fixture with writeText into a folder from
 * freshDir, calls the API with UTF-16 paths built by wide, and checks the results or reads the
 * file back with readText. Read cases are table driven and run under SCOPED_TRACE, so a failure
 * names its key. Write cases compare the whole file byte for byte, which pins down line endings,
 * key spelling and where new lines go.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestEnv.h"
#include "TestFiles.h"
#include "zlvplatform.h"

namespace {

namespace fs = std::filesystem;
using gallivo::test::readText;
using gallivo::test::writeText;
using gallivo::test::freshDir;

// Converts a path to the UTF-16 form the API takes, by passing the path's narrow string through
// zlv::toUtf16.
std::u16string wide(const fs::path& p) { return zlv::toUtf16(p.string()); }

// Reads one value as the tests see it; the default is "DEF" and the buffer holds capacity
// characters including the terminator.
std::u16string get(const std::u16string& file, const char16_t* section, const char16_t* key,
                   const char16_t* def = u"DEF", uint32_t capacity = 256) {
  // The buffer is one slot longer than capacity and pre-filled with '#', so a missing terminator
  // shows up as a '#' at out[n] instead of passing by chance.
  std::vector<char16_t> out(capacity + 1, u'#');
  uint32_t n = zlvGetProfileString(section, key, def, out.data(), capacity, file.c_str());
  EXPECT_EQ(out[n], 0);
  return std::u16string(out.data(), n);
}

// The fixture has a UTF-8 byte order mark, CRLF endings, a key before any section, a second [main]
// section, a duplicate key and a commented key, so one file covers every lookup rule in the table.
TEST(PlatformIni, ReadSemanticsTable) {
  fs::path file = freshDir("ini-read") / "a.ini";
  writeText(file,
            "\xEF\xBB\xBF; comment line\r\n"
            "orphan=before any section\r\n"
            "[Main]\r\n"
            "  Ver  =  1.0.0.3  \r\n"
            "time=1700000000\r\n"
            "neg = -42xyz\r\n"
            "word=abc\r\n"
            "quoted=\"  spaced  \"\r\n"
            "empty=\r\n"
            "dup=first\r\n"
            "dup=second\r\n"
            ";hidden=1\r\n"
            "[Other]\r\n"
            "ver=other\r\n"
            "[main]\r\n"
            "late=second section of the same name is not read\r\n"
            "[中文]\r\n"
            "名字=值\r\n");
  std::u16string f = wide(file);
  // Each row asks for a section and key, often in a case that differs from the file, and gives
  // what get returns when the default is "DEF".
  const struct {
    const char16_t *section, *key, *expect;
  } cases[] = {
      {u"main", u"ver", u"1.0.0.3"},        // names without case, spaces around "=" trimmed
      {u"MAIN", u"TIME", u"1700000000"},
      {u"main", u"quoted", u"  spaced  "},  // matching quotes are removed
      {u"main", u"empty", u""},
      {u"main", u"dup", u"first"},
      {u"main", u"hidden", u"DEF"},         // commented out
      {u"main", u"orphan", u"DEF"},
      {u"main", u"late", u"DEF"},
      {u"other", u"ver", u"other"},
      {u"missing", u"ver", u"DEF"},
      {u"中文", u"名字", u"值"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(zlv::toUtf8(c.key));
    EXPECT_EQ(get(f, c.section, c.key), c.expect);
  }
  // zlvGetProfileInt takes the leading integer of the value: "-42xyz" gives -42, "abc" gives 0
  // because the key exists, and only a key that is absent gives the default 7.
  EXPECT_EQ(zlvGetProfileInt(u"main", u"time", 7, f.c_str()), 1700000000);
  EXPECT_EQ(zlvGetProfileInt(u"main", u"neg", 7, f.c_str()), -42);
  EXPECT_EQ(zlvGetProfileInt(u"main", u"word", 7, f.c_str()), 0);  // present but not a number
  EXPECT_EQ(zlvGetProfileInt(u"main", u"nothere", 7, f.c_str()), 7);
  EXPECT_EQ(get(f, u"main", u"ver", u"x", 4), u"1.0");  // truncated to the buffer
}

// A missing file reads as defaults and is not created by reading; the second half checks the name
// lists returned when the section or key is null.
TEST(PlatformIni, MissingFileAndNamesList) {
  fs::path dir = freshDir("ini-missing");
  std::u16string missing = wide(dir / "none.ini");
  EXPECT_EQ(get(missing, u"s", u"k", u"fallback  "), u"fallback");  // trailing spaces dropped
  EXPECT_EQ(zlvGetProfileInt(u"s", u"k", -5, missing.c_str()), -5);
  EXPECT_FALSE(fs::exists(dir / "none.ini"));

  fs::path file = dir / "names.ini";
  writeText(file, "[one]\na=1\nb=2\n[two]\n");
  char16_t buf[32];
  // With both section and key null, the buffer gets each section name followed by 0, then one more
  // 0. n stops before that last 0, so n + 1 covers it: "one\0two\0" is 8 units, and 8 + 1 gives 9.
  uint32_t n = zlvGetProfileString(nullptr, nullptr, u"", buf, 32, wide(file).c_str());
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"one\0two\0\0", 9));  // double terminated
  // With only the key null, the call lists the keys of the section, which it finds regardless of
  // case.
  n = zlvGetProfileString(u"ONE", nullptr, u"", buf, 32, wide(file).c_str());
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"a\0b\0\0", 5));
}

// Each case applies one change to a fresh copy of original. Comments, blank lines, CRLF endings
// and the ";" text inside a value must stay exactly as they were.
TEST(PlatformIni, WritesKeepTheRestOfTheFile) {
  const std::string original =
      "; keep me\r\n[Main]\r\nVer=1\r\nTime=5\r\n\r\n[Other]\r\nx = y ; not a comment\r\n";
  const struct {
    const char* what;
    const char16_t *section, *key, *value;
    std::string expect;
  } cases[] = {
      {"replace keeps key spelling", u"main", u"ver", u"2",
       "; keep me\r\n[Main]\r\nVer=2\r\nTime=5\r\n\r\n[Other]\r\nx = y ; not a comment\r\n"},
      {"new key goes after the last line of its section", u"MAIN", u"new", u"v",
       "; keep me\r\n[Main]\r\nVer=1\r\nTime=5\r\nnew=v\r\n\r\n[Other]\r\nx = y ; not a comment\r\n"},
      {"new section at the end", u"third", u"k", u"值",
       original + "[third]\r\nk=值\r\n"},
      {"null value deletes the key", u"main", u"time", nullptr,
       "; keep me\r\n[Main]\r\nVer=1\r\n\r\n[Other]\r\nx = y ; not a comment\r\n"},
      {"null key deletes the section", u"main", nullptr, nullptr,
       "; keep me\r\n[Other]\r\nx = y ; not a comment\r\n"},
      {"line breaks cannot inject keys", u"other", u"x", u"a\nevil=1",
       "; keep me\r\n[Main]\r\nVer=1\r\nTime=5\r\n\r\n[Other]\r\nx=a evil=1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path file = freshDir("ini-write") / "w.ini";
    writeText(file, original);
    // Deletes report success too. In the injection case, the newline in the value becomes a space,
    // so the line reads "x=a evil=1" and no new key appears.
    EXPECT_TRUE(zlvWriteProfileString(c.section, c.key, c.value, wide(file).c_str()));
    EXPECT_EQ(readText(file), c.expect);
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
  }
}

// A write to a file that does not exist creates it with LF endings and the section spelled as
// given. A later write of the same key replaces that key in place.
TEST(PlatformIni, NewFileRoundTripAndRefusals) {
  fs::path dir = freshDir("ini-new");
  std::u16string f = wide(dir / "n.ini");
  EXPECT_TRUE(zlvWriteProfileString(u"main", u"ver", u"1.2", f.c_str()));
  EXPECT_TRUE(zlvWriteProfileString(u"main", u"time", u"1", f.c_str()));
  EXPECT_TRUE(zlvWriteProfileString(u"main", u"ver", u"1.3", f.c_str()));
  EXPECT_EQ(readText(dir / "n.ini"), "[main]\nver=1.3\ntime=1\n");
  // The value is found again with names in a different case.
  EXPECT_EQ(get(f, u"Main", u"VER"), u"1.3");
  // Deleting from a file that does not exist creates nothing.
  std::u16string g = wide(dir / "g.ini");
  // Deleting from an absent file reports success but leaves no file.
  EXPECT_TRUE(zlvWriteProfileString(u"main", u"ver", nullptr, g.c_str()));
  EXPECT_FALSE(fs::exists(dir / "g.ini"));
  // Names a line cannot hold, and a folder that does not exist.
  EXPECT_FALSE(zlvWriteProfileString(u"ma]in", u"k", u"v", f.c_str()));
  EXPECT_FALSE(zlvWriteProfileString(u"main", u"k=x", u"v", f.c_str()));
  EXPECT_FALSE(zlvWriteProfileString(u"main", u"k", u"v", wide(dir / "no" / "x.ini").c_str()));
  // The refused writes leave the existing file unchanged.
  EXPECT_EQ(readText(dir / "n.ini"), "[main]\nver=1.3\ntime=1\n");
}

TEST(PlatformIni, UnreadableFileIsNeverReplaced) {
  fs::path dir = freshDir("ini-unreadable");
  // A folder where the file should be: reads give defaults, writes fail and leave it.
  fs::create_directory(dir / "d.ini");
  std::u16string d = wide(dir / "d.ini");
  EXPECT_EQ(get(d, u"s", u"k"), u"DEF");
  EXPECT_FALSE(zlvWriteProfileString(u"s", u"k", u"v", d.c_str()));
  EXPECT_TRUE(fs::is_directory(dir / "d.ini"));
  // A named pipe (a frame's ini replaced by one): no wait for a writer, and it stays a pipe.
  ASSERT_EQ(mkfifo((dir / "p.ini").c_str(), 0644), 0);
  std::u16string p = wide(dir / "p.ini");
  EXPECT_EQ(get(p, u"s", u"k"), u"DEF");
  EXPECT_FALSE(zlvWriteProfileString(u"s", u"k", u"v", p.c_str()));
  EXPECT_TRUE(fs::is_fifo(dir / "p.ini"));
  // A file of 17 MiB is beyond what we read whole: it stays as it is.
  fs::path big = dir / "big.ini";
  { std::ofstream(big, std::ios::binary) << "[s]\nk=1\n" << std::string(17 << 20, ';'); }
  // The file holds k=1, but it is over the size limit, so the read returns the default 9.
  EXPECT_EQ(zlvGetProfileInt(u"s", u"k", 9, wide(big).c_str()), 9);
  EXPECT_FALSE(zlvWriteProfileString(u"s", u"k", u"2", wide(big).c_str()));
  // The size is the 8 bytes of "[s]\nk=1\n" plus 17 << 20 semicolons; an unchanged size shows the
  // file was not rewritten.
  EXPECT_EQ(fs::file_size(big), 8u + (17u << 20));
}

TEST(PlatformIni, Utf16FileFromWindowsIsReadAndRewrittenAsUtf8) {
  fs::path file = freshDir("ini-utf16") / "u.ini";
  std::u16string text = u"[main]\r\nver=版本\r\n";
  std::string bytes = "\xFF\xFE";
  // Writes a UTF-16LE file by hand: the FF FE byte order mark, then each code unit with its low
  // byte first.
  for (char16_t c : text) bytes += char(c & 0xFF), bytes += char(c >> 8);
  writeText(file, bytes);
  EXPECT_EQ(get(wide(file), u"main", u"ver"), u"版本");
  EXPECT_TRUE(zlvWriteProfileString(u"main", u"time", u"1", wide(file).c_str()));
  // After the write, the file is UTF-8 with a UTF-8 byte order mark, keeps its CRLF endings, and
  // has the new key added at the end of [main].
  EXPECT_EQ(readText(file), "\xEF\xBB\xBF[main]\r\nver=版本\r\ntime=1\r\n");
}

// The 0600 mode must survive the write, so the write keeps the file's permission bits.
TEST(PlatformIni, WritePreservesPermissions) {
  fs::path file = freshDir("ini-mode") / "m.ini";
  writeText(file, "[a]\nb=c\n");
  chmod(file.c_str(), 0600);
  EXPECT_TRUE(zlvWriteProfileString(u"a", u"b", u"d", wide(file).c_str()));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Four threads each write 25 keys of their own to one file. If two read-modify-write cycles
// overlapped, one thread's key would be lost, so all 100 keys must read back as 1.
TEST(PlatformIni, ConcurrentWritersLoseNoKey) {
  fs::path file = freshDir("ini-threads") / "t.ini";
  std::u16string f = wide(file);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        std::u16string key = zlv::toUtf16("k" + std::to_string(t) + "_" + std::to_string(i));
        EXPECT_TRUE(zlvWriteProfileString(u"s", key.c_str(), u"1", f.c_str()));
      }
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i) {
      std::u16string key = zlv::toUtf16("k" + std::to_string(t) + "_" + std::to_string(i));
      EXPECT_EQ(zlvGetProfileInt(u"s", key.c_str(), 0, f.c_str()), 1) << zlv::toUtf8(key);
    }
}

// The current-user hive is stored under XDG_CONFIG_HOME and the machine hive under
// XDG_CONFIG_DIRS, each in a registry folder. Here each variable is used as a single path.
TEST(PlatformRegistry, PathsAndValues) {
  fs::path config = std::getenv("XDG_CONFIG_HOME");
  fs::path machine = std::getenv("XDG_CONFIG_DIRS");
  ASSERT_TRUE(zlvRegSetString(ZLV_HKEY_CURRENT_USER, u"Software\\Zelvo", u"Install Path", u"/opt/zelvo"));
  // The key path is lower-cased and split on backslashes into folders, and its last part becomes
  // the .ini file name. Values go in a [values] section with the value name spelled as given.
  EXPECT_EQ(readText(config / "registry/software/zelvo.ini"), "[values]\nInstall Path=/opt/zelvo\n");
  char16_t out[64];
  // The lookup ignores case in both the key path and the value name, and it accepts "/" as a
  // separator.
  ASSERT_TRUE(zlvRegQueryString(ZLV_HKEY_CURRENT_USER, u"SOFTWARE/zelvo", u"install path", out, 64));
  EXPECT_EQ(std::u16string(out), u"/opt/zelvo");
  EXPECT_FALSE(zlvRegQueryString(ZLV_HKEY_CURRENT_USER, u"Software\\Zelvo", u"Other", out, 64));
  // The same key under the machine hive is a different file, which does not exist yet.
  EXPECT_FALSE(zlvRegQueryString(ZLV_HKEY_LOCAL_MACHINE, u"Software\\Zelvo", u"Install Path", out, 64));
  // A value longer than the buffer is a failure, not a truncated text.
  EXPECT_FALSE(zlvRegQueryString(ZLV_HKEY_CURRENT_USER, u"Software\\Zelvo", u"Install Path", out, 5));

  fs::create_directories(machine / "registry/software/zlvvd");
  writeText(machine / "registry/software/zlvvd/coop.ini", "[values]\nPrePartner=chan_7\n");
  // A three-part key path maps to coop.ini inside software/zlvvd under the machine folder.
  ASSERT_TRUE(zlvRegQueryString(ZLV_HKEY_LOCAL_MACHINE, u"software\\zlvvd\\coop", u"PrePartner", out, 64));
  EXPECT_EQ(std::u16string(out), u"chan_7");

  // Key paths that would leave the registry folder, or name nothing.
  for (const char16_t* bad : {u"..\\..\\escape", u"software\\..\\x", u"", u"\\\\"})
    EXPECT_FALSE(zlvRegSetString(ZLV_HKEY_CURRENT_USER, bad, u"v", u"1")) << zlv::toUtf8(bad);
  // 7 is not one of the hive constants the API accepts, so the call fails.
  EXPECT_FALSE(zlvRegSetString(7, u"software\\x", u"v", u"1"));
  // Checks that the "..\\..\\escape" attempt left no file above the config folder.
  EXPECT_FALSE(fs::exists(config.parent_path() / "escape.ini"));
}

}  // namespace
