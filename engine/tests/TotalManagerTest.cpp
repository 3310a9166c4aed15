// Run control: refusals, pause and stop from another thread, the operator's answers, and
// what the loader's error record and the block statements do in a real translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "RunTestSupport.h"
#include "kengine/Register.h"
#include "kplatform/Path.h"
#include "kplatform/Time.h"

namespace kengine {

using namespace runtest;

namespace {

class RunControlTest : public BenchFixture {
 protected:
  void SetUp() override {
    BenchFixture::SetUp();
    ASSERT_EQ(Load(), LoadCode::kLoaded);
    mark = Register::Instance().journal.Size();
  }
  // A run left going by a failed expectation (one that never resumes, say) is stopped, so the
  // test fails by that expectation instead of waiting for the run without end.
  void TearDown() override {
    if (run.valid()) {
      manager->Stop();
      run.wait();
    }
    BenchFixture::TearDown();
  }
  // Runs the node on another thread; run.get() is its answer.
  void StartRun(NodeTree* node) {
    run = std::async(std::launch::async, [this, node] { return manager->RunNode(node); });
  }
  // Waits (bounded) until the fake has received more than n records.
  bool WaitForRecords(int n) {
    for (int i = 0; i < 2000 && fake->executed <= n; ++i) platform::Sleep(1);
    return fake->executed > n;
  }

  std::future<RunAnswer> run;
};

TEST_F(RunControlTest, RefusesDisabledNodesAndTestsTheLoaderDoesNotKnow) {
  EXPECT_EQ(manager->RunNode(Node("OFF")), RunAnswer::kNotRunnable);
  EXPECT_EQ(manager->GetStatus(), RunState::kIdle);
  Node("T1")->result.stateA = ResultState::Excluded;
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kNotRunnable);

  EXPECT_EQ(manager->RunNode(Node("GHOST")), RunAnswer::kNotBuilt);
  const auto entries = Register::Instance().journal.Entries();
  ASSERT_GT(entries.size(), mark);
  EXPECT_EQ(entries.back().where, "Интерфейс загрузки : тест отсутствует в файле");
  EXPECT_EQ(entries.back().code, 11);
  EXPECT_EQ(
      entries.back().text,
      "Ошибка при создании теста протокольного теста :  оконечного устройства : файл run.diz, "
      "тест GHOST");
  EXPECT_TRUE(fake->records.empty());
}

// The journal's detail line tells which file and which test, and whether the file is there
// or why it does not read (the loader keeps that to itself); a group without a test of its own
// is not built at all, so it journals nothing.
TEST_F(RunControlTest, BuildFailuresNameTheFileAndTheTestAndGroupsAreNotBuilt) {
  struct Case {
    const char* node;
    std::string file;  // the node's file name for this case
    RunAnswer answer;
    std::string detail;  // empty: no journal entry
    std::string where = "Интерфейс загрузки : тест отсутствует в файле";
  };
  std::string deep = "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<TESTPLAN>";
  for (int i = 0; i < 1100; ++i) deep += "<A>";
  folder.WriteFile("TOTAL/TESTPLANS/deep.diz", deep);
  const std::string head = "Ошибка при создании теста протокольного теста :  оконечного устройства";
  const Case cases[] = {
      {"GHOST", "run.diz", RunAnswer::kNotBuilt, head + " : файл run.diz, тест GHOST"},
      {"GHOST", "absent.diz", RunAnswer::kNotBuilt,
       head + " : файл absent.diz (не найден), тест GHOST"},
      {"GHOST", "deep.diz", RunAnswer::kNotBuilt,
       head + " : файл deep.diz, тест GHOST (файл " + folder.Path() +
           "/TOTAL/TESTPLANS/deep.diz не разобран: элементы вложены глубже 1000 уровней)",
       "Интерфейс загрузки : файл тестов не прочитан"},
      {"ROOT", "", RunAnswer::kNotRunnable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " " + c.file);
    NodeTree* node = Node(c.node);
    ASSERT_NE(node, nullptr);
    node->fileName = c.file;
    const std::size_t before = Register::Instance().journal.Size();
    EXPECT_EQ(manager->RunNode(node), c.answer);
    const auto entries = Register::Instance().journal.Entries();
    if (c.detail.empty()) {
      EXPECT_EQ(entries.size(), before);
    } else {
      ASSERT_EQ(entries.size(), before + 1);
      EXPECT_EQ(entries.back().where, c.where);
      EXPECT_EQ(entries.back().text, c.detail);
    }
  }
  EXPECT_TRUE(fake->records.empty());
}

// A run that found nothing to judge leaves "excluded" as its verdict, not as a switch: the node
// runs again, and the run gives the channel its verdict afresh.
TEST_F(RunControlTest, ARunsExclusionDoesNotKeepTheNodeFromTheNextRun) {
  NodeTree* node = Node("T1");
  node->result.ExcludeByRun(true);
  EXPECT_EQ(manager->RunNode(node), RunAnswer::kDone);
  EXPECT_NE(node->result.stateA, ResultState::Excluded);
  node->SetChannelOff(true);
  EXPECT_EQ(manager->RunNode(node), RunAnswer::kNotRunnable);
}

// Saved and reopened, a test a run excluded (its final report had nothing to judge) runs again,
// one the operator switched off stays off; a file from before the run's mark existed reads as
// it always did, every exclusion the operator's.
TEST_F(RunControlTest, ExclusionsKeepTheirMeaningAcrossSaveAndReopen) {
  NodeTree* judged = Node("JUDGED");
  ASSERT_NE(judged, nullptr);
  ASSERT_EQ(manager->RunNode(judged), RunAnswer::kDone);  // no results: excluded by the run
  ASSERT_EQ(judged->result.stateA, ResultState::Excluded);
  Node("T1")->SetChannelOff(true);
  const std::string saved = folder.Path() + "/saved.xprj";
  ASSERT_TRUE(manager->SaveProject(saved));
  std::string text;
  ASSERT_TRUE(platform::ReadFile(saved, &text));
  const std::string runsMark = " run_excluded=\"A\"";
  const std::size_t at = text.find(runsMark);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.find(" run_excluded=", at + 1), std::string::npos) << "one test a run excluded";
  const std::string older = folder.Path() + "/older.xprj";
  folder.WriteFile("older.xprj", text.substr(0, at) + text.substr(at + runsMark.size()));

