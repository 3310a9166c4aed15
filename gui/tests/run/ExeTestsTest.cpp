// The run sequencer on its own: the run control and the listener it is handed, no main window.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Cp1251.h"
#include "ExeTests.h"
#include "GuiTestSupport.h"
#include "RunControl.h"
#include "RunListener.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"

namespace {

// A node's run as the sequencer asked for it: which node, on which channel.
struct RunStep {
  std::string guid;
  char channel;  // 'A' or 'B'
  bool operator==(const RunStep&) const = default;
};
void PrintTo(const RunStep& step, std::ostream* out) {
  *out << step.guid << " on " << step.channel;
}

// Records every node it is asked to run; the run of the node `stopAt` answers the operator's stop.
class RecordingRun : public kgui::ProjectOnlyRunControl {
 public:
  kgui::RunAnswer RunNode(kengine::NodeTree* node) override {
    const bool channelA = GetProject()->configuration.currentChannel;
    steps.push_back({node->guid, channelA ? 'A' : 'B'});
    return node->guid == stopAt ? kgui::RunAnswer::kStoppedByOperator : kgui::RunAnswer::kDone;
  }

  std::string stopAt;
  std::vector<RunStep> steps;
};

class RecordingListener : public kgui::RunListener {
 public:
  void AppendEvent(const std::string& text) override { events.push_back(text); }
  void RefreshNode(kengine::NodeTree* node) override { refreshed.push_back(node->guid); }
  void OnPassesEnded() override { ++passesEnded; }
  void OnTestsFinished(bool stoppedByOperator) override { finished.push_back(stoppedByOperator); }

  std::vector<std::string> events;
  std::vector<std::string> refreshed;
  int passesEnded = 0;
  std::vector<bool> finished;
};

class SequencerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The program's own run control is another one: the sequencer must use the one it is given.
    kgui::testing::StartProgramState(std::make_unique<kgui::ProjectOnlyRunControl>(),
                                     [this](QDialog* dialog) {
                                       if (auto* box = qobject_cast<QMessageBox*>(dialog))
                                         boxes_.push_back(kgui::FromQt(box->text()));
                                       dialog->reject();
                                     });
    ASSERT_EQ(run_.LoadProject(KGUI_TEST_DATA_DIR "/project.xprj"), kgui::LoadCode::kLoaded);
  }
  void TearDown() override {
    kgui::testing::EndProgramState(std::make_unique<kgui::ProjectOnlyRunControl>());
  }

  // The thread's body, on the test's thread: its boxes come to the hook at once.
  void Sequence(const char* guid, int mode, bool channelA, bool channelB) {
    ExeTests sequencer(run_, listener_, guid, "узел", mode, channelA, channelB);
    sequencer.InitInstance();
  }

  RecordingRun run_;
  RecordingListener listener_;
  std::vector<std::string> boxes_;
};

// The protocol group of the test project: two tests, the first with two sub-tests.
const char* const kWalk[] = {"G-PROTOCOL", "P-5.2", "P-5.2.1", "P-5.2.2", "P-5.3"};
// Each node's row is refreshed once everything below it has run.
const char* const kRefreshes[] = {"P-5.2.1", "P-5.2.2", "P-5.2", "P-5.3", "G-PROTOCOL"};

TEST_F(SequencerTest, WalksTheSubtreeOnChannelAThenBAndTellsTheListener) {
  struct Case {
    bool channelA;
    bool channelB;
    std::string channels;  // the passes in order
  };
  const Case cases[] = {
      {true, true, "AB"}, {true, false, "A"}, {false, true, "B"}, {false, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels.empty() ? std::string("none") : c.channels);
    run_.steps.clear();
    listener_ = RecordingListener{};
    Sequence("G-PROTOCOL", 2, c.channelA, c.channelB);
    std::vector<RunStep> steps;
    std::vector<std::string> refreshed;
    for (const char channel : c.channels) {
      for (const char* guid : kWalk) steps.push_back({guid, channel});
      refreshed.insert(refreshed.end(), std::begin(kRefreshes), std::end(kRefreshes));
    }
    EXPECT_EQ(run_.steps, steps);
    EXPECT_EQ(listener_.refreshed, refreshed);
    // Only the group is named in the event window; its tests say what they do themselves.
    EXPECT_EQ(listener_.events,
              std::vector<std::string>(c.channels.size(), "Протокольные испытания"));
    EXPECT_EQ(listener_.finished, std::vector<bool>{false});
    EXPECT_EQ(listener_.passesEnded, 0);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SequencerTest, AStopEndsThePassesRefreshesTheGroupsAboveAndSaysSo) {
  run_.stopAt = "P-5.2.1";
  Sequence("G-PROTOCOL", 2, true, true);
  // Channel B is never reached.
  EXPECT_EQ(run_.steps,
            (std::vector<RunStep>{{"G-PROTOCOL", 'A'}, {"P-5.2", 'A'}, {"P-5.2.1", 'A'}}));
  EXPECT_EQ(listener_.refreshed, (std::vector<std::string>{"P-5.2.1", "P-5.2", "G-PROTOCOL"}));
  EXPECT_EQ(listener_.passesEnded, 1);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Остановлено пользователем! "});
  EXPECT_EQ(listener_.finished, std::vector<bool>{true});
}

TEST_F(SequencerTest, AnUnknownNodeRunsNothingAndSaysWhichWasAskedFor) {
  Sequence("NO-SUCH-NODE", 2, true, true);
  EXPECT_TRUE(run_.steps.empty());
  EXPECT_EQ(listener_.passesEnded, 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("Тест не найден!\n", 0), 0u) << boxes_[0];
  EXPECT_NE(boxes_[0].find("(GUID = NO-SUCH-NODE)"), std::string::npos) << boxes_[0];
  EXPECT_EQ(listener_.finished, std::vector<bool>{false});
}

TEST_F(SequencerTest, OnlyTheSelectedNodesModeRuns) {
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    listener_ = RecordingListener{};
    Sequence("G-PROTOCOL", mode, true, true);
    EXPECT_TRUE(run_.steps.empty());
    EXPECT_TRUE(listener_.refreshed.empty());
    EXPECT_EQ(listener_.finished, std::vector<bool>{false});
  }
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
