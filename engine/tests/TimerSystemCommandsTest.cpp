// The interpreter's timers, operating-system commands, noise result lines and handle
// selection, from statements translated by the real loader and run on the fake
// tester; the timers mostly on a clock of the test's own.
#include <algorithm>
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "DataDizSupport.h"
#include "kengine/Register.h"
#include "kplatform/Time.h"

namespace kengine {

using namespace runtest;

namespace {

using Lines = std::vector<std::string>;

// A clock that moves only when the interpreter sleeps (or the test moves it).
class FakeTime : public TimeSource {
 public:
  std::int64_t NowMs() override { return now; }
  void SleepMs(std::uint32_t milliseconds) override {
    sleeps.push_back(milliseconds);
    now += milliseconds;
  }
  std::int64_t now = 0;
  std::vector<std::uint32_t> sleeps;
};

class TimerSystemTest : public DataDizTest {
 protected:
  void SetUp() override {
    DataDizTest::SetUp();
    Register::Instance().processor.SetTimeSource(&clock);
  }
  // The statements after a declaration of the int T, the DEBUG values they show.
  Lines Run(const std::string& body) {
    op.requests.clear();
    boxes.Clear();
    RunDiz(R"(<VARIABLE_DECL type="INT" var="T" value="99999"/>)" + body);
    return Shown();
  }
  FakeTime clock;
};

constexpr const char* kGet = R"(<TIMER name="TIMER0" command="GET" value="T"/><DEBUG var="T"/>)";

TEST_F(TimerSystemTest, TimersMeasureInMillisecondsAndSeconds) {
  const struct {
    std::string body;
    Lines shown;
  } cases[] = {
      {R"(<TIMER name="TIMER0" command="INIT" value="MS"/><TIMER name="TIMER0" command="WAIT" value="1500"/>)" +
           std::string(kGet),
       {"T=1500"}},
      {R"(<TIMER name="TIMER0" command="INIT" value="SEC"/><TIMER name="TIMER0" command="WAIT" value="2"/>)" +
           std::string(kGet),
       {"T=2"}},
      // A new unit leaves the start where it was: 2.5 s are 2 whole seconds.
      {R"(<TIMER name="TIMER0" command="INIT" value="MS"/><TIMER name="TIMER0" command="WAIT" value="2500"/>
          <TIMER name="TIMER0" command="RESOLUTION" value="SEC"/>)" +
           std::string(kGet),
       {"T=2"}},
      // STOP does not stop the measuring; START restarts it in the unit it had.
      {R"(<TIMER name="TIMER0" command="INIT" value="MS"/><TIMER name="TIMER0" command="STOP"/>
          <TIMER name="TIMER0" command="WAIT" value="40"/>)" +
           std::string(kGet) +
           R"(<TIMER name="TIMER0" command="START"/><TIMER name="TIMER0" command="WAIT" value="7"/>)" +
           kGet,
       {"T=40", "T=7"}},
      // Each timer has its own start.
      {R"(<TIMER name="TIMER10" command="INIT" value="MS"/><TIMER name="TIMER10" command="WAIT" value="30"/>
          <TIMER name="TIMER0" command="INIT" value="MS"/><TIMER name="TIMER10" command="WAIT" value="50"/>
          <TIMER name="TIMER10" command="GET" value="T"/><DEBUG var="T"/>)" +
           std::string(kGet),
       {"T=50", "T=20"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Run(c.body), c.shown);
    EXPECT_EQ(Boxes(), Lines{});
  }
}

