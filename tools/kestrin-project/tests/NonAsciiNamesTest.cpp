// Names beyond ASCII through both tools, in a working folder of a Cyrillic name: kestrin-project
// edits "Мой проект.xprj" named on its command line, kestrin-run runs and saves the project a
// Windows-1251 settings file names, and both tell the names in the terminal's UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ToolOutput.h"
#include "ToolProcess.h"
#include "kplatform/Text.h"

namespace {

namespace fs = std::filesystem;
using tools_testing::DemoFolder;
using tools_testing::ReadAll;
using tools_testing::RunTool;
using tools_testing::ToolResult;
using tools_testing::U8;
using tools_testing::WriteAll;

// The demo's settings file naming the project to load (Windows-1251, as the demo's own is).
std::string SettingsNaming(const std::string& cp1251Project) {
  return "[VERSION]\nNumber = 4.0\nMain = 4\nLow = 0\n\n[COMMON]\nCaption = \"Kestrin\"\n\n"
         "[PROJECT]\nLoadCurrent = \"on\"\nDefault = \"demo.xprj\"\nCurrent = \"" +
         cp1251Project + "\"\nDemo = \"demo.xprj\"\n";
}

class NonAsciiNames : public testing::Test {
 protected:
  NonAsciiNames() : folder_(U8(u8"kestrin-имена"), KESTRIN_DEMO_FOLDER) {
    fs::copy_file(folder_ / "demo.xprj", project_);
  }
  std::string File() const { return ReadAll(project_); }

  DemoFolder folder_;
  const fs::path project_ = folder_.path() / fs::path(u8"Мой проект.xprj");
  // As the tools name it: with its folder, in UTF-8.
  const std::string named_ = fs::canonical(folder_.path()).string() + U8(u8"/Мой проект.xprj");
};

TEST_F(NonAsciiNames, KestrinProjectEditsTheProjectItsCommandLineNames) {
  const std::string before = File();
  const ToolResult removed =
      RunTool(KESTRIN_PROJECT, {"--project", project_.string(), "remove", "--id", "DEMO-2"},
              folder_.path().parent_path());
  EXPECT_EQ(removed.exit, 0) << removed.err;
  EXPECT_NE(removed.err.find(U8(u8"удалён узел DEMO-2 \"Подача питания\"")), std::string::npos)
      << removed.err;
  EXPECT_EQ(File().find("GUID=\"DEMO-2\""), std::string::npos) << "not written";
  EXPECT_NE(File(), before);
  // Its lock beside it, under the name the system spells.
  EXPECT_TRUE(fs::exists(folder_ / U8(u8"Мой проект.xprj.lock")));
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    std::string held;
    std::size_t bad = 0;
    EXPECT_TRUE(platform::StrictUtf8ToCp1251(entry.path().filename().string(), &held, &bad))
        << "a name the system does not spell: " << entry.path();
  }

  // Named in a refusal as the terminal shows it; a missing one too.
  const ToolResult none =
      RunTool(KESTRIN_PROJECT, {"--project", project_.string(), "remove", "--id", "NO-NODE"},
              folder_.path());
  EXPECT_EQ(none.exit, 2);
  EXPECT_NE(none.err.find(U8(u8"в дереве проекта ") + named_ + U8(u8" нет узла NO-NODE")),
            std::string::npos)
      << none.err;
  const ToolResult missing =
      RunTool(KESTRIN_PROJECT, {"--project", U8(u8"Нет такого.xprj"), "list"}, folder_.path());
  EXPECT_EQ(missing.exit, 2);
  EXPECT_NE(missing.err.find(U8(u8"Файл проекта: ") + fs::canonical(folder_.path()).string() +
                             U8(u8"/Нет такого.xprj")),
            std::string::npos)
      << missing.err;
}

// The settings file is Windows-1251, as the demo's own: the project it names is found by both
// tools, and kestrin-run writes its verdicts into it.
TEST_F(NonAsciiNames, BothToolsTakeTheProjectAWindows1251SettingsFileNames) {
  WriteAll(folder_ / "vodarozuvu.ini", SettingsNaming("Мой проект.xprj"));
  const std::string folder = folder_.path().string();
  const ToolResult list =
      RunTool(KESTRIN_PROJECT, {"--folder", folder, "list"}, folder_.path().parent_path());
  EXPECT_EQ(list.exit, 0) << list.err;
  EXPECT_NE(list.out.find(U8(u8"DEMO\tДемонстрация\t-")), std::string::npos) << list.out;

  // Its answers file named on its command line too (the test asks nothing: none is left over).
  const fs::path answers = folder_ / U8(u8"Ответы.txt");
  WriteAll(answers, "");
  const ToolResult run =
      RunTool(KESTRIN_RUN,
              {"--folder", folder, "--node", "5.2.1.1.1", "--answers", answers.string(), "--save"},
              folder_.path().parent_path());
  EXPECT_EQ(run.exit, 0) << run.err;
  const ToolResult after = RunTool(KESTRIN_PROJECT, {"--folder", folder, "list"}, folder_.path());
  EXPECT_NE(after.out.find(U8(u8"5.2.1.1.1 Ответ на командные слова\tprotocol.diz\tA: Норма\tB: "
                              u8"Норма")),
            std::string::npos)
      << after.out;

  // The project named in a message as the terminal shows it.
  const ToolResult unknown = RunTool(KESTRIN_RUN, {"--node", "NO-SUCH-NODE"}, folder_.path());
  EXPECT_EQ(unknown.exit, 2);
  EXPECT_NE(unknown.err.find(U8(u8"Мой проект.xprj")), std::string::npos) << unknown.err;
  EXPECT_EQ(unknown.err.find(U8(u8"Рњ")), std::string::npos) << unknown.err;
}

}  // namespace