  struct Case {
    std::string path;
    RunAnswer judged;
  };
  for (const Case& c : {Case{saved, RunAnswer::kDone}, Case{older, RunAnswer::kNotRunnable}}) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(manager->LoadProject(c.path), LoadCode::kLoaded);
    fake->results = {kshared::CommandRecord()};
    fake->results[0].buff.At(1) = 1;  // the device's check passed
    EXPECT_EQ(manager->RunNode(Node("JUDGED")), c.judged);
    EXPECT_EQ(Node("JUDGED")->result.stateA,
              c.judged == RunAnswer::kDone ? ResultState::Passed : ResultState::Excluded);
    EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kNotRunnable);
  }
}

TEST_F(RunControlTest, PauseHoldsTheWorkerAndStopEndsTheRun) {
  StartRun(Node("LONG"));
  ASSERT_TRUE(WaitForRecords(20));
  EXPECT_EQ(manager->GetStatus(), RunState::kRunning);
  // A second run while one is active is refused.
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kBusy);

  manager->Pause();
  EXPECT_EQ(manager->GetStatus(), RunState::kPaused);
  platform::Sleep(50);  // the clock under way when the pause came has finished by now
  const int held = fake->executed;
  platform::Sleep(100);
  EXPECT_EQ(fake->executed, held);

  manager->Pause();  // pressed twice: resumes
  EXPECT_EQ(manager->GetStatus(), RunState::kRunning);
  ASSERT_TRUE(WaitForRecords(held + 10));

  manager->Pause();
  manager->Stop();  // a stop while paused clears the pause
  EXPECT_EQ(run.get(), RunAnswer::kStoppedByOperator);
  EXPECT_EQ(manager->GetStatus(), RunState::kIdle);
  EXPECT_TRUE(Register::Instance().processor.GetOrder().Current() == nullptr);
}

