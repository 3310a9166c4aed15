// kestrin-project as the engineer runs it, on copies of the demo working folder: the tree
// listed, nodes added and removed with nothing else in the file changed, refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ToolOutput.h"
#include "ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using tools_testing::DemoFolder;
using tools_testing::Lines;
using tools_testing::ReadAll;
using tools_testing::RunTool;
using tools_testing::ToolResult;
using tools_testing::U8;
using tools_testing::WriteAll;

// The text with the first "from" after the marker replaced by "to".
std::string ReplacedAfter(std::string text, const std::string& marker, const std::string& from,
                          const std::string& to) {
  const std::size_t at = text.find(from, text.find(marker));
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class KestrinProject : public testing::Test {
 protected:
  KestrinProject() : folder_("kestrin-project-test", KESTRIN_DEMO_FOLDER) {
    fs::copy_file(fs::path(KESTRIN_RUN_DATA) / "answers.diz",
                  folder_ / "TOTAL/TESTPLANS/answers.diz");
    original_ = ReadAll(folder_ / "demo.xprj");
  }

  ToolResult Project(const std::vector<std::string>& args) {
    return RunTool(KESTRIN_PROJECT, args, folder_.path());
  }
  std::string File() const { return ReadAll(folder_ / "demo.xprj"); }

  DemoFolder folder_;
  std::string original_;
};

TEST_F(KestrinProject, ListsTheTreeWithFilesAndVerdicts) {
  // Verdicts and a node not to run, as a saved project holds them.
  std::string project = ReplacedAfter(original_, "GUID=\"5.2.1.2\"", "chA=\"?\" chB=\"?\"",
                                      "chA=\"ERROR\" chB=\"OK\"");
  project = ReplacedAfter(project, "GUID=\"DEMO-2\"", "execution=\"yes\"", "execution=\"no\"");
  WriteAll(folder_ / "demo.xprj", project);

  const ToolResult r = Project({"list"});
  EXPECT_EQ(r.exit, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 31u) << r.out;
  EXPECT_EQ(lines[0], U8(u8"DEMO\tДемонстрация\t-\tA: -\tB: -"));
  EXPECT_EQ(lines[5], U8(u8"      5.2.1.2\t5.2.1.2 Интервал между сообщениями\tprotocol.diz\tA: "
                         u8"Сбой\tB: Норма"));
  EXPECT_EQ(lines[29], U8(u8"    DEMO-2\tПодача питания\tdemo.diz\tA: -\tB: -\tне исполняется"));

  // The project named by its file, from another folder: the same tree.
  const ToolResult named =
      RunTool(KESTRIN_PROJECT, {"--project", (folder_ / "demo.xprj").string(), "list"},
              folder_.path().parent_path());
  EXPECT_EQ(named.exit, 0) << named.err;
  EXPECT_EQ(named.out, r.out);
}

TEST_F(KestrinProject, AddedAndRemovedNodesChangeTheFileInTheirLinesAlone) {
  const ToolResult added = Project({"add", "--under", "DEMO-OPERATOR", "--file", "answers.diz",
                                    "--id", "ASK-NO", "--name", U8(u8"Скажи «нет»")});
  EXPECT_EQ(added.exit, 0) << added.err;
  EXPECT_NE(added.err.find(U8(u8"добавлен тест ASK-NO")), std::string::npos) << added.err;
  EXPECT_EQ(added.err.find(U8(u8"предупреждение")), std::string::npos) << added.err;
  // The node's lines, as the program writes a new test node, as the group's last child.
  const std::string node =
      "                <NODE type=\"undertest\" GUID=\"ASK-NO\" name=\"Скажи «нет»\" "
      "filename=\"answers.diz\" type_of_test=\"PROTOCOL\" type_of_tm=\"RT\" execution=\"yes\">\n"
      "                    <RESULT chA=\"?\" chB=\"?\" str_A=\"\" str_B=\"\" begin_chA=\"?\" "
      "begin_chB=\"?\" begin_str_A=\"\" begin_str_B=\"\" />\n"
      "                </NODE>\n";
  const std::size_t last = original_.find("GUID=\"DEMO-3\"");
  const std::size_t at = original_.find("\n            </NODE>", last);
  ASSERT_NE(at, std::string::npos);
  std::string expected = original_;
  expected.insert(at + 1, node);
  EXPECT_TRUE(File() == expected) << "the file:\n" << File();

  // The program's engine loads it and runs the new test.
  WriteAll(folder_ / "answers.txt", "box NO\n");
  const ToolResult run =
      RunTool(KESTRIN_RUN, {"--node", "ASK-NO", "--channels", "A", "--answers", "answers.txt"},
              folder_.path());
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_NE(run.out.find(U8(u8"ASK-NO\tСкажи «нет»\tA: Норма")), std::string::npos) << run.out;

  const ToolResult removed = Project({"remove", "--id", "ASK-NO"});
  EXPECT_EQ(removed.exit, 0) << removed.err;
  EXPECT_TRUE(File() == original_) << "the file:\n" << File();
}

TEST_F(KestrinProject, RemovingAGroupRemovesItsSubtree) {
  const ToolResult r = Project({"remove", "--id", "5.2.1"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find(U8(u8"тестов в нём: 7")), std::string::npos) << r.err;
  // The group's lines, from its start tag to the line before its next sibling's.
  const std::size_t from = original_.rfind('\n', original_.find("GUID=\"5.2.1\"")) + 1;
  const std::size_t to = original_.rfind('\n', original_.find("GUID=\"5.2.2\"")) + 1;
  EXPECT_TRUE(File() == original_.substr(0, from) + original_.substr(to)) << "the file:\n"
                                                                          << File();
  const ToolResult list = Project({"list"});
  EXPECT_EQ(list.exit, 0) << list.err;
  EXPECT_EQ(Lines(list.out).size(), 31u - 8u) << list.out;
}

TEST_F(KestrinProject, ATestNotYetInItsFileIsAddedWithAWarning) {
  const ToolResult r = Project(
      {"add", "--under", "5.2.2", "--file", "answers.diz", "--id", "NOT-YET", "--name", "Later"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(
      r.err.find(U8(u8"предупреждение: загрузчик не находит тест NOT-YET в файле answers.diz")),
      std::string::npos)
      << r.err;
  EXPECT_NE(File().find("GUID=\"NOT-YET\" name=\"Later\" filename=\"answers.diz\""),
            std::string::npos);
}

// The loader is looked for where the engine binds it; one that is not there, or is no loader,
// is named by that path in the warning, and the node is added all the same.
TEST_F(KestrinProject, ALoaderThatCannotLookIsNamedByItsPath) {
  const std::string library =
      fs::canonical(folder_.path()).string() + "\\TOTAL\\LOADER\\Quillor.dll";
  const fs::path loader = folder_ / "TOTAL/LOADER/Quillor.so";
  const struct {
    const char* id;
    std::function<void()> spoil;
    std::string told;
  } cases[] = {
      {"NO-LOADER", [&] { fs::remove(loader); },
       U8(u8"библиотека загрузчика ") + library + U8(u8" не загружается")},
      {"NOT-A-LOADER",
       [&] {
         fs::copy_file(folder_ / "TOTAL/DEVLIB/veskdevices.so", loader,
                       fs::copy_options::overwrite_existing);
       },
       library + U8(u8" - не библиотека загрузчика")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    c.spoil();
    const ToolResult r =
        Project({"add", "--under", "5.2.2", "--file", "answers.diz", "--id", c.id, "--name", "n"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find(U8(u8"предупреждение: загрузчик не находит тест ") + c.id + ": " + c.told +
                         U8(u8"; узел всё равно добавлен")),
              std::string::npos)
        << r.err;
    EXPECT_NE(File().find("GUID=\"" + std::string(c.id) + "\""), std::string::npos);
  }
}

// What cannot go into the tree is refused in words, and the file is left as it was.
TEST_F(KestrinProject, RefusesWhatWouldSpoilTheTree) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string told;
  };
  const auto add = [](const std::string& under, const std::string& file, const std::string& id,
                      const std::string& name) {
    return std::vector<std::string>{"add",  "--under", under,    "--file", file,
                                    "--id", id,        "--name", name};
  };
  const Case cases[] = {
      {"unknown group", add("NO-GROUP", "answers.diz", "ASK-NO", "n"), U8(u8"нет группы NO-GROUP")},
      {"a test as group", add("5.2.1.2", "answers.diz", "ASK-NO", "n"),
       U8(u8"- тест, а не группа: тест добавляется только в группу")},
      {"GUID in the tree", add("5.2.1", "protocol.diz", "5.2.2.5", "n"),
       U8(u8"в дереве уже есть узел 5.2.2.5")},
      {"missing file", add("5.2.1", "nothing.diz", "ASK-NO", "n"),
       U8(u8"файла nothing.diz нет в папке ")},
      {"file outside the plans", add("5.2.1", "../../demo.xprj", "ASK-NO", "n"),
       U8(u8"--file ../../demo.xprj: файл теста должен лежать в папке ")},
      {"name Windows-1251 lacks", add("5.2.1", "answers.diz", "ASK-NO", U8(u8"日本")),
       U8(u8"в кодировке Windows-1251 нет некоторых его знаков")},
      {"name with a line break", add("5.2.1", "answers.diz", "ASK-NO", "two\nlines"),
       U8(u8"перевод строки")},
      {"name not UTF-8", add("5.2.1", "answers.diz", "ASK-NO", "\xff"),
       U8(u8"текст не в кодировке UTF-8")},
      {"remove unknown", {"remove", "--id", "NO-NODE"}, U8(u8"нет узла NO-NODE")},
      {"remove the root", {"remove", "--id", "DEMO"}, U8(u8"- корень дерева")},
      {"add without a name",
       {"add", "--under", "5.2.1", "--file", "answers.diz", "--id", "X"},
       U8(u8"команде add нужны --under, --file, --id и --name")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolResult r = Project(c.args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    EXPECT_TRUE(File() == original_) << "the file was written";
  }
}

TEST_F(KestrinProject, AFileWhoseTreeTheProgramDidNotWriteIsRewrittenOnlyWhenAsked) {
  // A node indented by hand.
  std::string project = original_;
  const std::string from = "            <NODE type=\"hierarchy\" GUID=\"DEMO-OPERATOR\"";
  project.replace(project.find(from), from.size(),
                  "\t<NODE type=\"hierarchy\" GUID=\"DEMO-OPERATOR\"");
  WriteAll(folder_ / "demo.xprj", project);
  const std::vector<std::string> args = {"remove", "--id", "DEMO-1"};

  const ToolResult refused = Project(args);
  EXPECT_EQ(refused.exit, 2) << refused.err;
  const int line =
      1 + static_cast<int>(std::count(
              project.begin(),
              project.begin() + static_cast<std::ptrdiff_t>(project.find("\t<NODE")), '\n'));
  EXPECT_NE(refused.err.find(U8(u8"записано не так, как его записывает программа (строка ") +
                             std::to_string(line) + ")"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("--rewrite"), std::string::npos) << refused.err;
  EXPECT_TRUE(File() == project) << "the file was written";

  std::vector<std::string> rewrite = args;
  rewrite.emplace_back("--rewrite");
  const ToolResult rewritten = Project(rewrite);
  EXPECT_EQ(rewritten.exit, 0) << rewritten.err;
  const std::string file = File();
  EXPECT_EQ(file.find("GUID=\"DEMO-1\""), std::string::npos);
  EXPECT_NE(file.find("            <NODE type=\"hierarchy\" GUID=\"DEMO-OPERATOR\""),
            std::string::npos);
  // Now in the program's form: a later edit keeps the rest of it.
  const ToolResult again = Project({"remove", "--id", "DEMO-2"});
  EXPECT_EQ(again.exit, 0) << again.err;
}

TEST_F(KestrinProject, AProjectThatDoesNotLoadIsToldAsTheProgramTellsIt) {
  fs::remove(folder_ / "demo.xprj");
  const ToolResult r = Project({"list"});
  EXPECT_EQ(r.exit, 2);
  EXPECT_NE(r.err.find(U8(u8"Файл отсутствует, поврежден")), std::string::npos) << r.err;
  // Named with its folder.
  EXPECT_NE(
      r.err.find(U8(u8"Файл проекта: ") + (fs::canonical(folder_.path()) / "demo.xprj").string()),
      std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
}

// What is no project file is refused before anything is made beside it: no lock file by a
// device, a pipe, a folder or a file that is not there; a file TinyXML would misread is
// refused by what it is (a regular file: its lock file stays, as every lock file does). The
// message names the file with its folder.
TEST_F(KestrinProject, WhatIsNoProjectFileIsRefusedAndLeavesNothing) {
  const std::string folder = fs::canonical(folder_.path()).string();
  ASSERT_EQ(::mkfifo((folder_ / "fifo.xprj").c_str(), 0600), 0);
  fs::create_directories(folder_ / "folder.xprj");
  WriteAll(folder_ / "doctype.xprj",
           "<?xml version=\"1.0\"?>\n<!DOCTYPE FILE_PROJECT [<!ENTITY a \"b\">]>\n" +
               original_.substr(original_.find("<FILE_PROJECT")));
  // The head of a program file: bytes, not text.
  const char binary[] = {'\x7F', 'E', 'L', 'F', '\x02', '\x01', '\x01', '\0', '\0', '\0'};
  WriteAll(folder_ / "binary.xprj", std::string(binary, sizeof binary));
  const std::string special = U8(u8"это не обычный файл (устройство, канал или сокет)");
  const struct {
    std::string project;  // as given
    std::string named;    // as the message names it
    std::string why;
    bool regular;
  } cases[] = {
      {"/dev/zero", "/dev/zero", special, false},
      {"fifo.xprj", folder + "/fifo.xprj", special, false},
      {(folder_ / "folder.xprj").string(), folder + "/folder.xprj",
       U8(u8"указана папка, а не файл"), false},
      {"absent.xprj", folder + "/absent.xprj", U8(u8"нет такого файла или папки"), false},
      {"doctype.xprj", folder + "/doctype.xprj",
       U8(u8"определение типа документа (DOCTYPE) с внутренними объявлениями не поддерживается"),
       true},
      {"binary.xprj", folder + "/binary.xprj",
       U8(u8"файл не является текстом XML (текст XML начинается со знака \"<\")"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project);
    const ToolResult r = Project({"--project", c.project, "remove", "--id", "DEMO-2"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find(U8(u8"Файл проекта: ") + c.named + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(c.named + ".lock"), c.regular);
  }
  EXPECT_TRUE(fs::is_fifo(folder_ / "fifo.xprj")) << "nothing lost";
}

// A project whose name fills the system's limit of 255 bytes is edited like any other: its lock
// and the temporary file of its save have names within the limit beside it.
TEST_F(KestrinProject, AProjectOfTheLongestNameIsEdited) {
  for (const std::size_t length : {250, 255}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 5, 'p') + ".xprj";
    WriteAll(folder_ / name, original_);
    const ToolResult r = Project({"--project", name, "remove", "--id", "DEMO-2"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(ReadAll(folder_ / name).find("GUID=\"DEMO-2\""), std::string::npos) << "not written";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
      if (entry.path().filename().string().find(".tmp~") != std::string::npos)
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

// A name with any control character is refused, a tab or an escape as much as a line break.
TEST_F(KestrinProject, RefusesEveryControlCharacterInAName) {
  for (const char* name : {"a\tb", "a\rb", "a\x1b"}) {
    SCOPED_TRACE(name);
    const ToolResult r = Project(
        {"add", "--under", "5.2.1", "--file", "answers.diz", "--id", "ASK-NO", "--name", name});
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find(U8(u8"другой управляющий знак")), std::string::npos) << r.err;
    EXPECT_TRUE(File() == original_) << "the file was written";
  }
}

// A test added under a group of all kinds (the root's TOTAL) is a protocol test, as one
// added under a group of no kind; under a group of a kind it takes the group's.
TEST_F(KestrinProject, AnAddedTestTakesItsGroupsKindOfTestOrProtocol) {
  const struct {
    const char* under;
    const char* kind;
  } cases[] = {{"DEMO", "PROTOCOL"}, {"5.2.1", "PROTOCOL"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.under);
    WriteAll(folder_ / "demo.xprj", original_);
    const ToolResult r = Project(
        {"add", "--under", c.under, "--file", "answers.diz", "--id", "ASK-NO", "--name", "n"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(File().find("GUID=\"ASK-NO\" name=\"n\" filename=\"answers.diz\" type_of_test=\"" +
                          std::string(c.kind) + "\""),
              std::string::npos)
        << File();
  }
}

}  // namespace
