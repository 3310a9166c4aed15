/*
 * Checks how the settings file is read, written and refused, and how a device code becomes text.
 * The file tests write a text into a folder of their own, load it into AppSettings through
 * SettingsService, and often save it again to compare bytes or fields. The lookup rules are tried
 * directly on strings, without a file. Loading depends on those rules, so a change to them shows
 * up in both groups.
 */
#include "AppSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kplatform/Path.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder, removed again afterwards, so no test sees files of another.
class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps parallel runs apart, and the test's name keeps tests of one process
    // apart.
    folder_ =
        fs::temp_directory_path() / ("kgui-settings-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process numbers come round again, so a folder left by a run that was cut short may have this
    // name. remove_all on a missing path is no error.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Puts the text into the test's settings file and returns its path. Each call replaces the file
  // of the call before. The check is an EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  std::string Write(const std::string& text) {
    std::string path = (folder_ / "vodarozuvu.ini").string();
    EXPECT_TRUE(platform::WriteFileAtomic(path, text, nullptr));
    return path;
  }

  fs::path folder_;
};

// A file as the program writes it, with Russian texts in cp1251.
const char* const kWritten =
    "[VERSION]\n"
    "Number = 4.2\n"
    "Main = 4\n"
    "Low = 2\n"
    "\n"
    "[COMMON]\n"
    "Caption = \"Kestrin - стенд проверки ОУ\"\n"
    "GOST_name = \"ГОСТ Р 51765-2001\"\n"
    "GOST_reader = \"Иванов И.И.\"\n"
    "\n"
    "[PROJECT]\n"
    "LoadCurrent = \"on\"\n"
    "Default = \"TOTAL\\demo.xprj\"\n"
    "Current = \"TOTAL\\current.xprj\"\n"
    "Demo = \"TOTAL\\demo.xprj\"\n"
    "\n"
    "[PROG_BUTTON]\n"
    "Name = \"Блокнот\"\n"
    "Programm = \"notepad.exe\"\n"
    "Action = \"open\"\n"
    "Param = \"Logger.txt\"\n";

// Loading and saving must be exact inverses for a file in the program's own form: the order of
// sections and keys, the quotes, the bare version numbers and the blank lines all have to come
// back.
TEST_F(SettingsFileTest, ReadsEveryFieldAndWritesTheSameBytesBack) {
  const SettingsService service;
  AppSettings s;
  ASSERT_TRUE(service.LoadSettingsFile(Write(kWritten), &s));
  EXPECT_TRUE(s.LoadCurrent);
  EXPECT_EQ(s.Caption, "Kestrin - стенд проверки ОУ");
  EXPECT_EQ(s.GOST_name, "ГОСТ Р 51765-2001");
  EXPECT_EQ(s.GOST_reader, "Иванов И.И.");
  EXPECT_EQ(s.Default, "TOTAL\\demo.xprj");
  EXPECT_EQ(s.Current, "TOTAL\\current.xprj");
  EXPECT_EQ(s.Demo, "TOTAL\\demo.xprj");
  EXPECT_EQ(s.Name, "Блокнот");
  EXPECT_EQ(s.Programm, "notepad.exe");
  EXPECT_EQ(s.Action, "open");
  EXPECT_EQ(s.Param, "Logger.txt");
  EXPECT_EQ(s.VersionMain, 4);
  EXPECT_EQ(s.VersionLow, 2);

  // Saved under a second name, so the comparison cannot pass by reading the input file again.
  const std::string again = (folder_ / "again.ini").string();
  ASSERT_TRUE(service.SaveSettingsFile(again, s));
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(again, &bytes));
  EXPECT_EQ(bytes, kWritten);
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
}

TEST_F(SettingsFileTest, AcceptsCarriageReturnLineEnds) {
  std::string crlf;
  // Puts a carriage return before each line feed and leaves the other bytes as they are.
  for (const char* c = kWritten; *c; ++c) {
    if (*c == '\n') crlf += '\r';
    crlf += *c;
  }
  AppSettings s;
  ASSERT_TRUE(SettingsService().LoadSettingsFile(Write(crlf), &s));
  // A carriage return left on the line would stand after the closing quote and end up in the
  // value; "on" would then no longer match for LoadCurrent either.
  EXPECT_EQ(s.Caption, "Kestrin - стенд проверки ОУ");
  EXPECT_EQ(s.Param, "Logger.txt");
  EXPECT_TRUE(s.LoadCurrent);
}

