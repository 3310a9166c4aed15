// kestrin-run as it ends a run from outside (signals, the time limit, a closed output, a file
// size limit), one run per working folder, what a run with nothing to run, with excluded tests
// or with what it ran not all kept exits with, and --save beside other writers of the project
// file: real processes in fresh copies of the demo working folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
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
using tools_testing::WaitUntil;
using tools_testing::WriteAll;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A test log with the times it was written at masked.
std::string WithoutTimes(const std::string& log) {
  static const std::regex time("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}");
  return std::regex_replace(log, time, "<time>");
}

// The folder's run lock, which the window takes as the runner does.
constexpr const char* kRunLock = ".kestrin-run.lock";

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
  // The test HOLD of stops.diz: its log, whether the run is held between the log's two frames
  // (its first written), and the file that lets it go on.
  fs::path HoldLog() const { return folder_ / "TOTAL/WORK/A/hold.txt"; }
  bool Held(const RunningTool& run) const {
    const bool held = WaitUntil([&] { return Has(ReadAll(HoldLog()), "КАДР #0"); }, 20);
    EXPECT_TRUE(held) << "the run did not reach HOLD's wait:\n" << run.Err();
    return held;
  }
  void Go() const { WriteAll(folder_ / "go", ""); }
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
    const char* name;  // as the runner tells it
    const char* channels;
    const char8_t* lines;  // how each test of the group ends its line
    const char* endless;
    const char8_t* counts;
  };
  const Case cases[] = {
      {SIGTERM, "SIGTERM", "AB", u8"\tA: Норма\tB: -", "ENDLESS\tENDLESS\tA: -\tB: -",
       u8"норма 7, исключено 0, сбой 0, без оценки 0, не выполнено 9,"},
      {SIGINT, "SIGINT", "A", u8"\tA: Норма", "ENDLESS\tENDLESS\tA: -",
       u8"норма 7, исключено 0, сбой 0, без оценки 0, не выполнено 1,"},
      // A closed terminal or a dropped remote session: as SIGTERM.
      {SIGHUP, "SIGHUP", "A", u8"\tA: Норма", "ENDLESS\tENDLESS\tA: -",
       u8"норма 7, исключено 0, сбой 0, без оценки 0, не выполнено 1,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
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
    EXPECT_TRUE(Has(r.err, U8(u8"Остановлено пользователем! (") + c.name + ")")) << r.err;
    EXPECT_TRUE(Has(r.err, std::string("kestrin-run: ") + c.name + U8(u8": прогон остановлен")))
        << r.err;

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
    EXPECT_TRUE(Has(r.err, "ENDLESS \"ENDLESS\" (" + U8(u8"канал ") + U8(channel) + "): " +
                               U8(u8"выполнялся дольше --timeout 1 с; остановлен, не выполнен")))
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
  ASSERT_TRUE(
      tools_testing::WaitUntil([&] { return Has(run->Err(), U8(u8"--save: ожидание файла")); }, 20))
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
// have run, so that each reads the file only after the other's run. One run per working
// folder: the second runs in a folder of its own whose settings name the first's project.
TEST_F(KestrinRunStops, ParallelSavesOfTwoChannelsKeepBoth) {
  StopsFolder other("kestrin-run-other");
  const std::string project = (folder_ / "demo.xprj").string();
  std::string settings = ReadAll(other / "vodarozuvu.ini");
  for (const std::string key : {"Default = ", "Current = "}) {
    const std::string was = key + "\"demo.xprj\"";
    ASSERT_TRUE(Has(settings, was)) << settings;
    settings.replace(settings.find(was), was.size(), key + "\"" + project + "\"");
  }
  WriteAll(other / "vodarozuvu.ini", settings);
  HeldLock lock(folder_ / "demo.xprj.lock");
  ASSERT_TRUE(lock.Take());
  const std::unique_ptr<RunningTool> a =
      Start({"--node", "5.2.1", "--channels", "A", "--save"}, "a");
  const std::unique_ptr<RunningTool> b =
      Start(other, {"--node", "5.2.1", "--channels", "B", "--save"}, "b",
            {{"KESTRIN_BENCH", "benches/no-bcr.ini"}});
  ASSERT_TRUE(tools_testing::WaitUntil(
      [&] {
        return Has(a->Err(), U8(u8"--save: ожидание файла")) &&
               Has(b->Err(), U8(u8"--save: ожидание файла"));
      },
      20))
      << "A:\n"
      << a->Err() << "\nB:\n"
      << b->Err();
  lock.Release();
  ASSERT_TRUE(a->Wait(20)) << a->Err();
  ASSERT_TRUE(b->Wait(20)) << b->Err();
  EXPECT_EQ(a->Result().exit, 0) << a->Result().err;
  EXPECT_EQ(b->Result().exit, 1) << b->Result().err;
  const std::string saved = ReadAll(folder_ / "demo.xprj");
  EXPECT_EQ(ResultOf(saved, "5.2.1.1.1"), "<RESULT chA=\"OK\" chB=\"OK\"");
  EXPECT_EQ(ResultOf(saved, "5.2.1.2"), "<RESULT chA=\"OK\" chB=\"ERROR\"");
  EXPECT_EQ(ResultOf(saved, "5.2.1"), "<RESULT chA=\"OK\" chB=\"ERROR\"") << "the group";
  EXPECT_EQ(ReadAll(other / "demo.xprj").find("chB=\"ERROR\""), std::string::npos)
      << "the second folder's own project is not the one written";
}

// One run per working folder: a second run while the first goes on is refused at once, naming
// the folder, and runs nothing; the first run's log and journal are its own, as a lone run's.
// The first is held between the two frames of its log while the second starts.
TEST_F(KestrinRunStops, ASecondRunInTheFolderIsRefusedAndTheFirstKeepsItsLogsWhole) {
  ASSERT_NO_FATAL_FAILURE(Add("5.2.1", "HOLD"));
  const std::vector<std::string> args = {"--node", "HOLD", "--channels", "A"};
  const std::unique_ptr<RunningTool> first = Start(args, "first");
  ASSERT_TRUE(Held(*first));
  const std::unique_ptr<RunningTool> refused = Start(args, "second");
  const bool secondEnded = refused->Wait(10);
  Go();
  EXPECT_TRUE(secondEnded) << "the second run did not end at once:\n" << refused->Err();
  ASSERT_TRUE(refused->Wait(20)) << refused->Err();
  const ToolResult& second = refused->Result();
  EXPECT_EQ(second.exit, 2) << second.err;
  EXPECT_TRUE(Has(second.err, U8(u8"kestrin-run: В папке ") +
                                  fs::canonical(folder_.path()).string() +
                                  U8(u8" уже идёт прогон тестов")))
      << second.err;
  EXPECT_TRUE(Has(second.err, U8(u8"Новый прогон не начат"))) << second.err;
  EXPECT_EQ(second.out, "");
  ASSERT_TRUE(first->Wait(20)) << first->Err();
  EXPECT_EQ(first->Result().exit, 0) << first->Result().err;
  const std::string firstLog = ReadAll(HoldLog());
  EXPECT_EQ(Count(firstLog, "КАДР #"), 2) << firstLog;
  EXPECT_EQ(Count(ReadAll(folder_ / "Logger.txt"), "Конец ведения журнала"), 1);

  const ToolResult lone = RunTool(KESTRIN_RUN, args, folder_.path());
  ASSERT_EQ(lone.exit, 0) << lone.err;
  EXPECT_EQ(WithoutTimes(firstLog), WithoutTimes(ReadAll(HoldLog())));
}

// The folder's lock is a file held with flock, as the window holds it too: held by another
// program, a run is refused; the runner holding it killed, the next run runs.
TEST_F(KestrinRunStops, TheFolderIsFreeAgainWhenARunIsKilled) {
  ASSERT_NO_FATAL_FAILURE(Add("5.2.1", "ENDLESS"));
  const std::vector<std::string> probe = {"--node", "5.2.1.4"};
  {
    HeldLock window(folder_ / kRunLock);
    ASSERT_TRUE(window.Take());
    const ToolResult refused = RunTool(KESTRIN_RUN, probe, folder_.path());
    EXPECT_EQ(refused.exit, 2) << refused.err;
    EXPECT_TRUE(Has(refused.err, U8(u8"уже идёт прогон тестов"))) << refused.err;
  }
  const std::unique_ptr<RunningTool> endless = Start({"--node", "ENDLESS"}, "endless");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder_ / "TOTAL/WORK/A/endless.txt"); }, 20))
      << endless->Err();
  EXPECT_EQ(RunTool(KESTRIN_RUN, probe, folder_.path()).exit, 2) << "not held by the run";
  ASSERT_TRUE(endless->Send(SIGKILL));
  ASSERT_TRUE(endless->Wait(20));
  const ToolResult next = RunTool(KESTRIN_RUN, probe, folder_.path());
  EXPECT_EQ(next.exit, 0) << next.err;
}

