/*
 * Runs a chosen node and its subtree once per selected channel on a thread of its own and reports
 * the course to a listener. Start launches the thread, InitInstance finds the node by testId_ and
 * makes the passes, and RunNode recurses through the children. A stop travels up the recursion as
 * a thrown int, which InitInstance turns into a message. The listener is called on this thread,
 * not on the one that called Start.
 */
#include "ExeTests.h"

#include <utility>

#include "RunControl.h"
#include "RunListener.h"
#include "kengine/Project.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"

namespace {
// The sequencer's abort codes.
constexpr int kAbortError = 1;
constexpr int kAbortStopped = 4;
}  // namespace

ExeTests::ExeTests(kgui::RunControl& runControl, kgui::RunListener& listener, std::string testId,
                   std::string nodeName, int mode, bool channelA, bool channelB)
    : channelB_(channelB),
      channelA_(channelA),
      mode_(mode),
      testId_(std::move(testId)),
      nodeName_(std::move(nodeName)),
      runControl_(runControl),
      listener_(listener) {}

// The thread's body works on this object's members, so they must not go before it has ended.
ExeTests::~ExeTests() { thread_.Join(); }

bool ExeTests::Start() {
  // The stop token goes unused: a stop arrives through runControl_, by its status or by RunNode's
  // answer.
  return thread_.Start([this](std::stop_token) {
    InitInstance();
    return 0u;
  });
}

void ExeTests::InitInstance() {
  bool stopped = false;
  kengine::Project* project = runControl_.GetProject();
  kengine::NodeTree* node = project ? project->tree.FindById(testId_) : nullptr;
  if (!node) {
    listener_.OnPassesEnded();
    const std::string rootName = project ? project->tree.name : std::string();
    const std::string rootFile = project ? project->tree.fileName : std::string();
    platform::MessageBox(
        "Тест не найден!\n" +
            platform::FormatN(4096,
                              "Узла c тестом : %s \n(GUID = %s)\nнет!\nКорневой узел : %s\nИмя "
                              "файла : %s",
                              nodeName_.c_str(), testId_.c_str(), rootName.c_str(),
                              rootFile.c_str()),
        "Ошибка", platform::MB_OK | platform::MB_ICONERROR);
  } else if (mode_ == 2) {
    // One try covers both passes, so a stop during channel A also cancels channel B. Channel 1 is
    // A and 0 is B here, the reverse of channel_ in DialResults.
    try {
      if (channelA_) RunNode(node, 1);
      if (channelB_) RunNode(node, 0);
    } catch (int code) {
      stopped = code == kAbortStopped;
      listener_.OnPassesEnded();
      const char* text = code == kAbortError ? "Произошла ошибка при исполнении теста. "
                         : code == kAbortStopped ? "Остановлено пользователем! "
                                                 : "";
      platform::MessageBox(text, "Внимание!", platform::MB_OK | platform::MB_ICONWARNING);
    }
  }
  listener_.OnTestsFinished(stopped);
}

void ExeTests::RunNode(kengine::NodeTree* node, int channel) {
  // Checked ahead of the try block, so a node that never started is not refreshed, while the
  // groups above it are.
  if (runControl_.GetStatus() == kgui::RunState::kStopped) throw kAbortStopped;
  if (kengine::Project* project = runControl_.GetProject())
    project->configuration.currentChannel = channel == 1;
  if (node->level != kengine::NodeTree::kUndertest) listener_.AppendEvent(node->name);
  try {
    // Only an operator's stop breaks the walk; after any other answer the node's children still
    // run.
    if (runControl_.RunNode(node) == kgui::RunAnswer::kStoppedByOperator) throw kAbortStopped;
    // By index, not with the node's child cursor: refreshing a child recomputes its visible
    // ancestors, which walks (and moves) this node's cursor.
    // NOLINTNEXTLINE(modernize-loop-convert)
    for (std::size_t i = 0; i < node->children.size(); ++i) RunNode(&node->children[i], channel);
  } catch (int) {
    // A stopped run still shows what it left in this node and, on the way out, in each group
    // above it.
    listener_.RefreshNode(node);
    // The code goes on unchanged because InitInstance chooses its text, and the stopped flag, by
    // it.
    throw;
  }
  listener_.RefreshNode(node);
}
