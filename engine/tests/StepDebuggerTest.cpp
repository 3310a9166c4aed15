// The step debugger on the bench fixture: a real translation of the test plan, the fake tester
// receiving what each step sends, the debugger's own callback receiving the test's requests.
#include <gtest/gtest.h>

#include <algorithm>

#include "RunTestSupport.h"
#include "kengine/Register.h"
#include "kengine/StepDebugger.h"

namespace kengine {

using namespace runtest;

namespace {

// A straight test with a DEBUG request in the middle, so every step advances by one record.
const char* const kDebugPlan = R"(<?xml version="1.0" encoding="windows-1251"?>
<DIZ><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST>
<UNDERTEST name="Debug" GUID="D1">
  <VARIABLE_DECL type="INT" var="N" value="7"/>
  <STEP GUID="D1S1" name="one"/>
  <DEBUG var="N"/>
  <STEP GUID="D1S2" name="two"/>
  <STEP GUID="D1S3" name="three"/>
  <STEP GUID="D1S4" name="four"/>
</UNDERTEST>
</SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></DIZ>
)";

class StepDebuggerTest : public BenchFixture {
 protected:
  void SetUp() override {
    BenchFixture::SetUp();
    folder.WriteFile("TOTAL/TESTPLANS/debug.diz", kDebugPlan);
    ASSERT_EQ(Load(), LoadCode::kLoaded);
    NodeTree* t1 = Node("T1");
    ASSERT_NE(t1, nullptr);
    NodeTree debug = *t1;
    debug.children.clear();
    debug.name = "Debug";
    debug.guid = "D1";
    debug.fileName = "debug.diz";
    Register::Instance().GetProject()->tree.children.push_back(debug);
    mark = Register::Instance().journal.Size();
  }

  // Index of the first listed record with this command number and destination.
  static std::uint32_t IndexOf(const StepDebugger& d, unsigned number, unsigned destination) {
    const auto& records = d.Listing();
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].Word().Number() == number && records[i].Word().Destination() == destination)
        return static_cast<std::uint32_t>(i);
    }
    ADD_FAILURE() << "no record " << number << " for " << destination;
    return 0;
  }

  ScriptedOperator debugOp;
};

TEST_F(StepDebuggerTest, ANodeTheLoaderCannotBuildGivesAnEmptyDebugger) {
  NodeTree ghost = *Node("T1");
  ghost.guid = "GHOST";
  StepDebugger d(&ghost);
  EXPECT_FALSE(d.IsLoaded());
  EXPECT_EQ(d.Step(), 0u);
  EXPECT_EQ(d.RunToBreakpoint(), 0u);
  EXPECT_FALSE(d.AddBreakpoint(2));
  EXPECT_FALSE(d.RemoveBreakpoint(2));
  EXPECT_FALSE(d.IsRunning());
  EXPECT_TRUE(fake->records.empty());

  StepDebugger none;
  EXPECT_FALSE(none.IsLoaded());
  EXPECT_FALSE(none.SetOutput(nullptr));
  EXPECT_EQ(none.Step(), 0u);
}

TEST_F(StepDebuggerTest, StepsOneRecordAtATimeOnTheSharedDevicesAndAsksThroughItsOwnCallback) {
  StepDebugger d(Node("D1"));
  ASSERT_TRUE(d.IsLoaded());
  ASSERT_TRUE(d.SetOutput([this](kshared::CommandRecord* r) { return debugOp(r); }));
  const std::uint32_t count = d.Count();
  ASSERT_EQ(d.Listing().size(), count);
  const std::uint32_t debugAt = IndexOf(d, 15, kshared::Display);
  ASSERT_GT(debugAt, 0u);

  std::vector<std::uint32_t> positions;
  std::size_t testerRecords = 0;
  bool eachStepOneRecord = true;
  while (d.IsRunning() && positions.size() < 100) {
    const std::uint32_t before = d.Position();
    positions.push_back(d.Step());
    if (positions.back() != before + 1 && d.IsRunning()) eachStepOneRecord = false;
    if (positions.back() <= debugAt) {
      EXPECT_TRUE(debugOp.requests.empty()) << positions.back();
    }
    testerRecords = std::max(testerRecords, fake->records.size());
  }
  EXPECT_TRUE(eachStepOneRecord);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.front(), 1u);
  EXPECT_EQ(positions.back(), count - 1);  // the stop record ended the test
  EXPECT_GT(testerRecords, 4u);            // the steps reached the registry's tester

  // The DEBUG request went to the debugger's callback only, with the variable's value.
  std::vector<kshared::CommandRecord> shown;
  for (const auto& r : debugOp.requests) {
    if (r.Word().Number() == 15) shown.push_back(r);
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].name, "N");
  EXPECT_EQ(shown[0].VALUE.Int, 7);
  EXPECT_TRUE(op.requests.empty());
  // The journal is the registry's.
  EXPECT_GT(Register::Instance().journal.Size(), mark);
}