// The folder stays held after the tests, until the run has saved and journaled: a second run
// started while the first waits for the project file's lock to save is refused.
TEST_F(KestrinRunStops, ARunWaitingToSaveStillHoldsTheFolder) {
  HeldLock project(folder_ / "demo.xprj.lock");
  ASSERT_TRUE(project.Take());
  const std::unique_ptr<RunningTool> run =
      Start({"--node", "5.2.1.1.1", "--channels", "A", "--save"}, "saving");
  ASSERT_TRUE(
      tools_testing::WaitUntil([&] { return Has(run->Err(), U8(u8"--save: ожидание файла")); }, 20))
      << "the runner did not wait for the lock:\n"
      << run->Err();
  const ToolResult refused = RunTool(KESTRIN_RUN, {"--node", "5.2.1.1.1"}, folder_.path());
  project.Release();
  EXPECT_EQ(refused.exit, 2) << refused.err;
  EXPECT_TRUE(Has(refused.err, U8(u8"уже идёт прогон тестов"))) << refused.err;
  ASSERT_TRUE(run->Wait(20)) << run->Err();
  EXPECT_EQ(run->Result().exit, 0) << run->Result().err;
  EXPECT_EQ(Count(ReadAll(folder_ / "Logger.txt"), "Конец ведения журнала"), 1);
  EXPECT_EQ(RunTool(KESTRIN_RUN, {"--node", "5.2.1.1.1"}, folder_.path()).exit, 0);
}