TEST_F(TimerSystemTest, WaitSleepsInShortStepsAndNoLongerThanWhatIsLeft) {
  clock.now = 1000;
  Run(R"(<TIMER name="TIMER4" command="INIT" value="MS"/><TIMER name="TIMER4" command="WAIT" value="12"/>)");
  EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{5, 5, 2}));
  EXPECT_EQ(clock.now, 1012);

  // Reached already, or nothing to wait for: no sleep at all.
  clock.sleeps.clear();
  Run(R"(<TIMER name="TIMER4" command="WAIT" value="10"/><TIMER name="TIMER4" command="INIT" value="SEC"/>
         <TIMER name="TIMER4" command="WAIT" value="0"/>)");
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(TimerSystemTest, LongTimesNeitherWrapNorWaitForever) {
  // A timer read three hours after its start (a 32-bit product of the milliseconds by 1000
  // wraps after 35 minutes).
  Run(R"(<TIMER name="TIMER5" command="INIT" value="MS"/><TIMER name="TIMER6" command="INIT" value="SEC"/>)");
  clock.now += 3 * 3600 * 1000;
  EXPECT_EQ(Run(R"(<TIMER name="TIMER5" command="GET" value="T"/><DEBUG var="T"/>
                   <TIMER name="TIMER6" command="GET" value="T"/><DEBUG var="T"/>)"),
            (Lines{"T=10800000", "T=10800"}));
  // Started when the program has run for 35 days (beyond a 32-bit count of milliseconds).
  clock.now = 35LL * 24 * 3600 * 1000;
  clock.sleeps.clear();
  EXPECT_EQ(
      Run(R"(<TIMER name="TIMER5" command="INIT" value="MS"/><TIMER name="TIMER5" command="WAIT" value="9"/>
                   <TIMER name="TIMER5" command="GET" value="T"/><DEBUG var="T"/>)"),
      (Lines{"T=9"}));
  EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{5, 4}));
}

TEST_F(TimerSystemTest, TimerBeyondTheTenthDoesNothing) {
  kshared::CommandRecord init = Record(56, kshared::PROCESSOR);
  init.buff.At(0) = 11;  // timer 11, command INIT
  kshared::CommandRecord wait = init;
  wait.buff.At(1) = 4;
  wait.buff.At(2) = 1000;
  EngineFixture::Run(
      {Record(1, kshared::PROCESSOR, "T1"), init, wait, Record(33, kshared::PROCESSOR)});
  EXPECT_TRUE(ended);
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(TimerSystemTest, WaitOnTheRealClock) {
  Register::Instance().processor.SetTimeSource(nullptr);
  const auto begin = std::chrono::steady_clock::now();
  const Lines shown = Run(R"(<TIMER name="TIMER7" command="INIT" value="MS"/>
      <TIMER name="TIMER7" command="WAIT" value="30"/><TIMER name="TIMER7" command="GET" value="T"/><DEBUG var="T"/>)");
  // The clock counts whole milliseconds, so the real time may fall short by less than one.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(29));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_GE(std::stoi(shown[0].substr(2)), 30);
}

// ---- EXECUTE ----

TEST_F(TimerSystemTest, ExecuteStoresTheExitStatusAndJournalsTheCommand) {
  const struct {
    const char* name;
    const char* param;
    int status;
  } cases[] = {
      {"true", "", 0},
      {"exit", "3", 3},
      {"kestrin-no-such-program", "--help", 127},  // the shell ran, the program was not found
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mark = Register::Instance().journal.Size();
    const std::string line = std::string(c.name) + " " + c.param;
    EXPECT_EQ(Run(std::string(R"(<EXECUTE name=")") + c.name + R"(" param=")" + c.param +
                  R"(" result="T"/><DEBUG var="T"/>)"),
              (Lines{"T=" + std::to_string(c.status)}));
    EXPECT_TRUE(JournalHas(mark, "Выполнение команды: " + line));
    EXPECT_TRUE(JournalHas(mark, "Команда завершена, код возврата " + std::to_string(c.status)));
    EXPECT_EQ(boxes.Count(), 0u);
  }
}

// ---- WRITE_RESULT_NOISE ----

TEST_F(TimerSystemTest, NoiseLinesGoIntoTheNodeAndItsFile) {
  const struct {
    const char* ok;
    int mark;
    int state;
  } cases[] = {
      {"FALSE", ResultMark::Fault, ResultState::Failed},
      {"TRUE", ResultMark::Norm, ResultState::Passed},
      {"5", ResultMark::NotEvaluated, ResultState::NotRun},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ok);
    Run(std::string(R"(<VARIABLE_DECL type="INT" var="N" value="70000"/>
        <WRITE_RESULT_NOISE ok=")") +
        c.ok + R"(" description="Помехи" mess="N" errors="3"/>)");
    ASSERT_EQ(node->result.Items(true).size(), 1u);
    const ResultItem& item = node->result.Items(true)[0];
    EXPECT_EQ(item.result, c.mark);
    EXPECT_TRUE(item.information);
    EXPECT_FALSE(item.electrical);
    EXPECT_EQ(item.messageName, "Помехи");
    EXPECT_EQ(item.total, 70000);
    EXPECT_EQ(item.errors, 3);
    EXPECT_EQ(node->result.State(true), c.state);
    EXPECT_EQ(node->result.textA, "") << "states 0 to 2 keep the text the test began with";
    EXPECT_TRUE(node->result.Items(false).empty());
    EXPECT_EQ(boxes.Count(), 0u);
  }

  // A channel left partly excluded shows its mark; the line is kept in the project file.
  node->result.stateB = ResultState::Excluded + 1;
  Run(R"(<VARIABLE_DECL type="INT" var="E" value="2"/>
      <WRITE_RESULT_NOISE ok="FALSE" description="Шум" mess="100" errors="E"/>)");
  EXPECT_EQ(node->result.textB, "?");
  const std::string saved = folder.Path() + "/noise.xprj";
  ASSERT_TRUE(Register::Instance().GetProject()->Save(saved));
  Project reread;
  ASSERT_TRUE(reread.Load(saved));
  const NodeTree* again = reread.tree.FindById("T1");
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->result.Items(true).size(), 1u);
  EXPECT_EQ(again->result.Items(true)[0].messageName, "Шум");
  EXPECT_EQ(again->result.Items(true)[0].total, 100);
  EXPECT_EQ(again->result.Items(true)[0].errors, 2);
  EXPECT_EQ(again->result.Items(true)[0].result, ResultMark::Fault);
  EXPECT_EQ(again->result.stateA, ResultState::Failed);
}