// A stop for the running test alone ends that test; between tests it leaves nothing pending,
// and the next run's stop line does not name the test it ended. What each run came to is its
// own.
TEST_F(RunControlTest, AStopOfTheRunningTestEndsItAloneAndLeavesNoStopBehind) {
  manager->BeginRun();
  EXPECT_FALSE(manager->StopRunningTest()) << "no test runs";
  EXPECT_EQ(manager->GetStatus(), RunState::kIdle);
  StartRun(Node("LONG"));
  ASSERT_TRUE(WaitForRecords(20));
  EXPECT_TRUE(manager->StopRunningTest());
  ASSERT_EQ(run.get(), RunAnswer::kStoppedByOperator);
  EXPECT_EQ(manager->InterruptedTest(), Node("LONG")->name);
  EXPECT_FALSE(manager->RanToEnd());
  EXPECT_FALSE(manager->StopRunningTest());
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kDone);
  EXPECT_EQ(manager->InterruptedTest(), "");
  EXPECT_TRUE(manager->RanToEnd());
  const std::size_t before = Register::Instance().journal.Size();
  manager->Stop();
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kStoppedByOperator);
  EXPECT_FALSE(manager->RanToEnd()) << "kept from starting";
  manager->JournalStop();
  EXPECT_EQ(JournalSince(before).back(), "(*) Тестирование остановлено оператором между тестами");
}

// A test stopped before its end earns no verdict on the channel it ran on: neither the one it
// had from an earlier run (and from the project file) nor what it judged so far. The other
// channel keeps its own.
TEST_F(RunControlTest, AStoppedTestKeepsNoVerdictOnItsChannel) {
  NodeTree* node = Node("LONG");
  Result& result = node->result;
  result.SetInitial("Норма", true, ResultState::Passed);
  result.stateA = ResultState::Passed;
  result.textA = "Норма";
  result.stateB = ResultState::Failed;
  result.textB = "Сбой";
  result.itemsB.resize(1);
  Register::Instance().GetProject()->configuration.currentChannel = true;
  StartRun(node);
  ASSERT_TRUE(WaitForRecords(20));
  result.itemsA.resize(2);  // what the test had judged so far
  manager->Stop();
  ASSERT_EQ(run.get(), RunAnswer::kStoppedByOperator);
  EXPECT_EQ(result.stateA, ResultState::NotRun);
  EXPECT_EQ(result.textA, "");
  EXPECT_TRUE(result.itemsA.empty());
  EXPECT_EQ(node->ShortStateText(true), " - ");
  EXPECT_EQ(result.stateB, ResultState::Failed);
  EXPECT_EQ(result.textB, "Сбой");
  EXPECT_EQ(result.itemsB.size(), 1u);
}

// The operator's stop lands exactly at a journal line of the run (the journal's listener runs on
// the worker, in the clock that writes the line). Past the test's end record, whose verdict the
// journal already holds, the test keeps that verdict though the stop record never ran; inside the
// test, it keeps none. Either way the walk ends, and the journal's stop line says which it was.
TEST_F(RunControlTest, AStopKeepsTheVerdictOfATestThatRanToItsEnd) {
  struct Case {
    const char* stopAt;  // the start of the journal line the stop comes at; "" before the run
    int state;           // channel A's state after the run
    std::size_t items;
    bool journaled;  // the journal has the test's verdict line
    std::string stopLine;
  };
  const std::string between = "(*) Тестирование остановлено оператором между тестами";
  const Case cases[] = {
      {"", ResultState::Failed, 0, false, between},  // before the test: the file's verdict stands
      {"Канал А : Оценка", ResultState::NotRun, 0, false,
       "(*) Тест прерван оператором : Оценка (канал А)"},
      {"Результат : ", ResultState::Passed, 1, true, between},
  };
  NodeTree* node = Node("JUDGED");
  ASSERT_NE(node, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAt);
    node->result.stateA = ResultState::Failed;  // as the project file had it
    node->result.textA = "Сбой";
    node->result.itemsA.clear();
    fake->results = {kshared::CommandRecord()};
    fake->results[0].buff.At(1) = 1;  // the device's check passed
    const std::string stopAt = c.stopAt;
    Register::Instance().journal.SetListener([&](const std::string& line) {
      if (!stopAt.empty() && line.rfind(stopAt, 0) == 0) manager->Stop();
    });
    manager->BeginRun();
    if (stopAt.empty()) manager->Stop();
    const std::size_t before = Register::Instance().journal.Size();
    EXPECT_EQ(manager->RunNode(node), RunAnswer::kStoppedByOperator);
    Register::Instance().journal.SetListener(nullptr);
    EXPECT_EQ(node->result.stateA, c.state);
    EXPECT_EQ(node->result.itemsA.size(), c.items);
    // What the journal said of the test is what the node keeps.
    std::vector<std::string> verdicts;
    for (const std::string& line : JournalSince(before)) {
      if (line.rfind("Результат : ", 0) == 0) verdicts.push_back(line);
    }
    EXPECT_EQ(verdicts,
              c.journaled ? std::vector<std::string>{"Результат : " + node->result.StateText(true)}
                          : std::vector<std::string>{});
    manager->JournalStop();
    EXPECT_EQ(JournalSince(before).back(), c.stopLine);
    EXPECT_EQ(manager->GetStatus(), RunState::kIdle);
  }
}

