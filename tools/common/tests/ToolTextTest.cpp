// What the tools share: the trimmed state text, the terminal's character set, entering the
// working folder, and the settings file's failure in the program's and in the system's spelling
// of its path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "ktools/ToolSettings.h"
#include "ktools/ToolText.h"

namespace {

namespace fs = std::filesystem;

// A UTF-8 literal as the bytes a terminal shows.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(ToolText, TrimmedCutsTheBlanksAtBothEndsAlone) {
  const struct {
    const char* text;
    const char* trimmed;
  } cases[] = {{"  Норма  ", "Норма"}, {"Сбой", "Сбой"}, {" a b ", "a b"}, {"   ", ""}, {"", ""},
               {"\tx\t", "\tx\t"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ktools::Trimmed(c.text), c.trimmed);
  }
}

// The locale's variables as a test sets them, and as they were again after it.
class Locale {
 public:
  Locale(const char* all, const char* ctype, const char* lang) {
    Set("LC_ALL", all);
    Set("LC_CTYPE", ctype);
    Set("LANG", lang);
  }
  ~Locale() {
    for (const auto& [name, value] : before_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  Locale(const Locale&) = delete;
  Locale& operator=(const Locale&) = delete;

 private:
  void Set(const char* name, const char* value) {
    const char* was = std::getenv(name);
    before_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> before_;
};

// A text shows in the character set the locale names, the first of LC_ALL, LC_CTYPE and LANG
// that is set; UTF-8 where it names none. A name the system gave comes out as it spells it.
TEST(ToolText, ForTerminalSpeaksTheLocalesCharacterSet) {
  const std::string text = "Файл " + platform::ProgramPath(U8(u8"/home/josé/")) + "Мой.xprj";
  const std::string utf8 = U8(u8"Файл /home/josé/Мой.xprj");
  const struct {
    const char* all;
    const char* ctype;
    const char* lang;
    std::string shown;
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8", utf8},
      {nullptr, nullptr, "ru_RU.utf8", utf8},
      {nullptr, nullptr, nullptr, utf8},
      {"C", nullptr, "ru_RU.CP1251", utf8},
      {nullptr, nullptr, "ru_RU.CP1251", "Файл /home/jos?/Мой.xprj"},
      {"ru_RU.windows-1251", nullptr, "C.UTF-8", "Файл /home/jos?/Мой.xprj"},
      // LC_ALL outranks LC_CTYPE, which outranks LANG.
      {"ru_RU.CP1251", "C.UTF-8", nullptr, "Файл /home/jos?/Мой.xprj"},
      {nullptr, "C.UTF-8", "ru_RU.CP1251", utf8},
      // Through the C library's converter: what KOI8-R lacks is "?" too.
      {"", "ru_RU.KOI8-R", "C.UTF-8", "\xE6\xC1\xCA\xCC /home/jos?/\xED\xCF\xCA.xprj"},
      {nullptr, nullptr, "ru_RU.ISO-8859-5", "\xC4\xD0\xD9\xDB /home/jos?/\xBC\xDE\xD9.xprj"},
      {nullptr, nullptr, "ru_RU.NO-SUCH-SET@euro", utf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.all ? c.all : "-") + " " + (c.ctype ? c.ctype : "-") + " " +
                 (c.lang ? c.lang : "-"));
    const Locale locale(c.all, c.ctype, c.lang);
    EXPECT_EQ(ktools::ForTerminal(text), c.shown);
  }
}

// A folder of its own for the test, entered, and left for the one the test began in.
class InFolder : public ::testing::Test {
 protected:
  InFolder()
      : before_(fs::current_path()),
        folder_(fs::temp_directory_path() / ("ktools-" + std::to_string(::getpid()))) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~InFolder() override {
    fs::current_path(before_);
    fs::remove_all(folder_);
  }
  fs::path before_;
  fs::path folder_;
};

TEST_F(InFolder, EnterFolderMakesItCurrentOrSaysWhyNot) {
  std::string why;
  ASSERT_TRUE(ktools::EnterFolder(folder_.string(), &why)) << why;
  EXPECT_EQ(fs::current_path(), fs::canonical(folder_));
  EXPECT_FALSE(ktools::EnterFolder("no-such-folder", &why));
  EXPECT_EQ(why, "no-such-folder: нет такого файла или папки");
  EXPECT_EQ(fs::current_path(), fs::canonical(folder_)) << "a failed entry stays where it was";
}

// The settings file names the current project when that is to be loaded, else the default.
TEST_F(InFolder, TheSettingsFileNamesTheProjectToLoad) {
  std::string why;
  ASSERT_TRUE(ktools::EnterFolder(folder_.string(), &why)) << why;
  const struct {
    const char* loadCurrent;
    const char* project;
  } cases[] = {{"on", "current.xprj"}, {"off", "default.xprj"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loadCurrent);
    std::ofstream(folder_ / "vodarozuvu.ini")
        << "[VERSION]\nMain = 4\n\n[PROJECT]\nLoadCurrent = \"" << c.loadCurrent
        << "\"\nDefault = \"default.xprj\"\nCurrent = \"current.xprj\"\n";
    std::string path;
    ASSERT_TRUE(ktools::ProjectOfSettings(&path));
    EXPECT_EQ(path, c.project);
  }
}

TEST_F(InFolder, TheSettingsFailureNamesTheFileInEitherSpelling) {
  std::string why;
  ASSERT_TRUE(ktools::EnterFolder(folder_.string(), &why)) << why;
  std::string path = "unchanged";
  EXPECT_FALSE(ktools::ProjectOfSettings(&path)) << "no settings file here";
  EXPECT_EQ(path, "unchanged");
  const std::string current = platform::CurrentFolder();
  const std::string heading = "Ошибка при загрузке установочного файла\n";
  EXPECT_EQ(ktools::SettingsFailureText(ktools::SettingsPath::kProgram),
            heading + "Файл " + current + "\\vodarozuvu.ini не найден или не читается.");
  EXPECT_EQ(ktools::SettingsFailureText(ktools::SettingsPath::kSystem),
            heading + "Файл " + current + "/vodarozuvu.ini не найден или не читается.");
}

}  // namespace