// A lock file that cannot be made keeps no run from the folder: the run goes on, told why.
TEST_F(KestrinRunStops, ARunWithoutTheFoldersLockGoesOnAndSaysWhy) {
  fs::create_directory(folder_ / kRunLock);
  const ToolResult r = RunTool(KESTRIN_RUN, {"--node", "5.2.1.4"}, folder_.path());
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(Has(r.err, U8(u8"kestrin-run: (!) Прогон идёт без блокировки папки: файл "
                            u8"блокировки прогона ") +
                             (fs::canonical(folder_.path()) / kRunLock).string() +
                             U8(u8" не создан: это папка, а не файл")))
      << r.err;
}

// A closed standard output (kestrin-run ... | head -1) stops the printing: the run goes on to
// its end, journals and saves, and exits with what its tests gave.
TEST_F(KestrinRunStops, AClosedOutputStopsThePrintingAndTheRunGoesOnToItsEnd) {
  ASSERT_NO_FATAL_FAILURE(Add("5.2.1", "HOLD"));
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const auto run = std::make_unique<RunningTool>(
      KESTRIN_RUN, std::vector<std::string>{"--node", "5.2.1", "--channels", "A", "--save"},
      folder_.path(), "piped", std::vector<std::pair<std::string, std::string>>{},
      tools_testing::kToolOutputLimit, ends[1]);
  ::close(ends[1]);
  // As head -1: the first line, then the reading end closed, while HOLD is held.
  std::string first;
  pollfd in{ends[0], POLLIN, 0};
  for (char c = 0; first.find('\n') == std::string::npos && ::poll(&in, 1, 20000) == 1 &&
                   ::read(ends[0], &c, 1) == 1;)
    first += c;
  ::close(ends[0]);
  Go();
  EXPECT_EQ(first.rfind("5.2.1.1.1\t", 0), 0u) << first;
  ASSERT_TRUE(run->Wait(20)) << run->Err();
  const ToolResult& r = run->Result();
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Count(r.err, U8(u8"kestrin-run: стандартный вывод закрыт")), 1) << "told once:\n"
                                                                            << r.err;
  EXPECT_TRUE(Has(r.err, U8(u8"HOLD \"HOLD\" (канал А): Норма"))) << r.err;
  const std::string journal = ReadAll(folder_ / "Logger.txt");
  EXPECT_TRUE(Has(journal, " - Канал А : HOLD")) << journal;
  EXPECT_TRUE(Has(journal, "\nКонец ведения журнала : "));
  const std::string project = ReadAll(folder_ / "demo.xprj");
  EXPECT_EQ(ResultOf(project, "5.2.1.1.1"), "<RESULT chA=\"OK\" chB=\"?\"");
  EXPECT_EQ(ResultOf(project, "HOLD"), "<RESULT chA=\"OK\" chB=\"?\"");
}