// A run is over, to its worker's last step, when RunNode answers: the status is idle, the
// program is gone, and the next run starts on the same worker at once, run after run.
TEST_F(RunControlTest, RunsInARowEachEndBeforeRunNodeAnswers) {
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    const int before = fake->executed;
    ASSERT_EQ(manager->RunNode(Node("T1")), RunAnswer::kDone);
    EXPECT_GT(fake->executed, before);
    EXPECT_EQ(manager->GetStatus(), RunState::kIdle);
    EXPECT_TRUE(Register::Instance().processor.GetOrder().Current() == nullptr);
  }
}

TEST_F(RunControlTest, AStopMadeWhileIdleEndsOnlyTheNextRun) {
  manager->Stop();
  EXPECT_EQ(manager->GetStatus(), RunState::kStopped);
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kStoppedByOperator);
  // Used up: later runs are not stopped by it.
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kDone);
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kDone);

  // The start of an operator's run drops a stop left from before it.
  manager->Stop();
  manager->BeginRun();
  EXPECT_EQ(manager->GetStatus(), RunState::kIdle);
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kDone);
}

TEST_F(RunControlTest, TheOperatorMayGoOnAfterARefusedTesterRecordOrEndTheTest) {
  fake->failCommand = 11;  // every step end
  boxes.Answer(platform::IDNO);
  boxes.Answer(platform::IDNO);
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kDone);
  const auto all = fake->Numbers();
  EXPECT_EQ(std::count(all.begin(), all.end(), 11u), 2);
  EXPECT_EQ(all.back(), 68u);
  EXPECT_EQ(boxes.Count(), 2u);

  fake->Reset();
  fake->open[0] = true;  // the engine keeps its device open across the reset of the record
  fake->failCommand = 11;
  boxes.Answer(platform::IDYES);
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kDone);
  EXPECT_EQ(fake->Numbers(), (std::vector<unsigned>{18, 13, 15, 67, 10, 11}));
  EXPECT_TRUE(JournalHas(mark, "Канал А : Проверка обмена"));
}

TEST_F(RunControlTest, BlocksOfATranslatedTestRunAsWritten) {
  EXPECT_EQ(manager->RunNode(Node("LOOPS")), RunAnswer::kDone);
  const auto all = fake->Numbers();
  // Three passes of the counting loop before its BREAK, one pass inside the WHILE.
  EXPECT_EQ(std::count(all.begin(), all.end(), 10u), 4);
  std::vector<std::string> steps;
  for (const auto& r : fake->records) {
    if ((r.command >> 24) == 10) steps.push_back(r.name);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"Проход", "Проход", "Проход", "Внутри"}));
  EXPECT_EQ(all.back(), 68u);
}

TEST_F(RunControlTest, LoaderErrorRecordStopsTheTestWithItsBox) {
  EXPECT_EQ(manager->RunNode(Node("BAD")), RunAnswer::kDone);
  EXPECT_EQ(fake->Numbers(), (std::vector<unsigned>{18, 13, 15, 67, 10, 11}));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Ошибка синтаксиса тестов (Загрузчик тестов)");
  EXPECT_EQ(op.Texts().back(), "(!) Произошла ошибка (Загрузчик) : Неизвестный тэг - <ZZZ>  ");
}

}  // namespace

}  // namespace kengine
