// The demo's protocol test plan, run whole through the loader, the engine and the device library
// on the simulated bench, on both channels, over every bench file of demo/benches: on the
// compliant terminal every check is a norm; on each faulty one exactly the tests its file names
// fail. The file's lines "; must fail: ID ..." (both channels) and "; must fail on B: ID ..."
// name them; "*" stands for every test of the plan.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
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

// Whether paragraph a comes before b: number by number, a shorter one first when it is a prefix.
bool ParagraphBefore(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string p, q;
  for (;;) {
    const bool more = static_cast<bool>(std::getline(x, p, '.'));
    const bool moreB = static_cast<bool>(std::getline(y, q, '.'));
    if (!more || !moreB) return !more && moreB;
    if (p != q) return std::stoi(p) < std::stoi(q);
  }
}

class DemoPlan : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    folder_ = integration::FreshDemoFolder("kestrin-demoplan", DEMO_BIN_DIR, DEMO_SOURCE_DIR);
  }
  void TearDown() override { integration::ResetEngine(manager_, folder_); }

  fs::path folder_;
  std::unique_ptr<kengine::TotalManager> manager_;
  platform::ScriptedPresenter boxes_;
};

TEST_P(DemoPlan, TestsFailExactlyAsTheBenchFileSays) {
  const fs::path bench = fs::path(DEMO_SOURCE_DIR) / "benches" / GetParam();
  auto [failA, failB] = integration::MustFail(integration::ReadText(bench));
  if (GetParam() != "compliant.ini") {
    ASSERT_FALSE(failA.empty() && failB.empty()) << "a faulty bench names the tests it fails";
  }
  ASSERT_GE(KestrinBenchReload(bench.c_str()), 1);
  // The bench is the one its file says: every line of it understood.
  char problems[512] = {};
  EXPECT_EQ(KestrinBenchProblems(problems, sizeof problems), 0) << problems;
  ASSERT_NO_FATAL_FAILURE(integration::StartEngine(folder_, manager_));
  ASSERT_EQ(manager_->LoadProject((folder_ / "demo.xprj").string()), kengine::LoadCode::kLoaded);
  kengine::Project* project = Register::Instance().GetProject();
  std::vector<kengine::NodeTree*> tests;
  kengine::NodeTree* protocol = project->tree.FindById("5.2");
  ASSERT_NE(protocol, nullptr);
  integration::Undertests(protocol, tests);
  ASSERT_FALSE(tests.empty());
  std::set<std::string> known;
  for (kengine::NodeTree* t : tests) known.insert(t->guid);
  for (auto* ids : {&failA, &failB}) {
    if (ids->erase("*") != 0) ids->insert(known.begin(), known.end());
  }
  for (const auto& id : failB) EXPECT_TRUE(known.count(id)) << id << " is no test of the plan";

  for (const bool channelA : {true, false}) {
    SCOPED_TRACE(channelA ? "channel A" : "channel B");
    project->configuration.currentChannel = channelA;
    const std::set<std::string>& fail = channelA ? failA : failB;
    manager_->BeginRun();
    for (kengine::NodeTree* t : tests) {
      SCOPED_TRACE(t->guid);
      ASSERT_EQ(manager_->RunNode(t), kengine::RunAnswer::kDone);
      const auto& items = t->result.Items(channelA);
      ASSERT_FALSE(items.empty());
      bool failed = false;
      std::string marks;
      for (const auto& item : items) {
        marks += item.messageName + " " + kengine::ResultMarkText(item.result) + " " +
                 item.extraText + "; ";
        if (item.result != kengine::ResultMark::Norm) failed = true;
      }
      EXPECT_EQ(failed, fail.count(t->guid) == 1) << marks;
    }
  }
  // The plan's two groups, mandatory and additional functions, each hold its paragraph's tests
  // in paragraph order; a group's verdict on a channel is a failure exactly when a test under it
  // fails there.
  ASSERT_EQ(protocol->children.size(), 2u);
  const char* const paragraphs[] = {"5.2.1", "5.2.2"};
  std::size_t grouped = 0;
  for (std::size_t g = 0; g < 2; ++g) {
    const kengine::NodeTree& group = protocol->children[g];
    SCOPED_TRACE(group.name);
    EXPECT_EQ(group.guid, paragraphs[g]);
    ASSERT_FALSE(group.children.empty());
    for (const auto& test : group.children)
      EXPECT_EQ(test.guid.rfind(std::string(paragraphs[g]) + ".", 0), 0u) << test.guid;
    for (std::size_t i = 1; i < group.children.size(); ++i)
      EXPECT_TRUE(ParagraphBefore(group.children[i - 1].guid, group.children[i].guid))
          << group.children[i].guid;
    grouped += group.children.size();
    for (const bool channelA : {true, false}) {
      const std::set<std::string>& fail = channelA ? failA : failB;
      bool failed = false;
      for (const auto& test : group.children) failed = failed || fail.count(test.guid) == 1;
      EXPECT_EQ(group.ComputedState(channelA),
                failed ? kengine::ResultState::Failed : kengine::ResultState::Passed)
          << (channelA ? "channel A" : "channel B");
    }
  }
  EXPECT_EQ(grouped, tests.size());
  EXPECT_EQ(boxes_.Count(), 0u) << (boxes_.Count() ? boxes_.Shown()[0].text : "");
}

INSTANTIATE_TEST_SUITE_P(
    Benches, DemoPlan,
    ::testing::ValuesIn(integration::BenchFiles(fs::path(DEMO_SOURCE_DIR) / "benches")),
    [](const auto& bench) {
      return integration::CaseName(bench.param.substr(0, bench.param.size() - 4));
    });

}  // namespace