// A file size limit (ulimit -f) below the project file's size: the save fails by that cause,
// as kestrin-project tells it, the file stays as it was with no temporary beside it, the
// journal is written, and the status is 2.
TEST_F(KestrinRunStops, AFileSizeLimitFailsTheSaveByItsCauseAndLeavesNoTemporary) {
  const std::string before = ReadAll(folder_ / "demo.xprj");
  ASSERT_GT(before.size(), 4096u);
  const auto run = std::make_unique<RunningTool>(
      KESTRIN_RUN, std::vector<std::string>{"--node", "5.2.1.4", "--save"}, folder_.path(),
      "limited", std::vector<std::pair<std::string, std::string>>{}, 4096);
  ASSERT_TRUE(run->Wait(20)) << run->Err();
  const ToolResult& r = run->Result();
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit, 2) << r.err;
  EXPECT_TRUE(Has(r.err, U8(u8"файл ") + fs::canonical(folder_.path()).string() +
                             U8(u8"/demo.xprj не записан: файл слишком велик")))
      << r.err;
  EXPECT_EQ(LinesStarting(r.out, "5.2.1.4\t").size(), 1u) << r.out;
  EXPECT_TRUE(ReadAll(folder_ / "demo.xprj") == before);
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    EXPECT_FALSE(Has(entry.path().filename().string(), ".tmp")) << entry.path();
  EXPECT_TRUE(Has(ReadAll(folder_ / "Logger.txt"), "\nКонец ведения журнала : "));
}

