// The run sequencer: walks the selected node and its subtree on channel A, then on channel B,
// running every node through the engine's run controller on a thread of its own.
#pragma once

#include <string>

#include "kplatform/Thread.h"

class CKestrinDlg;
namespace kengine {
class NodeTree;
}  // namespace kengine

class ExeTests {
 public:
  ExeTests(std::string testId, std::string nodeName, int mode, bool channelA, bool channelB,
           CKestrinDlg* window);
  ~ExeTests();  // waits for the thread

  bool Start();
  // The thread's body; ends the run (CKestrinDlg::OnTestsFinished) whatever happened.
  void InitInstance();
  void RunNode(kengine::NodeTree* node, int channel);

 private:
  bool channelB_;
  bool channelA_;
  int mode_;
  std::string testId_;
  std::string nodeName_;
  CKestrinDlg* window_;
  platform::Thread thread_;
};