TEST_F(SettingsFileTest, RefusesMissingFileAndOtherVersionsLeavingSettingsAlone) {
  const SettingsService service;
  AppSettings s;
  // A marker value: a refused load must not have touched the structure.
  s.Caption = "unchanged";
  EXPECT_FALSE(service.LoadSettingsFile((folder_ / "absent.ini").string(), &s));
  // The version is compared as text, not as a number, so "4.0" and "04" are refused. "Main = 4 "
  // fails because blanks at the end belong to the value. With "Mian" or no line at all the key is
  // missing.
  for (const char* main : {"Main = 3", "Main = 4 ", "Main = 4.0", "Main = 04", "Mian = 4", ""}) {
    SCOPED_TRACE(main);
    const std::string text = std::string("[VERSION]\n") + main + "\n[COMMON]\nCaption = \"x\"\n";
    EXPECT_FALSE(service.LoadSettingsFile(Write(text), &s));
    EXPECT_EQ(s.Caption, "unchanged");
  }
  // Quotes round the value and blanks round the equals sign make no difference.
  for (const char* main : {"Main = 4", "Main = \"4\"", "Main=4"}) {
    SCOPED_TRACE(main);
    const std::string text = std::string("[VERSION]\n") + main + "\n[COMMON]\nCaption = \"x\"\n";
    EXPECT_TRUE(service.LoadSettingsFile(Write(text), &s));
    EXPECT_EQ(s.Caption, "x");
  }
}

// The search finds the first line that starts with the header, then the first line after it that
// starts with the key. It does not stop at the next header, so a key missing from its section is
// taken from a later one.
TEST(SettingsLookup, FollowsTheLookupRules) {
  struct Case {
    const char* what;
    const char* file;
    const char* section;
    const char* key;
    const char* value;
  };
  // Worked case for the prefix rule: looking for Name in NameX = "x" leaves X = "x" after the key,
  // and the lone closing quote is then stripped, giving X = "x. A key that begins with another
  // key's name must therefore stand after it in the file.
  const Case cases[] = {
      {"plain", "[A]\nk = \"v\"\n", "A", "k", "v"},
      {"missing section", "[B]\nk = \"v\"\n", "A", "k", ""},
      {"missing key", "[A]\nx = \"v\"\n", "A", "k", ""},
      {"key before its section is not seen", "k = \"early\"\n[A]\nk = \"v\"\n", "A", "k", "v"},
      {"found in a later section", "[A]\nx = 1\n[B]\nk = \"later\"\n", "A", "k", "later"},
      {"first header counts", "[A]\n[B]\nk = \"1\"\n[A]\nk = \"2\"\n", "A", "k", "1"},
      {"header line starts with the name", "[A] comment\nk = \"v\"\n", "A", "k", "v"},
      {"header is case-sensitive", "[a]\nk = \"v\"\n", "A", "k", ""},
      {"prefix key matches the first line", "[A]\nNameX = \"x\"\nName = \"n\"\n", "A", "Name",
       "X = \"x"},
      {"prefix key, exact first", "[A]\nName = \"n\"\nNameX = \"x\"\n", "A", "Name", "n"},
      {"leading = and blanks before the value skipped", "[A]\nk== \"v\"\n", "A", "k", "v"},
      {"in quotes, every byte between them", "[A]\nk = \" =\"v\" \"\n", "A", "k", " =\"v\" "},
      {"in quotes, its own trailing quotes", "[A]\nk = \"v\"\"\"\n", "A", "k", "v\"\""},
      {"a lone opening quote stripped", "[A]\nk = \"v\n", "A", "k", "v"},
      {"a lone closing quote stripped", "[A]\nk = v\"\"\n", "A", "k", "v"},
      {"one quote alone", "[A]\nk = \"\n", "A", "k", ""},
      {"inner quotes kept", "[A]\nk = \"a\"b\"\n", "A", "k", "a\"b"},
      {"trailing blanks kept", "[A]\nk = v  \n", "A", "k", "v  "},
      {"bare value", "[A]\nk = 17\n", "A", "k", "17"},
      {"crlf", "[A]\r\nk = \"v\"\r\n", "A", "k", "v"},
      {"last line without line feed", "[A]\nk = \"v\"", "A", "k", "v"},
      {"empty value", "[A]\nk = \"\"\n", "A", "k", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SettingsService::ReadSettingsValue(c.file, c.section, c.key), c.value);
  }
}

TEST_F(SettingsFileTest, EveryValueReadsBackAsItWasWritten) {
  // Values that would be damaged if written bare: blanks and equals signs at the start, quotes at
  // the ends, a carriage return that could pass for part of the line end. Written in quotes, x"
  // becomes "x"", and reading takes off just the outer pair.
  const char* const values[] = {" lead",  "trail ", "  ",   " ",     "=x",
                                "==",     "\"q\"",  "\"",   "x\"",   "a = \"b\"",
                                "\"\"\"", "tab\t",  "cr\r", "Ёлка ё"};
  const SettingsService service;
  for (const char* value : values) {
    SCOPED_TRACE(value);
    AppSettings s;
    // Loading accepts only main version 4, so without this the file just saved might be refused.
    s.VersionMain = 4;
    s.Caption = s.GOST_name = s.GOST_reader = s.Default = s.Current = s.Demo = value;
    s.Name = s.Programm = s.Action = s.Param = value;
    const std::string path = (folder_ / "roundtrip.ini").string();
    std::string why;
    ASSERT_TRUE(service.SaveSettingsFile(path, s, &why)) << why;
    AppSettings back;
    ASSERT_TRUE(service.LoadSettingsFile(path, &back));
    for (const std::string* field :
         {&back.Caption, &back.GOST_name, &back.GOST_reader, &back.Default, &back.Current,
          &back.Demo, &back.Name, &back.Programm, &back.Action, &back.Param}) {
      EXPECT_EQ(*field, value);
    }
  }
}

