// kestrin-run as it ends a run from outside (signals, the time limit), what a run with nothing
// to run and a run with excluded tests exit with, and --save beside other writers of the
// project file: real processes in fresh copies of the demo working folder.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ToolOutput.h"
#include "ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using tools_testing::DemoFolder;
using tools_testing::LinesStarting;
using tools_testing::ReadAll;
using tools_testing::RunningTool;
using tools_testing::RunTool;
using tools_testing::ToolResult;
using tools_testing::U8;
using tools_testing::WriteAll;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The channel states of the node's RESULT in a project file's text.
std::string ResultOf(const std::string& project, const std::string& guid) {
  const std::size_t node = project.find("GUID=\"" + guid + "\"");
  if (node == std::string::npos) return "no node " + guid;
  const std::size_t result = project.find("<RESULT ", node);
  return project.substr(result, project.find(" str_A", result) - result);
}

// An exclusive hold of the project file's lock, as another writer of the file holds it.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& lockFile)
      : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {}
  ~HeldLock() { Release(); }
  bool Take() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A copy of the demo folder with the test file stops.diz in its test plans.
class StopsFolder : public DemoFolder {
 public:
  explicit StopsFolder(const std::string& name = "kestrin-run-stops")
      : DemoFolder(name, KESTRIN_DEMO_FOLDER) {
    fs::copy_file(fs::path(KESTRIN_RUN_DATA) / "stops.diz", *this / "TOTAL/TESTPLANS/stops.diz");
  }
};

class KestrinRunStops : public testing::Test {
 protected:
  // The test id of stops.diz, as the last child of group.
  static void Add(const DemoFolder& folder, const std::string& group, const std::string& id) {
    const ToolResult r = RunTool(
        KESTRIN_PROJECT, {"add", "--under", group, "--file", "stops.diz", "--id", id, "--name", id},
        folder.path());
    ASSERT_EQ(r.exit, 0) << r.err;
  }
  void Add(const std::string& group, const std::string& id) { Add(folder_, group, id); }
  static std::unique_ptr<RunningTool> Start(
      const DemoFolder& folder, const std::vector<std::string>& args, const std::string& tag,
      const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return std::make_unique<RunningTool>(KESTRIN_RUN, args, folder.path(), tag, env);
  }
  std::unique_ptr<RunningTool> Start(
      const std::vector<std::string>& args, const std::string& tag,
      const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return Start(folder_, args, tag, env);
  }
  // Whether the run told the end of the test on a channel (its first: channel A).
  static bool Ended(const RunningTool& run, const std::string& guid) {
    return Has(run.Err(), "kestrin-run: " + guid + " \"");
  }

  StopsFolder folder_;
};

