// kestrin-project beside other writers of the project file: changes made at once are all kept
// (each waits for the project's lock), a file the program saved is edited without --rewrite,
// the groups' verdicts follow an edit, groups of one's own, and what a failed edit tells.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ToolOutput.h"
#include "ToolProcess.h"
#include "kengine/Project.h"
#include "kengine/ProjectFileLock.h"

namespace {

namespace fs = std::filesystem;
using tools_testing::DemoFolder;
using tools_testing::ReadAll;
using tools_testing::RunningTool;
using tools_testing::RunTool;
using tools_testing::ToolResult;
using tools_testing::U8;
using tools_testing::WriteAll;

// kestrin-project started in folder, running while the test goes on; tag names its output
// files, so that many run at once. outputLimit bounds the files it writes.
std::unique_ptr<RunningTool> Start(const std::vector<std::string>& args, const fs::path& folder,
                                   const std::string& tag,
                                   rlim_t outputLimit = tools_testing::kToolOutputLimit) {
  return std::make_unique<RunningTool>(KESTRIN_PROJECT, args, folder, tag,
                                       std::vector<std::pair<std::string, std::string>>{},
                                       outputLimit);
}

// What the started tool gave, once it ended within the bound of every tool run.
ToolResult Finish(RunningTool& tool) {
  EXPECT_TRUE(tool.Wait(static_cast<int>(tools_testing::kToolRunLimit.count())))
      << "still running after " << tools_testing::kToolRunLimit.count() << " s";
  return tool.Result();
}

std::vector<std::string> Add(const std::string& under, const std::string& id) {
  return {"add", "--under", under, "--file", "demo.diz", "--id", id, "--name", "n " + id};
}

class KestrinProjectWriters : public testing::Test {
 protected:
  KestrinProjectWriters() : folder_("kestrin-project-writers", KESTRIN_DEMO_FOLDER) {}

  ToolResult Project(const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return RunTool(KESTRIN_PROJECT, args, folder_.path(), env);
  }
  std::string File() const { return ReadAll(folder_ / "demo.xprj"); }
  std::string ProjectPath() const { return (folder_ / "demo.xprj").string(); }
  // The list line of the node, without its indent.
  std::string Listed(const std::string& id) {
    const ToolResult list = Project({"list"});
    std::istringstream in(list.out);
    for (std::string line; std::getline(in, line);) {
      const std::size_t start = line.find_first_not_of(' ');
      if (line.compare(start, id.size() + 1, id + "\t") == 0) return line.substr(start);
    }
    return "(not listed)";
  }
  // Saves the project as the window's Save does after the test id passed on both channels
  // (its groups recomputed, the test's initial state still "not run").
  void SaveAsTheWindowAfterARun(const std::string& id) {
    kengine::Project p;
    p.Load(ProjectPath());
    kengine::NodeTree* test = p.tree.FindById(id);
    ASSERT_NE(test, nullptr);
    for (const bool channel : {true, false}) {
      test->result.State(channel) = kengine::ResultState::Passed;
      test->result.Text(channel) = "Норма";
    }
    p.tree.RecomputeGroups();
    ASSERT_TRUE(p.Save(ProjectPath()));
  }

