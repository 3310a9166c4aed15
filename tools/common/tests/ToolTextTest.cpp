// What the tools share: the trimmed state text, entering the working folder, and the settings
// file's failure in the program's and in the system's spelling of its path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kplatform/Path.h"
#include "ktools/ToolSettings.h"
#include "ktools/ToolText.h"

namespace {

namespace fs = std::filesystem;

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