// Each noise line takes the counts of its own variables: those handed to one line are gone
// before the next, even where the next names a count by a number.
TEST_F(TimerSystemTest, EachNoiseLineTakesItsOwnVariables) {
  Run(R"(<VARIABLE_DECL type="INT" var="N" value="10"/>
      <VARIABLE_DECL type="INT" var="E" value="1"/>
      <VARIABLE_DECL type="INT" var="M" value="20"/>
      <WRITE_RESULT_NOISE ok="TRUE" description="Первая" mess="N" errors="E"/>
      <WRITE_RESULT_NOISE ok="TRUE" description="Вторая" mess="M" errors="2"/>
      <WRITE_RESULT_NOISE ok="TRUE" description="Третья" mess="30" errors="E"/>)");
  const std::vector<ResultItem>& items = node->result.Items(true);
  ASSERT_EQ(items.size(), 3u);
  const int expected[][2] = {{10, 1}, {20, 2}, {30, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i].total, expected[i][0]) << items[i].messageName;
    EXPECT_EQ(items[i].errors, expected[i][1]) << items[i].messageName;
  }
}

// ---- handle selection ----

TEST_F(TimerSystemTest, SelectedHandleReachesTheDeviceItNames) {
  fake->adapters = 2;  // the fixture's tester holds slot 0
  Run(R"(<VARIABLE_DECL type="INT" var="E"/><OPEN_DEVICE type="Tester" enable="E" handle="H"/>
      <ADD_REPORT type="HANDLE" handle="H"/><ADD_REPORT type="Tester"/>
      <DEVICE type="HANDLE" handle="H"/><SET_TRACE_FILE type="HANDLE" file="h.txt"/>)");
  EXPECT_EQ(boxes.Count(), 0u);
  std::vector<std::pair<unsigned, int>> reached;
  for (std::size_t i = 0; i < fake->records.size(); ++i) {
    const unsigned number = fake->records[i].command >> 24;
    if (number == 30 || number == 252) reached.emplace_back(number, fake->recordIds[i]);
  }
  // The opened tester is instance 1; the one the test runs on is 0; the selection stays in
  // force after the DEVICE block's end.
  EXPECT_EQ(reached, (std::vector<std::pair<unsigned, int>>{{30, 1}, {30, 0}, {252, 1}}));
}

