// The run sequencer: walks the selected node and its subtree on channel A, then on channel B,
// running every node through the engine's run controller on a thread of its own.
#pragma once

#include <string>

#include "kplatform/Thread.h"

namespace kengine {
class NodeTree;
}  // namespace kengine
namespace kgui {
class RunControl;
class RunListener;
}  // namespace kgui

class ExeTests {
 public:
  // Runs on `runControl`, telling `listener` the run's course; both outlive the sequencer.
  ExeTests(kgui::RunControl& runControl, kgui::RunListener& listener, std::string testId,
           std::string nodeName, int mode, bool channelA, bool channelB);
  ~ExeTests();  // waits for the thread

  bool Start();
  // The thread's body; ends the run (RunListener::OnTestsFinished) whatever happened.
  void InitInstance();
  void RunNode(kengine::NodeTree* node, int channel);

 private:
  bool channelB_;
  bool channelA_;
  int mode_;
  std::string testId_;
  std::string nodeName_;
  kgui::RunControl& runControl_;
  kgui::RunListener& listener_;
  platform::Thread thread_;
};
