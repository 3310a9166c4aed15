// A new project's defaults and the exception value it throws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kengine/ExC.h"
#include "kengine/Project.h"
#include "kplatform/Path.h"

namespace kengine {

namespace {

TEST(Project, NewProjectIsEmpty) {
  const Project p;
  EXPECT_EQ(p.filePath, "-");
  EXPECT_TRUE(p.tree.children.empty());
  EXPECT_TRUE(p.libraryMap.Empty());
  EXPECT_TRUE(p.obligatoryDevices.empty());
  EXPECT_TRUE(p.optionalDevices.empty());
  EXPECT_TRUE(p.persons.empty());
  EXPECT_EQ(p.error.Origin(), "Проект (Project)");
  EXPECT_EQ(p.error.Message(), "");
  EXPECT_TRUE(p.configuration == Configuration());
}

// Each number of the terminal's configuration is saved under its own name: with every one
// different, a number written under another's name reads back wrong.
TEST(Project, ConfigurationNumbersSurviveSaveAndReloadEachUnderItsName) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("kengine_numbers_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Project p;
  p.Load(std::string(KENGINE_TEST_DATA) + "/project_full.xprj");
  p.configuration.address = 7;
  p.configuration.wrapReceiveSubaddress = 12;
  p.configuration.wrapTransmitSubaddress = 21;
  const std::string path = (dir / "numbers.xprj").string();
  ASSERT_TRUE(p.Save(path));
  Project reloaded;
  reloaded.Load(path);
  fs::remove_all(dir);
  EXPECT_EQ(reloaded.configuration.address, 7);
  EXPECT_EQ(reloaded.configuration.wrapReceiveSubaddress, 12);
  EXPECT_EQ(reloaded.configuration.wrapTransmitSubaddress, 21);
  EXPECT_TRUE(reloaded.configuration == p.configuration);
}

// A project tells, at its save, whether another program wrote its file since it read or last
// wrote it; what it writes is the text it makes in memory, which reads back as the same project.
TEST(Project, TellsAFileWrittenBehindItsBack) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kengine_stamp_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "p.xprj").string();
  fs::copy_file(std::string(KENGINE_TEST_DATA) + "/project_full.xprj", path);
  Project p;
  p.Load(path);
  EXPECT_FALSE(p.FileChangedSince(path));
  EXPECT_FALSE(p.FileChangedSince((dir / "other.xprj").string())) << "not its file";

  Project other;
  other.Load(path);
  other.name = "other";
  ASSERT_TRUE(other.Save(path));
  EXPECT_TRUE(p.FileChangedSince(path));
  // The same file by another name (a link to it) is the same file.
  fs::create_symlink(path, dir / "link.xprj");
  EXPECT_TRUE(p.FileChangedSince((dir / "link.xprj").string()));

  ASSERT_TRUE(p.Save(path));
  EXPECT_FALSE(p.FileChangedSince(path)) << "its own write";
  std::string written;
  ASSERT_TRUE(platform::ReadFile(path, &written));
  EXPECT_EQ(p.SavedText(path), written);
  Project fromText;
  fromText.LoadText(written, path);
  EXPECT_EQ(fromText.SavedText(path), written);
  fs::remove(path);
  EXPECT_FALSE(p.FileChangedSince(path)) << "a file removed since holds nothing to lose";
  fs::remove_all(dir);
}

// The project's text made in memory is the file the save writes, byte for byte: for a project
// read from its file and changed since, one read from a text with a comment of its own, and one
// made from nothing (the skeleton's text).
TEST(Project, SavedTextIsWhatTheSaveWritesByteForByte) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("kengine_saved_text_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "p.xprj").string();
  const std::string fixture = std::string(KENGINE_TEST_DATA) + "/project_full.xprj";

  Project changed;
  changed.Load(fixture);
  changed.name = "Изменён";
  ASSERT_FALSE(changed.tree.children.empty());
  changed.tree.children.pop_back();
  std::string text;
  ASSERT_TRUE(platform::ReadFile(fixture, &text));
  const std::size_t root = text.find("<FILE_PROJECT");
  ASSERT_NE(root, std::string::npos);
  text.insert(root, "<!-- из текста -->\n");
  Project fromText;
  fromText.LoadText(text, path);
  Project fresh;
  fresh.name = "Новый";

  for (Project* p : {&changed, &fromText, &fresh}) {
    SCOPED_TRACE(p->name);
    const std::string saved = p->SavedText(path);
    ASSERT_TRUE(p->Save(path));
    std::string written;
    ASSERT_TRUE(platform::ReadFile(path, &written));
    EXPECT_EQ(saved.size(), written.size());
    EXPECT_TRUE(saved == written) << "the text differs from the file written";
  }
  EXPECT_NE(fromText.SavedText(path).find("<!-- из текста -->"), std::string::npos);
  fs::remove_all(dir);
}

TEST(ExC, ThrowAppendsTheDetailAndKeepsIt) {
  ExC e("Проект (Project)");
  e.SetMessage("Ошибка - ");
  try {
    e.Throw("FOLDERS", 3);
  } catch (const ExC& thrown) {
    EXPECT_EQ(thrown.Origin(), "Проект (Project)");
    EXPECT_EQ(thrown.Message(), "Ошибка - FOLDERS");
    EXPECT_EQ(thrown.Code(), 3);
    EXPECT_STREQ(thrown.what(), "Ошибка - FOLDERS");
  }
  // Without a new prefix a second throw appends again.
  EXPECT_THROW(e.Throw("TOTAL", 0), ExC);
  EXPECT_EQ(e.Message(), "Ошибка - FOLDERSTOTAL");
  EXPECT_EQ(e.Code(), 0);
  e.SetMessage("x");
  EXPECT_EQ(e.Message(), "x");
}

}  // namespace

}  // namespace kengine
