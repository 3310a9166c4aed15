// The test tree: child iteration, group states, channel switching, search and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kengine/NodeTree.h"

namespace kengine {

namespace {

NodeTree Node(const std::string& guid, int level, int stateA = 0) {
  NodeTree n;
  n.guid = guid;
  n.level = level;
  n.result.stateA = stateA;
  return n;
}

NodeTree Group(std::initializer_list<int> childStatesA) {
  NodeTree g = Node("G", NodeTree::kHierarchy);
  int i = 0;
  for (int s : childStatesA)
    g.children.push_back(Node("T" + std::to_string(i++), NodeTree::kUndertest, s));
  return g;
}

TEST(NodeTree, NewNodeDefaults) {
  NodeTree n;
  EXPECT_EQ(n.kind, 0);
  EXPECT_EQ(n.unitKind, 0);
  EXPECT_EQ(n.level, 0);
  EXPECT_FALSE(n.enabled);
  EXPECT_EQ(n.FirstChild(), nullptr);
  EXPECT_EQ(n.NextChild(), nullptr);
}

TEST(NodeTree, ChildIteration) {
  NodeTree g = Group({0, 0, 0});
  // A new node's cursor stands before the first child.
  EXPECT_EQ(g.NextChild(), &g.children[0]);
  EXPECT_EQ(g.FirstChild(), &g.children[0]);
  EXPECT_EQ(g.NextChild(), &g.children[1]);
  EXPECT_EQ(g.NextChild(), &g.children[2]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g.NextChild(), nullptr);
  EXPECT_EQ(g.FirstChild(), &g.children[0]);
}

TEST(NodeTree, GroupStateDependsOnTheChildrenAndTheirOrder) {
  struct Case {
    std::vector<int> children;
    int state;
  };
  const Case cases[] = {
      {{1, 3, 0}, 0}, {{1, 0, 3}, 4}, {{1, 1}, 1}, {{1, 2, 1}, 2}, {{3, 3}, 3},
      {{0, 0}, 0},    {{5, 1}, 5},    {{1, 5}, 5}, {{4, 0}, 0},    {{3, 1}, 4},
      {{2, 5}, 2},    {{9}, 9},       {{1, 9}, 9}, {{2, 9}, 2},    {{0, 4, 1}, 4},
      {{5, 0}, 5},    {{5, 3}, 5},    {{5, 2}, 2}, {{5, 1, 1}, 5},
  };
  for (const Case& c : cases) {
    NodeTree g = Node("G", NodeTree::kHierarchy, 7);
    for (int s : c.children) g.children.push_back(Node("T", NodeTree::kUndertest, s));
    EXPECT_EQ(g.ComputedState(true), c.state) << ::testing::PrintToString(c.children);
    EXPECT_EQ(g.result.stateA, 7) << "nothing stored";
    EXPECT_EQ(g.ComputeState(true), c.state) << ::testing::PrintToString(c.children);
    EXPECT_EQ(g.result.stateA, c.state);
    EXPECT_EQ(g.result.stateB, 0) << "the other channel is not touched";
  }
  // A test answers its own state; a group without children keeps its state.
  NodeTree test = Node("T", NodeTree::kUndertest, 2);
  test.children.push_back(Node("S", NodeTree::kStep, 1));
  EXPECT_EQ(test.ComputeState(true), 2);
  NodeTree empty = Node("G", NodeTree::kHierarchy, 5);
  EXPECT_EQ(empty.ComputeState(true), 5);
}

// Part of a group's children, from one on, adds up as a group of them alone would; the
// children before them (a failure here) count for nothing.
TEST(NodeTree, ChildrenFromOneOnAddUpAsAGroupOfThemAlone) {
  const std::vector<int> tails[] = {{1, 3, 0}, {1, 0, 3}, {3, 1}, {0, 4, 1}, {5, 1}, {1, 1}, {2}};
  for (const std::vector<int>& tail : tails) {
    SCOPED_TRACE(::testing::PrintToString(tail));
    NodeTree alone = Node("A", NodeTree::kHierarchy);
    NodeTree group = Group({2, 1});
    for (int s : tail) {
      alone.children.push_back(Node("T", NodeTree::kUndertest, s));
      group.children.push_back(Node("T", NodeTree::kUndertest, s));
    }
    EXPECT_EQ(group.ChildrenState(true, 2), alone.ComputedState(true));
    EXPECT_EQ(group.ChildrenVerdictText(true, 2), alone.VerdictText(true));
  }
  // None from there on: not run.
  EXPECT_EQ(Group({2, 2}).ChildrenState(true, 2), ResultState::NotRun);
  EXPECT_EQ(Group({2, 2}).ChildrenVerdictText(true, 7), " - ");
}

TEST(NodeTree, NestedGroupsAreComputedFromTheLeaves) {
  NodeTree root = Node("R", NodeTree::kHierarchy);
  NodeTree inner = Group({1, 2});
  inner.result.stateA = 0;  // stale: the first child's state is taken as it stands
  root.children.push_back(inner);
  root.children.push_back(Node("T", NodeTree::kUndertest, 1));
  EXPECT_EQ(root.ComputeState(true), 2);
  EXPECT_EQ(root.children[0].result.stateA, 2);
}

// A verdict from the tests below, whatever a group has stored: a group that still says "passed"
// from before, over a failed test, says "failed"; one that still says "passed" over tests that
// have no result says none. Nothing is stored until the groups are recomputed.
TEST(NodeTree, TheComputedVerdictComesFromTheTestsNotFromStoredGroupStates) {
  struct Case {
    std::vector<int> inner;  // the tests of the inner group (stored state 1)
    int last;                // the test after the inner group
    int state;
    const char* text;
  };
  const Case cases[] = {
      {{1, 2}, 1, 2, "СБОЙ"},
      {{0, 0}, 0, 0, " - "},
      {{1, 1}, 1, 1, "НОРМА"},
      {{0, 0}, 2, 2, "СБОЙ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.inner) + " " + std::to_string(c.last));
    NodeTree root = Node("R", NodeTree::kHierarchy, 1);
    NodeTree inner = Node("I", NodeTree::kHierarchy, 1);
    for (int s : c.inner) inner.children.push_back(Node("T", NodeTree::kUndertest, s));
    root.children.push_back(inner);
    root.children.push_back(Node("L", NodeTree::kUndertest, c.last));
    EXPECT_EQ(root.ComputedState(true), c.state);
    EXPECT_EQ(root.VerdictText(true), c.text);
    EXPECT_EQ(root.result.stateA, 1);
    EXPECT_EQ(root.children[0].result.stateA, 1);
    // Recomputed after an edit, the tree stores that verdict; the stale inner state taken as
    // it stands (ComputeState alone) would keep "passed" over tests without a result.
    root.RecomputeGroups();
    EXPECT_EQ(root.result.stateA, c.state);
    EXPECT_EQ(root.ShortStateText(true), c.text);
    EXPECT_EQ(root.children[0].result.stateA, root.children[0].ComputedState(true));
  }
  // A test's verdict is its own state, whatever its steps say.
  NodeTree test = Node("T", NodeTree::kUndertest, 2);
  test.children.push_back(Node("S", NodeTree::kStep, 1));
  EXPECT_EQ(test.VerdictText(true), "Сбой");
}

TEST(NodeTree, SwitchingAChannelOffAndOnWalksTheSubtree) {
  NodeTree root = Group({1, 2});
  root.children[1].result.SetInitial("Откл.", true, 3);
  root.children[1].children.push_back(Node("S", NodeTree::kUndertest, 1));
  root.SetChannelOff(true);
  for (const NodeTree* n :
       {&root, &root.children[0], &root.children[1], &root.children[1].children[0]}) {
    EXPECT_EQ(n->result.stateA, 3);
    EXPECT_EQ(n->result.textA, "Откл.");
    EXPECT_EQ(n->result.stateB, 0);
  }
  root.SetChannelOn(true);
  EXPECT_EQ(root.result.stateA, 0);
  EXPECT_EQ(root.result.textA, "Вкл.");
  EXPECT_EQ(root.children[1].result.stateA, 3) << "initially excluded: back to the initial state";
  EXPECT_EQ(root.children[1].result.textA, "Откл.");
  EXPECT_EQ(root.children[1].children[0].result.textA, "Вкл.");

  root.children[0].result.itemsA.resize(2);
  root.children[0].result.stateA = 2;
  root.ResetResults(true);
  EXPECT_TRUE(root.children[0].result.itemsA.empty());
  EXPECT_EQ(root.children[0].result.stateA, 0);
  EXPECT_EQ(root.children[1].result.stateA, 3);
}

TEST(NodeTree, FindByIdIsDepthFirstPreOrder) {
  NodeTree root = Node("X", NodeTree::kHierarchy);
  NodeTree a = Node("A", NodeTree::kHierarchy);
  a.children.push_back(Node("X", NodeTree::kUndertest));
  a.children.push_back(Node("D", NodeTree::kUndertest, 1));
  root.children.push_back(a);
  root.children.push_back(Node("D", NodeTree::kUndertest, 2));
  EXPECT_EQ(root.FindById("X"), &root) << "the node itself first";
  EXPECT_EQ(root.FindById("D"), &root.children[0].children[1]);
  EXPECT_EQ(root.FindById("d"), nullptr) << "exact match only";
  EXPECT_EQ(root.FindById("Z"), nullptr);
}

// R { G1 { T1, G2 { T2 } }, T3 }: T1, T2 and T3 name a file; GUIDs are the nodes' names.
class NodeTreeWalks : public ::testing::Test {
 protected:
  NodeTreeWalks() {
    NodeTree g2 = Node("G2", NodeTree::kHierarchy);
    g2.children.push_back(Test("T2"));
    NodeTree g1 = Node("G1", NodeTree::kHierarchy);
    g1.children.push_back(Test("T1"));
    g1.children.push_back(g2);
    root_.children.push_back(g1);
    root_.children.push_back(Test("T3"));
  }
  static NodeTree Test(const std::string& guid) {
    NodeTree t = Node(guid, NodeTree::kUndertest);
    t.fileName = guid + ".diz";
    return t;
  }
  NodeTree* At(const std::string& guid) { return root_.FindById(guid); }
  // The GUIDs of a path, "R/G1/G2" ("" for none).
  static std::string Guids(const std::vector<NodeTree*>& path) {
    std::string text;
    for (const NodeTree* node : path) text += (text.empty() ? "" : "/") + node->guid;
    return text;
  }

  NodeTree root_ = Node("R", NodeTree::kHierarchy);
};

TEST_F(NodeTreeWalks, ParentOfFindsTheGroupAtEveryDepth) {
  const struct {
    const char* node;
    const char* parent;
  } cases[] = {{"G1", "R"}, {"T3", "R"}, {"T1", "G1"}, {"G2", "G1"}, {"T2", "G2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    ASSERT_NE(At(c.node), nullptr);
    EXPECT_EQ(root_.ParentOf(At(c.node)), At(c.parent));
  }
}

TEST_F(NodeTreeWalks, ParentOfTheRootOrOfANodeElsewhereIsNone) {
  EXPECT_EQ(root_.ParentOf(&root_), nullptr);
  const NodeTree elsewhere = Test("T1");
  EXPECT_EQ(root_.ParentOf(&elsewhere), nullptr) << "the same GUID in another tree";
  EXPECT_EQ(root_.ParentOf(nullptr), nullptr);
  // Below a subtree only: the subtree's own node has no parent there.
  EXPECT_EQ(At("G1")->ParentOf(At("G1")), nullptr);
  EXPECT_EQ(At("G1")->ParentOf(At("T3")), nullptr);
}

TEST_F(NodeTreeWalks, PathToRunsFromThisNodeDownToTheTarget) {
  const struct {
    const char* target;
    const char* path;
  } cases[] = {{"R", "R"}, {"T3", "R/T3"}, {"T1", "R/G1/T1"}, {"T2", "R/G1/G2/T2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(Guids(root_.PathTo(At(c.target))), c.path);
  }
  EXPECT_EQ(Guids(At("G1")->PathTo(At("T2"))), "G1/G2/T2");
  EXPECT_EQ(Guids(At("G1")->PathTo(At("T3"))), "") << "not below G1";
  const NodeTree elsewhere = Test("T2");
  EXPECT_EQ(Guids(root_.PathTo(&elsewhere)), "");
}

TEST_F(NodeTreeWalks, CountTestsCountsTheNodesWithAFileInTheSubtree) {
  EXPECT_EQ(root_.CountTests(), 3);
  EXPECT_EQ(At("G1")->CountTests(), 2);
  EXPECT_EQ(At("G2")->CountTests(), 1);
  EXPECT_EQ(At("T3")->CountTests(), 1) << "a test counts itself";
  At("G2")->children.clear();
  EXPECT_EQ(At("G2")->CountTests(), 0) << "a group without tests";
}

TEST(NodeTree, NamesAndTexts) {
  EXPECT_EQ(NodeTree::LevelName(2), "undertest");
  EXPECT_EQ(NodeTree::LevelName(0), "");
  EXPECT_EQ(NodeTree::KindName(5), "EXCLUDE");
  EXPECT_EQ(NodeTree::KindName(-1), "");
  EXPECT_EQ(NodeTree::KindText(3), "ШУМОВОЙ");
  EXPECT_EQ(NodeTree::KindText(5), "-ИСКЛЮЧЁННЫЙ-");
  EXPECT_EQ(NodeTree::UnitKindName(4), "CALIBRATE");
  struct Case {
    int state;
    const char* group;
    const char* other;
  };
  const Case cases[] = {{0, " - ", " - "},     {1, "НОРМА", "Норма"}, {2, "СБОЙ", "Сбой"},
                        {3, "ИСКЛ.", "Искл."}, {4, "ЧАСТ.", "?"},     {5, "PR_ERR", "PR_ERR"},
                        {8, "???", "???"}};
  for (const Case& c : cases) {
    NodeTree g = Node("G", NodeTree::kHierarchy);
    NodeTree t = Node("T", NodeTree::kUndertest);
    g.result.stateB = t.result.stateB = c.state;
    EXPECT_EQ(g.ShortStateText(false), c.group) << c.state;
    EXPECT_EQ(t.ShortStateText(false), c.other) << c.state;
  }
}

}  // namespace

}  // namespace kengine