// What ran is not all kept, though every test passed: the journal could not be written, or
// --save could not write a test's verdicts (the test removed from the file meanwhile, or its
// GUID now naming another file). Either makes the status 2.
TEST_F(KestrinRunStops, ARunWhoseJournalOrVerdictsAreNotKeptEndsWithStatusTwo) {
  fs::create_directory(folder_ / "Logger.txt");
  const ToolResult unjournaled = RunTool(KESTRIN_RUN, {"--node", "5.2.1.4"}, folder_.path());
  EXPECT_EQ(unjournaled.exit, 2) << unjournaled.err;
  EXPECT_TRUE(Has(unjournaled.err, U8(u8"(!) Журнал не записан в файл "))) << unjournaled.err;
  EXPECT_TRUE(Has(unjournaled.err, U8(u8"Logger.txt : это папка, а не файл"))) << unjournaled.err;
  fs::remove(folder_ / "Logger.txt");

  ASSERT_NO_FATAL_FAILURE(Add("5.2.1", "HOLD"));
  const std::unique_ptr<RunningTool> run =
      Start({"--node", "HOLD", "--channels", "A", "--save"}, "save");
  ASSERT_TRUE(Held(*run));
  const ToolResult removed = RunTool(KESTRIN_PROJECT, {"remove", "--id", "HOLD"}, folder_.path());
  Go();
  ASSERT_EQ(removed.exit, 0) << removed.err;
  ASSERT_TRUE(run->Wait(20)) << run->Err();
  const ToolResult& r = run->Result();
  EXPECT_EQ(r.exit, 2) << r.err;
  EXPECT_TRUE(Has(r.err, U8(u8"в файле проекта больше нет теста HOLD"))) << r.err;
  EXPECT_EQ(ReadAll(folder_ / "demo.xprj").find("GUID=\"HOLD\""), std::string::npos);

  // HOLD removed and added again, under its GUID, naming another file: that is another test,
  // which keeps its own verdict; this run's is told as not saved.
  fs::remove(HoldLog());
  fs::remove(folder_ / "go");
  ASSERT_NO_FATAL_FAILURE(Add("5.2.1", "HOLD"));
  const std::unique_ptr<RunningTool> again =
      Start({"--node", "HOLD", "--channels", "A", "--save"}, "again");
  ASSERT_TRUE(Held(*again));
  const ToolResult moved = RunTool(KESTRIN_PROJECT, {"remove", "--id", "HOLD"}, folder_.path());
  const ToolResult other =
      RunTool(KESTRIN_PROJECT,
              {"add", "--under", "5.2.1", "--file", "demo.diz", "--id", "HOLD", "--name", "HOLD"},
              folder_.path());
  Go();
  ASSERT_EQ(moved.exit, 0) << moved.err;
  ASSERT_EQ(other.exit, 0) << other.err;
  ASSERT_TRUE(again->Wait(20)) << again->Err();
  const ToolResult& a = again->Result();
  EXPECT_EQ(a.exit, 2) << a.err;
  EXPECT_EQ(LinesStarting(a.out, "HOLD\t"), std::vector<std::string>{U8(u8"HOLD\tHOLD\tA: Норма")})
      << a.out;
  EXPECT_TRUE(Has(a.err, U8(u8"в файле проекта больше нет теста HOLD"))) << a.err;
  const std::string project = ReadAll(folder_ / "demo.xprj");
  EXPECT_TRUE(Has(project, "GUID=\"HOLD\" name=\"HOLD\" filename=\"demo.diz\""));
  EXPECT_EQ(ResultOf(project, "HOLD"), "<RESULT chA=\"?\" chB=\"?\"");
}

// A test the run itself excluded (nothing judged; a message skipped for its class) is saved as
// the run's exclusion, not as the operator's switching off: it reads back as such, and a later
// run runs it again.
TEST_F(KestrinRunStops, ARunsExclusionIsSavedAsTheRunsAndRunsAgain) {
  for (const char* id : {"EXCL-EMPTY", "EXCL-SKIP"}) {
    SCOPED_TRACE(id);
    ASSERT_NO_FATAL_FAILURE(Add("DEMO", id));
    const std::string line = std::string(id) + "\t" + id + U8(u8"\tA: Искл.\tB: Искл.");
    const ToolResult saved = RunTool(KESTRIN_RUN, {"--node", id, "--save"}, folder_.path());
    EXPECT_EQ(saved.exit, 0) << saved.err;
    EXPECT_EQ(LinesStarting(saved.out, std::string(id) + "\t"), std::vector<std::string>{line});
    const std::string project = ReadAll(folder_ / "demo.xprj");
    EXPECT_EQ(ResultOf(project, id), "<RESULT chA=\"EXCLUDE\" chB=\"EXCLUDE\"");
    const std::size_t result = project.find("<RESULT ", project.find(std::string("GUID=\"") + id));
    const std::string tag = project.substr(result, project.find('>', result) - result);
    EXPECT_TRUE(Has(tag, " run_excluded=\"AB\"")) << tag;

    const ToolResult later = RunTool(KESTRIN_RUN, {"--node", id}, folder_.path());
    EXPECT_EQ(later.exit, 0) << later.err;
    EXPECT_EQ(LinesStarting(later.out, std::string(id) + "\t"), std::vector<std::string>{line});
    EXPECT_TRUE(Has(later.out, U8(u8"исключено 2, сбой 0, без оценки 0, не выполнено 0, "
                                  u8"отключено 0")))
        << later.out;
  }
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