// The endless test runs after the group's seven on channel A. A signal ends the run within a
// bound, with what ran printed, journaled and saved, and the runner ends by that signal; a
// node another program added to the file meanwhile stays. On one channel each test's line is
// out as soon as the test has ended, before the signal.
TEST_F(KestrinRunStops, ASignalStopsTheRunAndKeepsWhatRan) {
  struct Case {
    int signal;
    const char* channels;
    const char8_t* lines;  // how each test of the group ends its line
    const char* endless;
    const char8_t* counts;
  };
  const Case cases[] = {
      {SIGTERM, "AB", u8"\tA: Норма\tB: -", "ENDLESS\tENDLESS\tA: -\tB: -",
       u8"норма 7, исключено 0, сбой 0, без оценки 0, не выполнено 9,"},
      {SIGINT, "A", u8"\tA: Норма", "ENDLESS\tENDLESS\tA: -",
       u8"норма 7, исключено 0, сбой 0, без оценки 0, не выполнено 1,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal == SIGTERM ? "SIGTERM" : "SIGINT");
    StopsFolder folder("kestrin-run-signal");
    ASSERT_NO_FATAL_FAILURE(Add(folder, "5.2.1", "ENDLESS"));
    // A verdict of an earlier run, which a run that does not finish the test leaves alone.
    const std::string unjudged =
        "<RESULT chA=\"?\" chB=\"?\" str_A=\"\" str_B=\"\" begin_chA=\"?\" begin_chB=\"?\"";
    std::string file = ReadAll(folder / "demo.xprj");
    const std::size_t endless = file.find(unjudged, file.find("GUID=\"ENDLESS\""));
    ASSERT_NE(endless, std::string::npos);
    WriteAll(folder / "demo.xprj",
             file.replace(endless, unjudged.size(),
                          "<RESULT chA=\"OK\" chB=\"?\" str_A=\"\" str_B=\"\" begin_chA=\"OK\" "
                          "begin_chB=\"?\""));
    const std::unique_ptr<RunningTool> run =
        Start(folder, {"--node", "5.2.1", "--channels", c.channels, "--save"}, "run");
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(tools_testing::WaitUntil([&] { return Ended(*run, "5.2.1.4"); }, 20))
        << "the run did not reach the endless test:\n"
        << run->Err();
    const std::size_t linesBefore = LinesStarting(run->Out(), "5.2.1.").size();
    EXPECT_EQ(linesBefore, std::string(c.channels) == "A" ? 7u : 0u);
    ASSERT_NO_FATAL_FAILURE(Add(folder, "DEMO", "EXCL-EMPTY"));
    ASSERT_TRUE(run->Send(c.signal));
    ASSERT_TRUE(run->Wait(20)) << "the runner did not end after the signal:\n" << run->Err();
    const ToolResult& r = run->Result();
    EXPECT_EQ(r.signal, c.signal) << "exit " << r.exit << "\n" << r.err;

    // Every test reached, each once, with what it gave; a channel not reached shows "-".
    const std::vector<std::string> lines = LinesStarting(r.out, "5.2.1.");
    ASSERT_EQ(lines.size(), 7u) << r.out;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.substr(line.find("\tA: ")), U8(c.lines)) << line;
    }
    EXPECT_EQ(LinesStarting(r.out, "ENDLESS\t"), std::vector<std::string>{c.endless});
    ASSERT_EQ(LinesStarting(r.out, U8(u8"Итого:")).size(), 1u) << r.out;
    EXPECT_TRUE(Has(r.out, U8(c.counts))) << r.out;
    EXPECT_TRUE(Has(r.err, U8(u8"Остановлено пользователем!"))) << r.err;

    const std::string journal = ReadAll(folder / "Logger.txt");
    EXPECT_TRUE(Has(journal, "(*) Тест прерван оператором : ENDLESS (канал А)")) << journal;
    EXPECT_TRUE(Has(journal, "\nКонец ведения журнала : "));

    const std::string project = ReadAll(folder / "demo.xprj");
    EXPECT_EQ(ResultOf(project, "5.2.1.1.1"), "<RESULT chA=\"OK\" chB=\"?\"");
    EXPECT_EQ(ResultOf(project, "5.2.1.4"), "<RESULT chA=\"OK\" chB=\"?\"");
    EXPECT_EQ(ResultOf(project, "ENDLESS"), "<RESULT chA=\"OK\" chB=\"?\"") << "not finished";
    EXPECT_EQ(ResultOf(project, "EXCL-EMPTY"), "<RESULT chA=\"?\" chB=\"?\"") << "the add is kept";
  }
}

