// The demo's protocol plan in a working folder where the test logs cannot go: a plain file
// stands where TOTAL/WORK should be (what a user without write permission meets, and what
// holds for root too). The plan runs with the verdicts it has in a writable folder; the
// operator is shown the first lost file of the run with the cause, and the journal lists each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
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

namespace {

namespace fs = std::filesystem;
using kengine::Register;

// Each test's verdicts on channel A, then B, as one operator's run gives them.
using Verdicts = std::map<std::string, std::string>;

class UnwritableLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A bench on which some tests fail, so that a verdict lost along with the logs would show.
    ASSERT_GE(KestrinBenchReload(DEMO_SOURCE_DIR "/benches/no-bcr.ini"), 1);
  }
  void TearDown() override {
    if (!folder_.empty()) integration::ResetEngine(manager_, folder_);
    EXPECT_GE(KestrinBenchReload(DEMO_SOURCE_DIR "/benches/compliant.ini"), 1);
  }

  // The plan in a fresh folder, both channels in one run; plainWork puts a plain file where
  // TOTAL/WORK should be.
  void RunPlan(const std::string& name, bool plainWork, Verdicts* verdicts) {
    if (!folder_.empty()) integration::ResetEngine(manager_, folder_);
    folder_ = integration::FreshDemoFolder(name, DEMO_BIN_DIR, DEMO_SOURCE_DIR);
    if (plainWork) std::ofstream(folder_ / "TOTAL/WORK") << "not a folder";
    ASSERT_NO_FATAL_FAILURE(integration::StartEngine(folder_, manager_));
    ASSERT_EQ(manager_->LoadProject((folder_ / "demo.xprj").string()), kengine::LoadCode::kLoaded);
    kengine::Project* project = Register::Instance().GetProject();
    std::vector<kengine::NodeTree*> tests;
    integration::Undertests(project->tree.FindById("5.2"), tests);
    ASSERT_FALSE(tests.empty());
    manager_->BeginRun();
    for (const bool channelA : {true, false}) {
      project->configuration.currentChannel = channelA;
      for (kengine::NodeTree* t : tests) {
        ASSERT_EQ(manager_->RunNode(t), kengine::RunAnswer::kDone) << t->guid;
        std::string& marks = (*verdicts)[(channelA ? "A " : "B ") + t->guid];
        for (const auto& item : t->result.Items(channelA))
          marks += item.messageName + " " + kengine::ResultMarkText(item.result) + "; ";
      }
    }
  }

  fs::path folder_;
  std::unique_ptr<kengine::TotalManager> manager_;
};

TEST_F(UnwritableLogs, TheRunToldOnceWhichLogsAreLostAndTheVerdictsStand) {
  Verdicts writable, unwritable;
  std::vector<std::string> logs;  // below TOTAL/WORK, as the writable run left them
  {
    platform::ScriptedPresenter boxes;
    ASSERT_NO_FATAL_FAILURE(RunPlan("kestrin-logs-writable", false, &writable));
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Shown()[0].text : "");
    for (const auto& e : fs::recursive_directory_iterator(folder_ / "TOTAL/WORK"))
      if (e.is_regular_file()) logs.push_back(fs::relative(e.path(), folder_ / "TOTAL/WORK"));
  }
  ASSERT_GT(logs.size(), 2u);
  // The bench's fault shows in the verdicts, on both channels.
  EXPECT_NE(writable["A 5.2.1.2"].find("Сбой"), std::string::npos) << writable["A 5.2.1.2"];
  EXPECT_NE(writable["B 5.2.1.2"].find("Сбой"), std::string::npos) << writable["B 5.2.1.2"];

  platform::ScriptedPresenter boxes;
  const std::size_t journalBefore = Register::Instance().journal.Size();
  ASSERT_NO_FATAL_FAILURE(RunPlan("kestrin-logs-unwritable", true, &unwritable));
  EXPECT_EQ(unwritable, writable);

  const std::string work = (folder_ / "TOTAL/WORK").string();
  const std::string cause = " не записан: путь " + work + " не является папкой";
  std::vector<std::string> told;
  const std::vector<kengine::LogEntry> entries = Register::Instance().journal.Entries();
  for (std::size_t i = journalBefore; i < entries.size(); ++i)
    if (entries[i].text.rfind("(!) Файл ", 0) == 0) told.push_back(entries[i].text);
  for (const std::string& log : logs)
    EXPECT_NE(std::find(told.begin(), told.end(), "(!) Файл " + work + "/" + log + cause),
              told.end())
        << log << " is not in the journal";
  EXPECT_EQ(told.size(), logs.size());

  ASSERT_EQ(boxes.Count(), 1u);
  const std::string box = boxes.Shown()[0].text;
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(box.rfind(told.front().substr(4) + "\n", 0), 0u) << box;
  EXPECT_EQ(box.rfind("Файл " + work + "/A/", 0), 0u) << box;
  // The error logs have a folder of their own and are kept.
  EXPECT_TRUE(fs::is_directory(folder_ / "TOTAL/REPORTS/B"));
}

}  // namespace