  DemoFolder folder_;
};

// Twenty adds at once: each reads the file as the one before left it, none is lost in silence.
TEST_F(KestrinProjectWriters, AddsMadeAtOnceAreAllKept) {
  std::vector<std::unique_ptr<RunningTool>> adds;
  for (int i = 0; i < 20; ++i) {
    const std::string id = "AT-ONCE-" + std::to_string(i);
    adds.push_back(Start(Add("DEMO", id), folder_.path(), id));
  }
  for (int i = 0; i < 20; ++i) {
    const ToolResult r = Finish(*adds[static_cast<std::size_t>(i)]);
    const std::string id = "AT-ONCE-" + std::to_string(i);
    EXPECT_EQ(r.exit, 0) << id << ": " << r.err;
    EXPECT_NE(Listed(id), "(not listed)") << id;
  }
}

// A change finds the lock held (another program writes the project): it waits, says so, and
// writes only after the holder lets go, reading the file as the holder left it.
TEST_F(KestrinProjectWriters, AChangeWaitsForTheLockAndReadsWhatTheHolderWrote) {
  auto holder = std::make_unique<kengine::ProjectFileLock>(ProjectPath());
  ASSERT_TRUE(holder->Held()) << holder->Problem();
  const std::unique_ptr<RunningTool> add =
      Start(Add("DEMO", "AFTER-LOCK"), folder_.path(), "after-lock");
  bool told = false;
  for (int i = 0; i < 1000 && !told; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    told = add->Err().find(U8(u8"ожидание файла блокировки ") + holder->LockFile()) !=
           std::string::npos;
  }
  EXPECT_TRUE(told) << add->Err();
  // The holder writes meanwhile, as kestrin-run --save does.
  SaveAsTheWindowAfterARun("DEMO-1");
  EXPECT_EQ(File().find("AFTER-LOCK"), std::string::npos) << "written under another's lock";
  holder.reset();
  const ToolResult r = Finish(*add);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(Listed("AFTER-LOCK"), "(not listed)");
  EXPECT_EQ(Listed("DEMO-1"), U8(u8"DEMO-1\tГотовность стенда\tdemo.diz\tA: Норма\tB: Норма"));
}

// A file the program saved after a run (the window, kestrin-run --save) is the program's: it is
// edited without --rewrite, and an edit keeps what the run wrote.
TEST_F(KestrinProjectWriters, AFileTheProgramSavedIsEditedWithoutRewrite) {
  SaveAsTheWindowAfterARun("5.2.1.1.1");
  for (const char* id : {"AFTER-SAVE", "AND-AGAIN"}) {
    const ToolResult r = Project(Add("DEMO", id));
    EXPECT_EQ(r.exit, 0) << r.err;
  }
  EXPECT_EQ(
      Listed("5.2.1.1.1"),
      U8(u8"5.2.1.1.1\t5.2.1.1.1 Ответ на командные слова\tprotocol.diz\tA: Норма\tB: Норма"));
  EXPECT_NE(Listed("AND-AGAIN"), "(not listed)");
}

// The same after kestrin-run --save, the runner writing its verdicts into the file.
TEST_F(KestrinProjectWriters, AFileKestrinRunSavedIsEditedWithoutRewrite) {
  const ToolResult run = RunTool(KESTRIN_RUN, {"--node", "5.2.1.1.1", "--save"}, folder_.path());
  ASSERT_EQ(run.exit, 0) << run.err;
  const ToolResult r = Project(Add("DEMO", "AFTER-RUN"));
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(
      Listed("5.2.1.1.1"),
      U8(u8"5.2.1.1.1\t5.2.1.1.1 Ответ на командные слова\tprotocol.diz\tA: Норма\tB: Норма"));
  EXPECT_NE(Listed("AFTER-RUN"), "(not listed)");
}

// The groups' verdicts follow the tests below them after an edit: removing the only judged
// test of a group leaves no verdict above it, in the file as in the list.
TEST_F(KestrinProjectWriters, RemovingTheOnlyJudgedTestClearsItsGroupsVerdicts) {
  ASSERT_EQ(Project({"add-group", "--under", "DEMO", "--id", "MINE", "--name", "Mine"}).exit, 0);
  ASSERT_EQ(Project(Add("MINE", "MINE-1")).exit, 0);
  SaveAsTheWindowAfterARun("MINE-1");
  EXPECT_EQ(Listed("MINE"), U8(u8"MINE\tMine\t-\tA: НОРМА\tB: НОРМА"));
  EXPECT_EQ(Listed("DEMO"), U8(u8"DEMO\tДемонстрация\t-\tA: НОРМА\tB: НОРМА"));
  // A test after it, not run, as a run would leave the group: still passed.
  ASSERT_EQ(Project(Add("MINE", "MINE-2")).exit, 0);
  EXPECT_EQ(Listed("MINE"), U8(u8"MINE\tMine\t-\tA: НОРМА\tB: НОРМА"));

  const ToolResult removed = Project({"remove", "--id", "MINE-1"});
  EXPECT_EQ(removed.exit, 0) << removed.err;
  for (const char* group : {"MINE", "DEMO"})
    EXPECT_NE(Listed(group).find("\tA: -\tB: -"), std::string::npos) << Listed(group);
  // The group emptied has no verdict either.
  SaveAsTheWindowAfterARun("MINE-2");
  ASSERT_EQ(Project({"remove", "--id", "MINE-2"}).exit, 0);
  EXPECT_EQ(Listed("MINE"), "MINE\tMine\t-\tA: -\tB: -");
  EXPECT_NE(Listed("DEMO").find("\tA: -\tB: -"), std::string::npos) << Listed("DEMO");
}

TEST_F(KestrinProjectWriters, AddGroupMakesAGroupOfTheKindAsked) {
  const ToolResult r = Project({"add-group", "--under", "DEMO", "--id", "NOISY", "--name",
                                U8(u8"Помехи"), "--kind", "NOISE"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(File().find("<NODE type=\"hierarchy\" GUID=\"NOISY\" name=\"Помехи\" filename=\"\" "
                        "type_of_test=\"NOISE\" type_of_tm=\"RT\" execution=\"yes\">"),
            std::string::npos);
  // Without --kind, the kind of the group it stands in.
  EXPECT_EQ(Project({"add-group", "--under", "5.2", "--id", "INNER", "--name", "In"}).exit, 0);
  EXPECT_NE(File().find("GUID=\"INNER\" name=\"In\" filename=\"\" type_of_test=\"PROTOCOL\""),
            std::string::npos);
  // The same under a group of every other kind: a group of that kind made with --kind, and
  // one made in it without.
  for (const char* kind : {"ELECTRIC", "NOISE", "TOTAL", "EXCLUDE"}) {
    SCOPED_TRACE(kind);
    const std::string outer = std::string("OF-") + kind;
    const std::string inner = "IN-" + outer;
    ASSERT_EQ(
        Project({"add-group", "--under", "DEMO", "--id", outer, "--name", "o", "--kind", kind})
            .exit,
        0);
    const ToolResult added = Project({"add-group", "--under", outer, "--id", inner, "--name", "i"});
    EXPECT_EQ(added.exit, 0) << added.err;
    EXPECT_NE(File().find("GUID=\"" + inner + "\" name=\"i\" filename=\"\" type_of_test=\"" + kind +
                          "\" type_of_tm=\"RT\""),
              std::string::npos);
    EXPECT_NE(added.err.find("(" + std::string(kind) + ")"), std::string::npos) << added.err;
  }
  // A test goes under the new group, of its kind.
  EXPECT_EQ(Project(Add("NOISY", "NOISY-1")).exit, 0);
  EXPECT_NE(File().find("GUID=\"NOISY-1\" name=\"n NOISY-1\" filename=\"demo.diz\" "
                        "type_of_test=\"NOISE\""),
            std::string::npos);

  struct Case {
    std::vector<std::string> args;
    std::string told;
  };
  const Case refused[] = {
      {{"add-group", "--under", "DEMO", "--id", "G", "--name", "g", "--kind", "LOUD"},
       U8(u8"--kind \"LOUD\": допустимы ELECTRIC, PROTOCOL, NOISE, TOTAL и EXCLUDE")},
      {{"add-group", "--under", "DEMO", "--id", "NOISY", "--name", "g"},
       U8(u8"в дереве уже есть узел NOISY")},
      {{"add-group", "--under", "NOISY-1", "--id", "G", "--name", "g"},
       U8(u8"- тест, а не группа: группа добавляется только в группу")},
      {{"add-group", "--under", "NONE", "--id", "G", "--name", "g"}, U8(u8"нет группы NONE")},
      {{"add", "--under", "DEMO", "--file", "demo.diz", "--id", "G", "--name", "g", "--kind",
        "NOISE"},
       U8(u8"--kind принимает только команда add-group")},
  };
  const std::string before = File();
  for (const Case& c : refused) {
    const ToolResult no = Project(c.args);
    EXPECT_EQ(no.exit, 2) << c.told;
    EXPECT_NE(no.err.find(c.told), std::string::npos) << no.err;
  }
  EXPECT_TRUE(File() == before) << "a refused change was written";
}

// What keeps an edit or a test from being made is told by its cause, and the tool leaves no
// file of its own behind.
TEST_F(KestrinProjectWriters, FailuresAreToldByTheirCause) {
  // A test file nested too deep: the loader's reader says so, not "no test".
  std::string deep = "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<TESTPLAN>\n";
  for (int i = 0; i < 1100; ++i) deep += "<TESTGROUP>";
  WriteAll(folder_ / "TOTAL/TESTPLANS/deep.diz", deep);
  const ToolResult deepAdd =
      Project({"add", "--under", "DEMO", "--file", "deep.diz", "--id", "D", "--name", "d"});
  EXPECT_EQ(deepAdd.exit, 0) << deepAdd.err;
  EXPECT_NE(deepAdd.err.find(U8(u8"не разобран: элементы вложены глубже 1000 уровней")),
            std::string::npos)
      << deepAdd.err;

  // A file size limit: the write fails, naming the project; the file stays as it was.
  const std::string before = File();
  const ToolResult big = Finish(*Start(Add("DEMO", "BIG"), folder_.path(), "limited", 4096));
  EXPECT_EQ(big.signal, 0);
  EXPECT_EQ(big.exit, 2);
  const std::string folder = fs::canonical(folder_.path()).string();
  EXPECT_NE(
      big.err.find(U8(u8"файл ") + folder + U8(u8"/demo.xprj не записан: файл слишком велик")),
      std::string::npos)
      << big.err;
  EXPECT_TRUE(File() == before);

  // No scratch file anywhere: the temporary folder the tool would use stays empty.
  const fs::path scratch = folder_.path().parent_path() / "kestrin-project-writers-tmp";
  fs::create_directories(scratch);
  EXPECT_EQ(Project(Add("DEMO", "SCRATCH"), {{"TMPDIR", scratch.string()}}).exit, 0);
  EXPECT_TRUE(fs::is_empty(scratch));
  fs::remove_all(scratch);
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".demo.xprj"), std::string::npos)
        << entry.path();

  // A dangling link to the project names where it leads.
  fs::create_symlink("gone.xprj", folder_ / "link.xprj");
  const ToolResult dangling = Project({"--project", "link.xprj", "list"});
  EXPECT_EQ(dangling.exit, 2);
  EXPECT_NE(dangling.err.find(U8(u8"ссылка ") + folder + U8(u8"/link.xprj ведёт на gone.xprj")),
            std::string::npos)
      << dangling.err;

  // The settings file's path as the system writes paths.
  fs::create_directories(folder_ / "empty");
  const ToolResult unset = Project({"--folder", "empty", "list"});
  EXPECT_EQ(unset.exit, 2);
  EXPECT_NE(unset.err.find((fs::canonical(folder_.path()) / "empty/vodarozuvu.ini").string()),
            std::string::npos)
      << unset.err;

  // A name refused is echoed as given.
  const ToolResult name = Project(
      {"add", "--under", "DEMO", "--file", "demo.diz", "--id", "N", "--name", U8(u8"Тест \u2603")});
  EXPECT_EQ(name.exit, 2);
  EXPECT_NE(name.err.find(U8(u8"--name \"Тест \u2603\": в кодировке Windows-1251 нет")),
            std::string::npos)
      << name.err;
}

}  // namespace