// The time limit ends the endless test on each channel as not done, with the reason, and the
// run goes on to the test after it.
TEST_F(KestrinRunStops, ATestOverItsTimeIsStoppedAndTheRunGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Add("5.2.1", "ENDLESS"));
  ASSERT_NO_FATAL_FAILURE(Add("5.2.1", "EXCL-EMPTY"));
  const std::unique_ptr<RunningTool> run = Start({"--node", "5.2.1", "--timeout", "1"}, "run");
  ASSERT_TRUE(run->Wait(20)) << "the time limit did not end the endless test:\n" << run->Err();
  const ToolResult& r = run->Result();
  EXPECT_EQ(r.exit, 2) << r.err;
  EXPECT_EQ(LinesStarting(r.out, "ENDLESS\t"),
            std::vector<std::string>{"ENDLESS\tENDLESS\tA: -\tB: -"});
  EXPECT_EQ(LinesStarting(r.out, "EXCL-EMPTY\t"),
            std::vector<std::string>{U8(u8"EXCL-EMPTY\tEXCL-EMPTY\tA: Искл.\tB: Искл.")});
  EXPECT_TRUE(Has(r.out, U8(u8"норма 14, исключено 2, сбой 0, без оценки 0, не выполнено 2,")))
      << r.out;
  for (const char8_t* channel : {u8"А", u8"Б"}) {
    EXPECT_TRUE(Has(r.err, "ENDLESS \"ENDLESS\" (" + U8(u8"канал ") + U8(channel) +
                               "): ran longer than --timeout 1 s; stopped, not done"))
        << r.err;
  }
  EXPECT_FALSE(Has(r.err, U8(u8"Остановлено пользователем!"))) << r.err;
  const std::string journal = ReadAll(folder_ / "Logger.txt");
  EXPECT_TRUE(
      Has(journal, "(*) Тест прерван: время выполнения истекло (--timeout) : ENDLESS (канал Б)"))
      << journal;

  struct Case {
    const char* value;
  };
  for (const Case c : {Case{"0"}, Case{"-1"}, Case{"1e3"}, Case{"soon"}, Case{"86401"}}) {
    SCOPED_TRACE(c.value);
    const ToolResult bad =
        RunTool(KESTRIN_RUN, {"--node", "5.2.1", "--timeout", c.value}, folder_.path());
    EXPECT_EQ(bad.exit, 2);
    EXPECT_TRUE(Has(bad.err, "--timeout takes a number of seconds")) << bad.err;
  }
}

// Waiting for the project file's lock to save, the runner ends at once on a second signal, the
// file untouched; the first only asks the run to stop.
TEST_F(KestrinRunStops, ASecondSignalEndsTheRunnerAtOnce) {
  HeldLock lock(folder_ / "demo.xprj.lock");
  ASSERT_TRUE(lock.Take());
  const std::string before = ReadAll(folder_ / "demo.xprj");
  const std::unique_ptr<RunningTool> run = Start({"--node", "5.2.1.1.1", "--save"}, "run");
  ASSERT_TRUE(tools_testing::WaitUntil([&] { return Has(run->Err(), "--save: waiting for"); }, 20))
      << "the runner did not wait for the lock:\n"
      << run->Err();
  ASSERT_TRUE(run->Send(SIGINT));
  EXPECT_FALSE(run->Wait(1)) << "ended at the first signal while the save waits:\n" << run->Err();
  ASSERT_TRUE(run->Send(SIGINT));
  ASSERT_TRUE(run->Wait(20)) << "the second signal did not end the runner";
  EXPECT_EQ(run->Result().signal, SIGINT);
  EXPECT_EQ(ReadAll(folder_ / "demo.xprj"), before);
}

// Two runs that save at the same time, one per channel, and both channels' verdicts stay: each
// writes its own into the file as the other left it. They are held at the lock until both
// have run, so that each reads the file only after the other's run.
TEST_F(KestrinRunStops, ParallelSavesOfTwoChannelsKeepBoth) {
  HeldLock lock(folder_ / "demo.xprj.lock");
  ASSERT_TRUE(lock.Take());
  const std::unique_ptr<RunningTool> a =
      Start({"--node", "5.2.1", "--channels", "A", "--save"}, "a");
  const std::unique_ptr<RunningTool> b = Start({"--node", "5.2.1", "--channels", "B", "--save"},
                                               "b", {{"KESTRIN_BENCH", "benches/no-bcr.ini"}});
  ASSERT_TRUE(tools_testing::WaitUntil(
      [&] { return Has(a->Err(), "--save: waiting for") && Has(b->Err(), "--save: waiting for"); },
      20))
      << "A:\n"
      << a->Err() << "\nB:\n"
      << b->Err();
  lock.Release();
  ASSERT_TRUE(a->Wait(20)) << a->Err();
  ASSERT_TRUE(b->Wait(20)) << b->Err();
  EXPECT_EQ(a->Result().exit, 0) << a->Result().err;
  EXPECT_EQ(b->Result().exit, 1) << b->Result().err;
  const std::string project = ReadAll(folder_ / "demo.xprj");
  EXPECT_EQ(ResultOf(project, "5.2.1.1.1"), "<RESULT chA=\"OK\" chB=\"OK\"");
  EXPECT_EQ(ResultOf(project, "5.2.1.2"), "<RESULT chA=\"OK\" chB=\"ERROR\"");
  EXPECT_EQ(ResultOf(project, "5.2.1"), "<RESULT chA=\"OK\" chB=\"ERROR\"") << "the group";
}

