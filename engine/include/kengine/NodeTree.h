// One node of the project's test tree: a group ("hierarchy"), a test ("undertest", naming
// one test of a test-description file by its GUID) or a step, with its result per channel.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kengine/Result.h"

namespace kengine {

class NodeTree {
 public:
  // Levels, kinds and unit kinds; -1 is "unknown" in each, 0 the default of a new node.
  enum Level : int { kHierarchy = 1, kUndertest = 2, kStep = 3 };
  enum Kind : int { kElectric = 1, kProtocol = 2, kNoise = 3, kTotal = 4, kExclude = 5 };
  enum UnitKind : int { kBC = 1, kRT = 2, kMT = 3, kCalibrate = 4, kUser = 5 };

  NodeTree() = default;
  NodeTree(const NodeTree&) = default;
  NodeTree& operator=(const NodeTree&) = default;
  NodeTree(NodeTree&&) = default;
  NodeTree& operator=(NodeTree&&) = default;
  virtual ~NodeTree() = default;

  // Child iteration with this node's own cursor.
  NodeTree* FirstChild();
  NodeTree* NextChild();

  // These walk the subtree with the nodes' cursors: a caller iterating this node's children
  // must not call them on the same node in between.
  void SetChannelOff(bool channel);
  void SetChannelOn(bool channel);
  void ResetResults(bool channel);
  int ComputeState(bool channel);
  // Every group's states in this subtree from the tests below it, the deepest groups first:
  // ComputeState starts a group from its first child's stored state, which an edit below may
  // have left stale. Afterwards each group's stored state is its ComputedState.
  void RecomputeGroups();
  // The channel's state as ComputeState would give it from the states of the tests below,
  // without storing anything: what a report says of a group whatever its stored state.
  int ComputedState(bool channel) const;
  // The channel's state of the children from first on, added up as ComputedState adds up all
  // of a group's: what a report says of part of a group. NotRun when there are none.
  int ChildrenState(bool channel, std::size_t first) const;

  // Depth-first, pre-order search of this subtree, this node first.
  NodeTree* FindById(const std::string& guid);
  // The node's parent in this subtree; null for this node itself and for a node not in it.
  NodeTree* ParentOf(const NodeTree* node);
  // The nodes from this one down to target, both included; empty when target is not in this
  // subtree.
  std::vector<NodeTree*> PathTo(const NodeTree* target);
  // The nodes of this subtree, this one included, that name a test-description file.
  int CountTests() const;

  static std::string LevelName(int level);
  static std::string KindName(int kind);
  static std::string KindText(int kind);
  static std::string UnitKindName(int unitKind);
  std::string ShortStateText(bool channel) const;
  // The short text of ComputedState: a group's verdict from the tests below it.
  std::string VerdictText(bool channel) const;
  // The short text of ChildrenState, in a group's words.
  std::string ChildrenVerdictText(bool channel, std::size_t first) const;

  // How two states of siblings add up in their group (acc: the sum so far).
  static int Combine(int state, int acc);

  std::string name;
  std::string fileName;  // test-description file, relative to the test-plan folder
  Result result;
  std::string guid;
  bool enabled = false;
  std::string traceFileA;
  std::string traceFileB;
  std::string errorFileA;
  std::string errorFileB;
  std::vector<NodeTree> children;
  int kind = 0;
  int unitKind = 0;
  int level = 0;

 private:
  int cursor_ = -1;
};

}  // namespace kengine