TEST_F(SettingsFileTest, AValueWithALineBreakIsRefusedAndTheFileKept) {
  const SettingsService service;
  AppSettings s;
  const std::string path = Write(kWritten);
  ASSERT_TRUE(service.LoadSettingsFile(path, &s));
  // Each key is paired with a pointer to its member, so one loop can spoil the field and also
  // expect the key's name in the message.
  const std::pair<const char*, std::string AppSettings::*> fields[] = {
      {"Caption", &AppSettings::Caption},
      {"GOST_name", &AppSettings::GOST_name},
      {"GOST_reader", &AppSettings::GOST_reader},
      {"Default", &AppSettings::Default},
      {"Current", &AppSettings::Current},
      {"Demo", &AppSettings::Demo},
      {"Name", &AppSettings::Name},
      {"Programm", &AppSettings::Programm},
      {"Action", &AppSettings::Action},
      {"Param", &AppSettings::Param}};
  for (const auto& [key, field] : fields) {
    SCOPED_TRACE(key);
    // A new copy of the good settings each time, so just one field is bad and the message must
    // name that one.
    AppSettings injected = s;
    // If written, the text would add a [PROJECT] header of its own. For Caption it would stand
    // before the real one, and as the first header counts, its LoadCurrent would be the one read.
    injected.*field += "\n[PROJECT]\nLoadCurrent = \"off\"";
    std::string why;
    // Saving goes to the path that already holds the good file, which shows that the refusal comes
    // before the file is emptied or replaced.
    EXPECT_FALSE(service.SaveSettingsFile(path, injected, &why));
    EXPECT_EQ(why, std::string("Значение ") + key +
                       " содержит перевод строки: файл настроек не записан.");
    std::string bytes;
    ASSERT_TRUE(platform::ReadFile(path, &bytes));
    EXPECT_EQ(bytes, kWritten);
  }
}

TEST_F(SettingsFileTest, MissingKeysGiveEmptyTextsAndLowZero) {
  AppSettings s;
  // An old value that the load must overwrite: a missing key clears its field instead of keeping
  // it.
  s.Demo = "old";
  ASSERT_TRUE(SettingsService().LoadSettingsFile(Write("[VERSION]\nMain = 4\nLow = x\n"), &s));
  EXPECT_EQ(s.Demo, "");
  EXPECT_EQ(s.Caption, "");
  EXPECT_FALSE(s.LoadCurrent);
  EXPECT_EQ(s.VersionLow, 0);
  AppSettings off;
  ASSERT_TRUE(SettingsService().LoadSettingsFile(
      Write("[VERSION]\nMain = 4\n[PROJECT]\nLoadCurrent = \"On\"\n"), &off));
  // "On" is not "on": the comparison is case-sensitive, and other spellings count as off.
  EXPECT_FALSE(off.LoadCurrent);
}

TEST_F(SettingsFileTest, SaveFailsInAMissingFolderAndFileExistsSeesFoldersAndCyrillicNames) {
  // The folder "no" was never made, and saving does not create it.
  EXPECT_FALSE(
      SettingsService().SaveSettingsFile((folder_ / "no" / "x.ini").string(), AppSettings{}));
  EXPECT_TRUE(SettingsService::FileExists(folder_.string()));
  EXPECT_FALSE(SettingsService::FileExists((folder_ / "absent").string()));
  EXPECT_FALSE(SettingsService::FileExists(""));
  // A Cyrillic name, as the settings file holds it (Windows-1251), is the file the system
  // spells in UTF-8: the settings dialog finds the project it names.
  std::ofstream(folder_ / std::filesystem::path(u8"Мой проект.xprj")) << "<FILE_PROJECT/>";
  EXPECT_TRUE(SettingsService::FileExists(folder_.string() + "/Мой проект.xprj"));
}

TEST(DeviceTypeText, NamesKindAndSubKind) {
  struct Case {
    std::uint32_t code;
    const char* text;
  };
  // The lowest byte picks the kind, the byte above it the sub-kind, read according to the kind: 03
  // adds "(ОУ)" to kind 02, "(display)" to kind 0A and nothing to kind 01. The blank between the
  // two parts stays when the sub-kind has no name, so a code with neither gives a single blank.
  const Case cases[] = {
      {0x00140101, "Тестер (протокольный)"},
      {0x00140201, "Тестер (универсальный)"},
      {0x00140301, "Тестер "},
      {0x00140302, "ТМ (ОУ)"},
      {0x00140603, "Измерительное у-во (источник питания)"},
      {0x0014030A, "Программный модуль (display)"},
      {0x00140100, "Резервный тип "},
      {0x00000007, " "},
      {0x0014F1F1, " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(DeviceTypeText(c.code), c.text);
  }
}

}  // namespace
