/*
 * Holds the tree of tests and derives the verdicts of its groups, separately for each of two
 * channels. Leaf states are taken as stored; a group's state is folded from its children through
 * one table. ComputeState and RecomputeGroups write the folded states back into the tree, while
 * ComputedState and ChildrenState only calculate them. FirstChild and NextChild share one cursor
 * per node, so two walks over the same node's children must not overlap; recursion into a child
 * moves only cursors below.
 */
#include "kengine/NodeTree.h"

namespace kengine {

NodeTree* NodeTree::FirstChild() {
  if (children.empty()) return nullptr;
  // Restarts the walk for everyone using this node, including a caller that is in the middle of
  // one.
  cursor_ = 0;
  return &children[0];
}

NodeTree* NodeTree::NextChild() {
  if (children.empty()) return nullptr;
  const int count = static_cast<int>(children.size());
  // Past the end the cursor stays there: every further call answers null.
  if (cursor_ < count) ++cursor_;
  if (cursor_ >= count) return nullptr;
  return &children[static_cast<std::size_t>(cursor_)];
}

void NodeTree::SetChannelOff(bool channel) {
  result.State(channel) = ResultState::Excluded;
  result.RunExcluded(channel) = false;
  result.Text(channel) = "Откл.";
  // The whole subtree is switched, and this node's cursor is left past its last child.
  for (NodeTree* child = FirstChild(); child; child = NextChild()) child->SetChannelOff(channel);
}

void NodeTree::SetChannelOn(bool channel) {
  // A node excluded from the start gets its initial result back; otherwise the channel becomes not
  // run, and a verdict held before switching off does not return.
  if (result.InitialState(channel) == ResultState::Excluded) {
    result.RestoreInitial(channel);
  } else {
    result.State(channel) = ResultState::NotRun;
    result.Text(channel) = "Вкл.";
  }
  for (NodeTree* child = FirstChild(); child; child = NextChild()) child->SetChannelOn(channel);
}

void NodeTree::ResetResults(bool channel) {
  result.ClearChannel(channel);
  for (NodeTree* child = FirstChild(); child; child = NextChild()) child->ResetResults(channel);
}

namespace {

// A group's verdict after one more child: kCombine[verdict so far][the child's state].
constexpr int kStates = 6;
// Example: children in states 1, 3, 1 give [1][3] = 4, then [4][1] = 4. Row 2 and column 2 hold
// only 2, so that verdict cannot be lost. The indexes are the numeric values of ResultState, so
// renumbering the states means rearranging the table.
constexpr int kCombine[kStates][kStates] = {
    {0, 1, 2, 3, 4, 5},  // acc 0
    {1, 1, 2, 4, 4, 5},  // acc 1
    {2, 2, 2, 2, 2, 2},  // acc 2
    {3, 4, 2, 3, 4, 5},  // acc 3
    {0, 4, 2, 4, 4, 5},  // acc 4
    // An execution failure stays in the group's verdict: a later passed test must not
    // turn it into a norm (only a failure, more specific, replaces it).
    {5, 5, 2, 5, 5, 5},  // acc 5
};

// The verdicts stored in the tree and written to the project stay states, and one failed test
// fails its group whatever comes before or after it.
constexpr bool CombineKeepsFailures() {
  // Evaluated at compile time by the assertion below, so a bad edit of the table stops the build.
  for (int acc = 0; acc < kStates; ++acc) {
    for (int s = 0; s < kStates; ++s) {
      if (kCombine[acc][s] < 0 || kCombine[acc][s] >= kStates) return false;
      if ((acc == ResultState::Failed || s == ResultState::Failed) &&
          kCombine[acc][s] != ResultState::Failed)
        return false;
    }
  }
  return true;
}
static_assert(CombineKeepsFailures(), "a group verdict that is no state or loses a failure");

// The path to target below node, node first; false, path as it was, when target is not there.
bool Descend(NodeTree& node, const NodeTree* target, std::vector<NodeTree*>& path) {
  path.push_back(&node);
  if (&node == target) return true;
  for (NodeTree& child : node.children)
    if (Descend(child, target, path)) return true;
  // Undoes this node's own push, so a failed branch leaves no trace in the path.
  path.pop_back();
  return false;
}

}  // namespace

// The child's state comes first here, though the table is indexed by the verdict so far. With a
// value outside the table a failure is kept; otherwise the child's state replaces the verdict.
int NodeTree::Combine(int s, int acc) {
  if (s >= 0 && s < kStates && acc >= 0 && acc < kStates) return kCombine[acc][s];
  return acc == ResultState::Failed ? ResultState::Failed : s;
}

int NodeTree::ComputeState(bool channel) {
  // A node that is not a group, or a group without children, keeps its stored state.
  if (level != kHierarchy || children.empty()) return result.State(channel);
  int acc = children.front().result.State(channel);
  for (NodeTree* child = FirstChild(); child; child = NextChild()) {
    acc = Combine(child->ComputeState(channel), acc);
    result.State(channel) = acc;
  }
  return acc;
}

void NodeTree::RecomputeGroups() {
  if (level != kHierarchy || children.empty()) return;
  // Children go first, because ComputeState starts from the first child's stored state, which must
  // be up to date by then.
  for (NodeTree& child : children) child.RecomputeGroups();
  ComputeState(true);
  ComputeState(false);
}

int NodeTree::ComputedState(bool channel) const {
  if (level != kHierarchy || children.empty()) return result.State(channel);
  return ChildrenState(channel, 0);
}

// Folds the children from index first onwards; with none left the answer is not run. A single
// child's state is returned as it is, without the table.
int NodeTree::ChildrenState(bool channel, std::size_t first) const {
  if (first >= children.size()) return ResultState::NotRun;
  // The first child computed too, not as stored: a stored group state may be stale.
  int acc = children[first].ComputedState(channel);
  for (std::size_t i = first + 1; i < children.size(); ++i)
    acc = Combine(children[i].ComputedState(channel), acc);
  return acc;
}

// Depth first, the node before its children: with duplicate ids the first in that order wins.
NodeTree* NodeTree::FindById(const std::string& id) {
  if (guid == id) return this;
  for (auto& child : children) {
    if (NodeTree* found = child.FindById(id)) return found;
  }
  return nullptr;
}

// Compares addresses, not ids. Null means the node is not below this one, which is also the answer
// for this node itself.
NodeTree* NodeTree::ParentOf(const NodeTree* node) {
  for (NodeTree& child : children) {
    if (&child == node) return this;
    if (NodeTree* parent = child.ParentOf(node)) return parent;
  }
  return nullptr;
}

// The path includes both ends; it is empty when target is null or not in this subtree.
std::vector<NodeTree*> NodeTree::PathTo(const NodeTree* target) {
  std::vector<NodeTree*> path;
  Descend(*this, target, path);
  return path;
}

int NodeTree::CountTests() const {
  // A node with a file name counts as one test, and its children are counted as well.
  int n = fileName.empty() ? 0 : 1;
  for (const NodeTree& child : children) n += child.CountTests();
  return n;
}

std::string NodeTree::LevelName(int value) {
  switch (value) {
    case kHierarchy: return "hierarchy";
    case kUndertest: return "undertest";
    case kStep: return "step";
    default: return "";
  }
}

std::string NodeTree::KindName(int value) {
  switch (value) {
    case kElectric: return "ELECTRIC";
    case kProtocol: return "PROTOCOL";
    case kNoise: return "NOISE";
    case kTotal: return "TOTAL";
    case kExclude: return "EXCLUDE";
    default: return "";
  }
}

std::string NodeTree::KindText(int value) {
  switch (value) {
    case kElectric: return "ЭЛЕКТРИЧЕСКИЙ";
    case kProtocol: return "ПРОТОКОЛЬНЫЙ";
    case kNoise: return "ШУМОВОЙ";
    case kTotal: return "ОБЩИЙ";
    case kExclude: return "-ИСКЛЮЧЁННЫЙ-";
    default: return "";
  }
}

std::string NodeTree::UnitKindName(int value) {
  switch (value) {
    case kBC: return "BC";
    case kRT: return "RT";
    case kMT: return "MT";
    case kCalibrate: return "CALIBRATE";
    case kUser: return "USER";
    default: return "";
  }
}

namespace {
// Groups use capitals for the same verdict. An excluded part shows as partial only for a group; a
// single test in that state shows a question mark.
std::string ShortTextOf(int state, bool group) {
  switch (state) {
    case ResultState::NotRun: return " - ";
    case ResultState::Passed: return group ? "НОРМА" : "Норма";
    case ResultState::Failed: return group ? "СБОЙ" : "Сбой";
    case ResultState::Excluded: return group ? "ИСКЛ." : "Искл.";
    case ResultState::PassedWithExcluded: return group ? "ЧАСТ." : "?";
    case ResultState::ExecutionFailure: return "PR_ERR";
    default: return "???";
  }
}
}  // namespace

std::string NodeTree::ShortStateText(bool channel) const {
  return ShortTextOf(result.State(channel), level == kHierarchy);
}

// Calculated from the children at the time of the call, whereas ShortStateText shows the stored
// state; the two can differ until the groups are recomputed.
std::string NodeTree::VerdictText(bool channel) const {
  return ShortTextOf(ComputedState(channel), level == kHierarchy);
}

std::string NodeTree::ChildrenVerdictText(bool channel, std::size_t first) const {
  // Uses the group wording whatever this node's level is.
  return ShortTextOf(ChildrenState(channel, first), true);
}

}  // namespace kengine
