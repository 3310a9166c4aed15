// Each test of the demo's protocol plan run alone, as "Только выделенного" and kestrin-run --node
// run it: on a fresh bench and a fresh engine, with nothing an earlier test wrote into the
// terminal. On the compliant bench it gives "Норма" on both channels; on each faulty bench it
// fails exactly where the bench file's "must fail" lines say, as in the whole plan. The tests
// are the project's own (every test under "5.2" of demo.xprj), one case each.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DemoPlanSupport.h"
#include "EngineFolder.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kengine/Result.h"
#include "kengine/TotalManager.h"
#include "kplatform/MessageBox.h"

extern "C" int KestrinBenchReload(const char* benchFile);
extern "C" int KestrinBenchProblems(char* buffer, int size);

namespace {

namespace fs = std::filesystem;
using kengine::Register;

const fs::path kDemo = DEMO_SOURCE_DIR;

// The GUIDs of the plan's tests as the project file holds them. A project without them gives
// one case named after nothing, which fails, so that a lost plan is no suite of zero cases.
std::vector<std::string> PlanTests() {
  std::vector<std::string> ids;
  kengine::Project project;
  try {
    project.Load((kDemo / "demo.xprj").string());
  } catch (...) {
    return {""};
  }
  std::vector<kengine::NodeTree*> tests;
  if (kengine::NodeTree* plan = project.tree.FindById("5.2")) integration::Undertests(plan, tests);
  for (kengine::NodeTree* t : tests) ids.push_back(t->guid);
  if (ids.empty()) ids.emplace_back();
  return ids;
}

// How a test is run alone: its channels in one run, each from a fresh bench. "A, then B" is
// what the window's Start and kestrin-run do; "B alone" shows that channel B does not live on
// what channel A left in the terminal.
struct AloneRun {
  const char* name;
  std::vector<bool> channelsA;  // true: channel A
};
const AloneRun kRuns[] = {{"A, then B", {true, false}}, {"B alone", {false}}};

class DemoPlanAlone : public ::testing::TestWithParam<std::string> {
 protected:
  void TearDown() override {
    if (!folder_.empty()) integration::ResetEngine(manager_, folder_);
    EXPECT_GE(KestrinBenchReload((kDemo / "benches/compliant.ini").c_str()), 1);
  }

  // The test alone on the bench file, its channels as run says; every verdict held to the
  // file's "must fail" lines.
  void RunAlone(const std::string& bench, const AloneRun& run) {
    SCOPED_TRACE(bench + ", " + run.name);
    if (!folder_.empty()) integration::ResetEngine(manager_, folder_);
    folder_ = integration::FreshDemoFolder("kestrin-demoplan-alone", DEMO_BIN_DIR, kDemo);
    const fs::path file = kDemo / "benches" / bench;
    const auto [failA, failB] = integration::MustFail(integration::ReadText(file));
    ASSERT_GE(KestrinBenchReload(file.c_str()), 1);
    char problems[512] = {};
    ASSERT_EQ(KestrinBenchProblems(problems, sizeof problems), 0) << problems;
    ASSERT_NO_FATAL_FAILURE(integration::StartEngine(folder_, manager_));
    ASSERT_EQ(manager_->LoadProject((folder_ / "demo.xprj").string()), kengine::LoadCode::kLoaded);
    kengine::Project* project = Register::Instance().GetProject();
    kengine::NodeTree* test = project->tree.FindById(GetParam());
    ASSERT_NE(test, nullptr) << "no test \"" << GetParam() << "\" in the project";
    ASSERT_EQ(test->level, kengine::NodeTree::kUndertest);
    for (const bool channelA : run.channelsA) {
      SCOPED_TRACE(channelA ? "channel A" : "channel B");
      const std::set<std::string>& fail = channelA ? failA : failB;
      const bool mustFail = fail.count("*") == 1 || fail.count(GetParam()) == 1;
      project->configuration.currentChannel = channelA;
      manager_->BeginRun();
      ASSERT_EQ(manager_->RunNode(test), kengine::RunAnswer::kDone);
      const auto& items = test->result.Items(channelA);
      ASSERT_FALSE(items.empty()) << "the test judged nothing";
      bool failed = false;
      std::string marks;
      for (const auto& item : items) {
        marks += item.messageName + " " + kengine::ResultMarkText(item.result) + " " +
                 item.extraText + "; ";
        if (item.result != kengine::ResultMark::Norm) failed = true;
      }
      EXPECT_EQ(failed, mustFail) << marks;
      EXPECT_EQ(test->ComputedState(channelA),
                mustFail ? kengine::ResultState::Failed : kengine::ResultState::Passed);
    }
    EXPECT_EQ(boxes_.Count(), 0u) << (boxes_.Count() ? boxes_.Shown()[0].text : "");
  }

  fs::path folder_;
  std::unique_ptr<kengine::TotalManager> manager_;
  platform::ScriptedPresenter boxes_;
};

// The compliant bench first: its "Норма" on both channels is what the engineer sees when the
// test is run alone.
TEST_P(DemoPlanAlone, GivesNormOnTheCompliantBench) {
  for (const AloneRun& run : kRuns) RunAlone("compliant.ini", run);
}

TEST_P(DemoPlanAlone, FailsOnEachFaultyBenchAsItsFileSays) {
  for (const std::string& bench : integration::BenchFiles(kDemo / "benches")) {
    if (bench == "compliant.ini") continue;
    for (const AloneRun& run : kRuns) RunAlone(bench, run);
  }
}

INSTANTIATE_TEST_SUITE_P(PlanTests, DemoPlanAlone, ::testing::ValuesIn(PlanTests()),
                         [](const auto& test) {
                           return test.param.empty() ? std::string("none")
                                                     : integration::CaseName(test.param);
                         });

}  // namespace