TEST_F(TimerSystemTest, HandleOfNoIntVariableStopsTheTest) {
  for (const char* handle : {"Nowhere", "F"}) {
    SCOPED_TRACE(handle);
    boxes.Clear();
    fake->records.clear();
    Run(std::string(R"(<VARIABLE_DECL type="FLOAT" var="F"/><ADD_REPORT type="HANDLE" handle=")") +
        handle + R"("/><ADD_REPORT type="Tester"/>)");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.rfind(std::string("Ошибочный хендл : ") + handle, 0), 0u);
    EXPECT_EQ(
        std::count_if(fake->records.begin(), fake->records.end(),
                      [](const kshared::CommandRecord& r) { return (r.command >> 24) == 30; }),
        0);
  }
}

// ---- the operator's stop during a long wait ----

class LongWaitStopTest : public BenchFixture {};

TEST_F(LongWaitStopTest, StopEndsALongTimerWaitOrCommandWithinASecond) {
  const struct {
    const char* guid;
    const char* body;
  } cases[] = {
      {"WAIT",
       R"(<TIMER name="TIMER8" command="INIT" value="SEC"/><TIMER name="TIMER8" command="WAIT" value="60"/>)"},
      {"EXEC",
       R"(<VARIABLE_DECL type="INT" var="R"/><EXECUTE name="sleep" param="30" result="R"/>)"},
  };
  ASSERT_EQ(Load(), LoadCode::kLoaded);
  std::string plan =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
      "<DIZ><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST>\n";
  for (const auto& c : cases) {
    plan += std::string("<UNDERTEST name=\"") + c.guid + "\" GUID=\"" + c.guid + "\">" + c.body +
            "<STEP GUID=\"AFTER\" name=\"after\"/></UNDERTEST>\n";
  }
  plan += "</SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></DIZ>\n";
  folder.WriteFile("TOTAL/TESTPLANS/waits.diz", plan);
  Project* project = Register::Instance().GetProject();
  for (const auto& c : cases) {
    NodeTree added = *Node("LONG");
    added.guid = c.guid;
    added.name = c.guid;
    added.fileName = "waits.diz";
    project->tree.children.push_back(added);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guid);
    const std::size_t before = Register::Instance().journal.Size();
    manager->BeginRun();
    auto run =
        std::async(std::launch::async, [this, &c] { return manager->RunNode(Node(c.guid)); });
    // The test has begun; give it a moment to be inside its wait.
    for (int i = 0; i < 2000 && !JournalHas(before, std::string("Канал А : ") + c.guid); ++i) {
      platform::Sleep(1);
    }
    ASSERT_TRUE(JournalHas(before, std::string("Канал А : ") + c.guid));
    platform::Sleep(50);
    const auto stopped = std::chrono::steady_clock::now();
    manager->Stop();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
    EXPECT_EQ(run.get(), RunAnswer::kStoppedByOperator);
    // The step behind the wait never ran.
    EXPECT_FALSE(JournalHas(before, "after"));
  }
  EXPECT_TRUE(JournalHas(mark, "Команда прервана оператором: sleep 30"));
}

}  // namespace

}  // namespace kengine
