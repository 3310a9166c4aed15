// Names as the system spells them: a path the program holds in Windows-1251 reaches the file
// the system names in UTF-8, the system's names come back without loss, and the files made
// beside a file whose name fills the system's limit still fit it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "kplatform/Path.h"
#include "kplatform/SystemError.h"
#include "kplatform/Text.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// A UTF-8 literal as the bytes the system gives.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Every name the system may give comes back from the program's form byte for byte; what
// Windows-1251 spells is held as its other texts are, with no mark.
TEST(SystemNames, TheSystemsNamesComeBackByteForByte) {
  const struct {
    const char* what;
    std::string system;
    bool plain;  // held as Utf8ToCp1251 holds it
  } cases[] = {
      {"Cyrillic", U8(u8"Мой проект №1 «А».xprj"), true},
      {"ASCII with a question mark", "a?b.xprj", true},
      {"a Latin letter Windows-1251 lacks", U8(u8"/home/josé/p.xprj"), false},
      {"CJK", U8(u8"日本.xprj"), false},
      {"no UTF-8 at all", "a\xFF\xC3(b", false},
      {"the code point of the mark's byte", "a\xC2\x98z", false},
      {"a cut sequence at the end", "a\xD0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string held = SystemToCp1251(c.system);
    EXPECT_EQ(Cp1251ToSystem(held), c.system);
    EXPECT_EQ(ProgramPath(c.system), held);
    EXPECT_EQ(held == Utf8ToCp1251(c.system), c.plain) << held;
  }
  // The program's own texts reach the system as Cp1251ToUtf8 gives them.
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != 0x98) all += static_cast<char>(b);
  EXPECT_EQ(Cp1251ToSystem(all), Cp1251ToUtf8(all));
  EXPECT_EQ(SystemPath("TOTAL\\Проект.xprj"), U8(u8"TOTAL/Проект.xprj"));
}

class SystemNamesInFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = fs::current_path();
    // The folder itself has a Cyrillic name, and one Windows-1251 lacks a letter of.
    dir_ = fs::temp_directory_path() / ("kplatform-names-" + std::to_string(::getpid())) /
           fs::path(u8"Папка josé");
    fs::remove_all(dir_.parent_path());
    fs::create_directories(dir_);
    program_ = ProgramPath(dir_.string());
  }
  void TearDown() override {
    fs::current_path(before_);
    fs::remove_all(dir_.parent_path());
  }
  fs::path before_, dir_;
  std::string program_;  // the folder as the program holds it
};

// Written, read, looked for, made and named: each file op takes the program's path and finds
// the file the system spells in UTF-8, and the current folder comes back in the program's form.
TEST_F(SystemNamesInFolder, AProgramPathNamesTheFileTheSystemSpells) {
  const std::string project = program_ + "\\Проект один.xprj";
  std::string why;
  ASSERT_TRUE(WriteFileAtomic(project, "<FILE_PROJECT/>", &why)) << why;
  EXPECT_TRUE(fs::is_regular_file(dir_ / fs::path(u8"Проект один.xprj")));
  EXPECT_TRUE(FileExists(project));
  EXPECT_EQ(FileReadProblem(project), "");
  std::string text;
  ASSERT_TRUE(ReadFile(project, &text, &why)) << why;
  EXPECT_EQ(text, "<FILE_PROJECT/>");
  EXPECT_TRUE(EnsureFolder(program_ + "/Отчёты/А"));
  EXPECT_TRUE(fs::is_directory(dir_ / fs::path(u8"Отчёты/А")));

  // A missing file is named in the program's form, as every message names it.
  EXPECT_FALSE(ReadFile(program_ + "/Нет.xprj", &text, &why));
  EXPECT_EQ(why, "Файл " + program_ + "/Нет.xprj не найден");
  EXPECT_EQ(WriteFailureText(program_ + "/Нет/x.xprj", ENOENT),
            "папка " + program_ + "/Нет не существует");

  fs::current_path(dir_);
  EXPECT_EQ(CurrentFolder(), ProgramPath(fs::current_path().string()));
  EXPECT_TRUE(FileExists(CurrentFolder() + "/Проект один.xprj"));
}

// A name that fills the system's limit still gets its lock and temporary names beside it:
// shortened to fit, where a character ends, and apart for names alike in their first part.
TEST_F(SystemNamesInFolder, NamesBesideAFileFitTheSystemsLimit) {
  const auto nameOf = [](const std::string& programPath) {
    return fs::path(SystemPath(programPath)).filename().string();
  };
  EXPECT_EQ(NameBeside(program_ + "/p.xprj", ".lock"), program_ + "/p.xprj.lock");
  for (const std::size_t length : {250, 251, 255}) {
    for (const bool cyrillic : {false, true}) {
      SCOPED_TRACE(std::to_string(length) + (cyrillic ? " Cyrillic" : " Latin"));
      // Of that many bytes as the system spells it (a Cyrillic letter takes two).
      std::string name = cyrillic ? std::string((length - 5) / 2, '\xC6') : "";
      name += std::string(length - 5 - Cp1251ToSystem(name).size(), 'a') + ".xprj";
      const std::string file = program_ + "/" + name;
      ASSERT_EQ(nameOf(file).size(), length);
      const std::string lock = NameBeside(file, ".lock");
      EXPECT_LE(nameOf(lock).size(), 255u) << lock;
      EXPECT_TRUE(lock.ends_with(".lock"));
      // Only a name that leaves no room for the suffix is shortened; 250 bytes leave it.
      EXPECT_EQ(lock == file + ".lock", length == 250) << lock;
      EXPECT_EQ(lock, NameBeside(file, ".lock")) << "one name for every program";
      // Shortened where a character ends: the system's name is UTF-8 still.
      std::string held;
      std::size_t bad = 0;
      EXPECT_TRUE(StrictUtf8ToCp1251(nameOf(lock), &held, &bad)) << bad;
      std::string other = file;
      other[other.size() - 6] = 'b';
      EXPECT_NE(NameBeside(other, ".lock"), lock);
      // Saved through a temporary beside it, which fits too.
      std::string why;
      ASSERT_TRUE(WriteFileAtomic(file, "first", &why)) << why;
      ASSERT_TRUE(WriteFileAtomic(file, "second", &why)) << why;
      std::string text;
      ASSERT_TRUE(ReadFile(file, &text, &why)) << why;
      EXPECT_EQ(text, "second");
      fs::remove(SystemPath(file));
    }
  }
}

}  // namespace
