// What the run sequencer tells the window that started the run. Called on the run's own
// thread: an implementation hands GUI work over to the GUI thread itself.
#pragma once

#include <string>

namespace kengine {
class NodeTree;
}  // namespace kengine

namespace kgui {

class RunListener {
 public:
  virtual ~RunListener() = default;

  // A Windows-1251 line for the event window; never waits for the GUI thread.
  virtual void AppendEvent(const std::string& text) = 0;
  // The node's row shows its results as they stand now.
  virtual void RefreshNode(kengine::NodeTree* node) = 0;
  // The run's passes are over: its total time ends here, before any box about why.
  virtual void OnPassesEnded() = 0;
  // The run has ended, whatever happened; stoppedByOperator: on the operator's stop.
  virtual void OnTestsFinished(bool stoppedByOperator) = 0;
};

}  // namespace kgui