// Tests that end excluded pass for the exit status, counted apart; a node with nothing to run
// checked nothing, which is no pass.
TEST_F(KestrinRunStops, ExcludedTestsPassAndNothingToRunDoesNot) {
  ASSERT_NO_FATAL_FAILURE(Add("DEMO", "EXCL-EMPTY"));
  ASSERT_NO_FATAL_FAILURE(Add("DEMO", "EXCL-SKIP"));
  std::string project = ReadAll(folder_ / "demo.xprj");
  const std::string anchor = "<NODE type=\"undertest\" GUID=\"DEMO-1\"";
  const std::size_t at = project.find(anchor);
  ASSERT_NE(at, std::string::npos);
  const std::string result =
      "<RESULT chA=\"?\" chB=\"?\" str_A=\"\" str_B=\"\" begin_chA=\"?\" begin_chB=\"?\" "
      "begin_str_A=\"\" begin_str_B=\"\" />\n";
  project.insert(at,
                 "<NODE type=\"hierarchy\" GUID=\"EMPTY\" name=\"Empty\" filename=\"\" "
                 "type_of_test=\"PROTOCOL\" type_of_tm=\"RT\" execution=\"yes\">\n" +
                     result +
                     "</NODE>\n<NODE type=\"hierarchy\" GUID=\"OFF\" name=\"Off\" filename=\"\" "
                     "type_of_test=\"PROTOCOL\" type_of_tm=\"RT\" execution=\"yes\">\n" +
                     result +
                     "<NODE type=\"undertest\" GUID=\"OFF-1\" name=\"Off one\" "
                     "filename=\"stops.diz\" type_of_test=\"PROTOCOL\" type_of_tm=\"RT\" "
                     "execution=\"no\">\n" +
                     result + "</NODE>\n</NODE>\n");
  WriteAll(folder_ / "demo.xprj", project);

  struct Case {
    const char* node;
    int exit;
    std::string line;  // the node's line, "" none
    std::string summary;
    std::string told;  // on stderr
  };
  const Case cases[] = {
      {"EXCL-EMPTY", 0, U8(u8"EXCL-EMPTY\tEXCL-EMPTY\tA: Искл.\tB: Искл."),
       U8(u8"норма 0, исключено 2, сбой 0,"), U8(u8"(канал Б): Искл.")},
      // Skipped for its class: the engine tells it as an error, yet the verdict is an exclusion.
      {"EXCL-SKIP", 0, U8(u8"EXCL-SKIP\tEXCL-SKIP\tA: Искл.\tB: Искл."),
       U8(u8"норма 0, исключено 2, сбой 0,"), U8(u8"Пропущено сообщ. <status>")},
      {"EMPTY", 2, "", U8(u8"Итого: тестов 0;"),
       U8(u8"В выбранном фрагменте нет исполняемого теста")},
      {"OFF", 2, U8(u8"OFF-1\tOff one\tA: -\tB: -"), U8(u8"не выполнено 0, отключено 2"),
       U8(u8"В выбранном фрагменте нет исполняемого теста")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    const ToolResult r = RunTool(KESTRIN_RUN, {"--node", c.node}, folder_.path());
    EXPECT_EQ(r.exit, c.exit) << r.out << r.err;
    if (!c.line.empty()) {
      EXPECT_EQ(LinesStarting(r.out, c.line.substr(0, c.line.find('\t') + 1)),
                std::vector<std::string>{c.line})
          << r.out;
    }
    EXPECT_TRUE(Has(r.out, c.summary)) << r.out;
    EXPECT_TRUE(Has(r.err, c.told)) << r.err;
  }
}

}  // namespace