TEST_F(StepDebuggerTest, RunsStopOnEachBreakpointThenBeforeTheStopRecord) {
  StepDebugger d(Node("D1"));
  ASSERT_TRUE(d.IsLoaded());
  d.SetOutput([this](kshared::CommandRecord* r) { return debugOp(r); });
  const std::uint32_t count = d.Count();
  const std::uint32_t debugAt = IndexOf(d, 15, kshared::Display);
  ASSERT_LT(debugAt + 2, count - 1);
  const std::uint32_t later = debugAt + 2;

  EXPECT_TRUE(d.AddBreakpoint(debugAt));
  EXPECT_TRUE(d.AddBreakpoint(later));
  EXPECT_TRUE(d.AddBreakpoint(later));  // already there: nothing added
  EXPECT_EQ(d.Breakpoints().size(), 2u);

  EXPECT_EQ(d.RunToBreakpoint(), debugAt);
  EXPECT_TRUE(debugOp.requests.empty());  // stopped on the line, before executing it
  EXPECT_EQ(d.RunToBreakpoint(), later);
  EXPECT_FALSE(debugOp.requests.empty());
  // Breakpoints at or below the counter are ignored by the next run.
  EXPECT_TRUE(d.AddBreakpoint(1));
  const std::size_t sent = fake->records.size();
  EXPECT_EQ(d.RunToBreakpoint(), count - 1);
  EXPECT_GT(fake->records.size(), sent);
  EXPECT_TRUE(d.IsRunning());  // the stop record itself has not run
  EXPECT_EQ(d.Step(), count - 1);
  EXPECT_FALSE(d.IsRunning());

  EXPECT_TRUE(d.RemoveBreakpoint(later));
  EXPECT_FALSE(d.RemoveBreakpoint(later));
}

TEST_F(StepDebuggerTest, ABreakpointInsideALoopStopsTheRunOnEveryPass) {
  StepDebugger d(Node("LOOPS"));
  ASSERT_TRUE(d.IsLoaded());
  // The STEP record of the counting loop's ELSE branch: three passes before its BREAK.
  std::uint32_t body = 0;
  const auto& records = d.Listing();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].Word().Number() == 10 && records[i].name == "Проход") {
      body = static_cast<std::uint32_t>(i);
      break;
    }
  }
  ASSERT_GT(body, 0u);
  ASSERT_TRUE(d.AddBreakpoint(body));
  std::vector<std::uint32_t> stops;
  for (int i = 0; i < 10 && d.IsRunning(); ++i) {
    stops.push_back(d.RunToBreakpoint());
    if (stops.back() == d.Count() - 1) break;
    d.Step();  // off the breakpoint's line
  }
  EXPECT_EQ(std::count(stops.begin(), stops.end(), body), 3) << stops.size();
  EXPECT_EQ(stops.back(), d.Count() - 1);
}

TEST_F(StepDebuggerTest, FinishInTheMiddleEndsTheProgramAndSendsNothingMore) {
  StepDebugger d(Node("D1"));
  ASSERT_TRUE(d.IsLoaded());
  d.Step();
  d.Step();
  ASSERT_TRUE(d.IsRunning());
  const std::size_t sent = fake->records.size();
  EXPECT_EQ(d.Finish(), d.Count() - 1);
  EXPECT_FALSE(d.IsRunning());
  d.Step();
  d.RunToBreakpoint();
  EXPECT_EQ(fake->records.size(), sent);
  // The listing outlives the program, for the dialog's details.
  EXPECT_EQ(d.Listing().size(), d.Count());
}

TEST_F(StepDebuggerTest, ATestThatStopsItselfEndsTheRunWhereItStopped) {
  StepDebugger d(Node("BAD"));
  d.SetOutput([this](kshared::CommandRecord* r) { return debugOp(r); });
  ASSERT_TRUE(d.IsLoaded());
  const std::uint32_t count = d.Count();
  // The loader's error record for the unknown tag stops the test.
  const std::uint32_t errorAt = IndexOf(d, kshared::kLoaderErrorNumber, kshared::PROCESSOR);
  ASSERT_TRUE(d.AddBreakpoint(count - 2));
  const std::uint32_t stopped = d.RunToBreakpoint();
  EXPECT_LT(stopped, count - 2);
  EXPECT_EQ(stopped, errorAt);
  EXPECT_FALSE(d.IsRunning());
  ASSERT_EQ(boxes.Count(), 1u);
  // The error text reached the debugger's console, not the main one.
  EXPECT_EQ(debugOp.Texts().back(), "(!) Произошла ошибка (Загрузчик) : Неизвестный тэг - <ZZZ>  ");
  EXPECT_TRUE(op.requests.empty());
}

TEST_F(StepDebuggerTest, DebuggingAndRunsExcludeEachOther) {
  ASSERT_TRUE(manager->BeginDebugging());
  EXPECT_FALSE(manager->BeginDebugging());
  EXPECT_TRUE(manager->IsDebugging());
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kBusy);
  EXPECT_FALSE(manager->Start());
  EXPECT_TRUE(fake->records.empty());
  manager->EndDebugging();
  EXPECT_EQ(manager->RunNode(Node("T1")), RunAnswer::kDone);
}

}  // namespace

}  // namespace kengine
