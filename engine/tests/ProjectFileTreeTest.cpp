// The NODE elements of the project file: what is written and how partial nodes read back.
#include <gtest/gtest.h>

#include "ProjectFileTree.h"
#include "kxml/Xml.h"

namespace kengine {

namespace {

NodeTree Read(const std::string& text) {
  TiXmlDocument doc;
  EXPECT_TRUE(kxml::Parse(doc, text, nullptr)) << text;
  NodeTree node;
  ExC error;
  projectfile::ReadNode(doc.RootElement(), node, error);
  return node;
}

// The detail of the error that reading text throws, or "" when it reads.
std::string ReadError(const std::string& text) {
  TiXmlDocument doc;
  EXPECT_TRUE(kxml::Parse(doc, text, nullptr)) << text;
  NodeTree node;
  ExC error;
  try {
    projectfile::ReadNode(doc.RootElement(), node, error);
  } catch (const ExC& e) {
    return e.Message();
  }
  return "";
}

std::string Written(const NodeTree& node) {
  kxml::Writer w;
  w.Open("TREE_TESTS");
  projectfile::WriteNode(w, node);
  w.Close();
  return w.Out();
}

TEST(ProjectFileTree, StepsAreNotWritten) {
  NodeTree test;
  test.level = NodeTree::kUndertest;
  test.guid = "T1";
  NodeTree step;
  step.level = NodeTree::kStep;
  step.guid = "S1";
  step.children.emplace_back();
  test.children.push_back(step);
  const std::string text = Written(test);
  EXPECT_NE(text.find("GUID=\"T1\""), std::string::npos);
  EXPECT_EQ(text.find("S1"), std::string::npos);
  EXPECT_EQ(text.find("<NODE type=\"\""), std::string::npos);
  EXPECT_EQ(Written(step), "<TREE_TESTS />\n");
}

TEST(ProjectFileTree, NodesMissingWhatTheirSubtreeNeedsAreErrorsNamingTheNode) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      // Without type_of_tm everything after the kind, children included, would be lost.
      {"<NODE type=\"hierarchy\" GUID=\"G\" name=\"Группа\" type_of_test=\"NOISE\" "
       "execution=\"yes\">"
       "<RESULT chA=\"OK\"/></NODE>",
       "type_of_tm (NODE \"Группа\", строка 1)"},
      {"<NODE GUID=\"G7\"/>", "type_of_tm (NODE GUID \"G7\", строка 1)"},
      // Deeper down, on a later line: the node that lacks it is named.
      {"<NODE name=\"root\" type_of_tm=\"RT\"><RESULT/>\n<NODE name=\"a\" "
       "type_of_tm=\"RT\"><RESULT/>"
       "</NODE>\n\n<NODE name=\"b\"><RESULT/></NODE></NODE>",
       "type_of_tm (NODE \"b\", строка 4)"},
      // Without RESULT the children would be lost.
      {"<NODE name=\"n\" type_of_tm=\"MT\"><NODE name=\"child\" type_of_tm=\"RT\"/></NODE>",
       "RESULT (NODE \"n\", строка 1)"},
      // Without RESULT and without children nothing is lost: the node reads.
      {"<NODE name=\"n\" type_of_tm=\"MT\"/>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.text), c.error) << c.text;

  // Without RESULT and children: the attributes.
  NodeTree b = Read(
      "<NODE type=\"hierarchy\" GUID=\"G\" name=\"n\" type_of_test=\"odd\" type_of_tm=\"MT\" "
      "execution=\"yes\"/>");
  EXPECT_EQ(b.kind, -1);
  EXPECT_EQ(b.unitKind, NodeTree::kMT);
  EXPECT_EQ(b.level, NodeTree::kHierarchy);
  EXPECT_TRUE(b.enabled);
  EXPECT_EQ(b.guid, "G");
  EXPECT_TRUE(b.children.empty());

  // A disabled test is excluded whatever its kind says; an unknown level is -1.
  NodeTree c = Read(
      "<NODE type=\"undertest\" type_of_test=\"PROTOCOL\" type_of_tm=\"x\" execution=\"no\"/>");
  EXPECT_EQ(c.kind, NodeTree::kExclude);
  EXPECT_EQ(c.unitKind, -1);
  NodeTree d = Read("<NODE type=\"leaf\" type_of_test=\"PROTOCOL\" type_of_tm=\"RT\"/>");
  EXPECT_EQ(d.level, -1);
  EXPECT_EQ(d.kind, NodeTree::kProtocol);
}

TEST(ProjectFileTree, StatesReadThroughOneWorkingText) {
  struct Case {
    const char* attributes;
    int a, b, initialA, initialB;
  };
  const Case cases[] = {
      {"chA=\"OK\" chB=\"ERROR\" begin_chA=\"EXCLUDE\" begin_chB=\"?\" begin_str_A=\"x\" "
       "begin_str_B=\"y\"",
       1, 2, 3, 0},
      // Without begin_chA and begin_chB both initial states come from the chB text.
      {"chA=\"OK\" chB=\"EXCLUDE\" begin_str_A=\"x\" begin_str_B=\"y\"", 1, 3, 3, 3},
      // Without begin_chB the initial B state reuses what begin_chA left.
      {"chA=\"OK\" chB=\"ERROR\" begin_chA=\"?\" begin_str_A=\"x\" begin_str_B=\"y\"", 1, 2, 0, 0},
      {"chA=\"FAIL\" chB=\"rubbish\" begin_chA=\"OK\" begin_chB=\"OK\" begin_str_A=\"x\" "
       "begin_str_B=\"y\"",
       5, 5, 1, 1},
      // Absent state codes read as not run.
      {"begin_str_A=\"x\" begin_str_B=\"y\"", 0, 0, 0, 0},
      // An empty initial text takes the current state and text.
      {"chA=\"ERROR\" chB=\"OK\" begin_chA=\"?\" begin_chB=\"?\"", 2, 1, 2, 1},
  };
  for (const Case& t : cases) {
    const NodeTree n =
        Read(std::string("<NODE type=\"undertest\" type_of_tm=\"RT\" execution=\"yes\"><RESULT ") +
             t.attributes + " str_A=\"tA\" str_B=\"tB\"/></NODE>");
    EXPECT_EQ(n.result.stateA, t.a) << t.attributes;
    EXPECT_EQ(n.result.stateB, t.b) << t.attributes;
    EXPECT_EQ(n.result.initialStateA, t.initialA) << t.attributes;
    EXPECT_EQ(n.result.initialStateB, t.initialB) << t.attributes;
  }
}

TEST(ProjectFileTree, SwitchedOffChannelStaysExcludedAfterReloadAndClear) {
  NodeTree n;
  n.level = NodeTree::kUndertest;
  n.unitKind = NodeTree::kRT;
  n.enabled = true;
  n.SetChannelOff(false);
  n.result.stateA = ResultState::PassedWithExcluded;
  const std::string text = Written(n);
  EXPECT_NE(text.find("chA=\"EXCLUDE\" chB=\"EXCLUDE\" str_A=\"\" str_B=\"Откл.\""),
            std::string::npos)
      << text;
  TiXmlDocument doc;
  ASSERT_TRUE(kxml::Parse(doc, text, nullptr));
  NodeTree back;
  ExC error;
  projectfile::ReadNode(doc.RootElement()->FirstChildElement("NODE"), back, error);
  EXPECT_EQ(back.result.stateA, ResultState::Excluded) << "4 is written as EXCLUDE and reads as 3";
  back.ResetResults(false);
  EXPECT_EQ(back.result.stateB, ResultState::Excluded);
  EXPECT_EQ(back.result.textB, "Откл.");
}

// What a channel does after reopening, as the run and the tree see it: its state, whether it
// keeps the node from running, and the state that clearing its results gives.
struct Behaviour {
  int state;
  bool switchedOff;
  int clearedState;
  bool operator==(const Behaviour&) const = default;
};

Behaviour Of(const Result& result, bool channel) {
  Result cleared = result;
  cleared.ClearChannel(channel);
  return {result.State(channel), result.SwitchedOff(channel), cleared.State(channel)};
}

std::ostream& operator<<(std::ostream& out, const Behaviour& b) {
  return out << "{" << b.state << " " << b.switchedOff << " " << b.clearedState << "}";
}

// The exclusion that a run gave as its verdict is marked on the RESULT element: after reopening
// it still lets the node run, and clearing returns it to the state it was saved with, as before
// saving. The operator's switch stays off, cleared too, as files have always kept it. A result
// without a run's exclusion is written exactly as before.
TEST(ProjectFileTree, ARunsExclusionStillLetsTheNodeRunAfterReopening) {
  constexpr int kX = ResultState::Excluded;
  struct Case {
    const char* label;
    void (*exclude)(NodeTree&);
    std::string result;  // the RESULT element written
    Behaviour a, b;      // after reopening
  };
  const Case cases[] = {
      {"operator on A, run on B",
       [](NodeTree& n) {
         n.SetChannelOff(true);
         n.result.ExcludeByRun(false);
       },
       "<RESULT chA=\"EXCLUDE\" chB=\"EXCLUDE\" str_A=\"Откл.\" str_B=\"\" begin_chA=\"?\" "
       "begin_chB=\"?\" begin_str_A=\"\" begin_str_B=\"\" run_excluded=\"B\" />",
       {kX, true, kX},
       {kX, false, 0}},
      {"run on A",
       [](NodeTree& n) { n.result.ExcludeByRun(true); },
       "<RESULT chA=\"EXCLUDE\" chB=\"?\" str_A=\"\" str_B=\"\" begin_chA=\"?\" "
       "begin_chB=\"?\" begin_str_A=\"\" begin_str_B=\"\" run_excluded=\"A\" />",
       {kX, false, 0},
       {0, false, 0}},
      {"run on both",
       [](NodeTree& n) {
         n.result.ExcludeByRun(true);
         n.result.ExcludeByRun(false);
       },
       "<RESULT chA=\"EXCLUDE\" chB=\"EXCLUDE\" str_A=\"\" str_B=\"\" begin_chA=\"?\" "
       "begin_chB=\"?\" begin_str_A=\"\" begin_str_B=\"\" run_excluded=\"AB\" />",
       {kX, false, 0},
       {kX, false, 0}},
      // Excluded by a run, then by the operator: the switch is what counts.
      {"operator over a run's exclusion",
       [](NodeTree& n) {
         n.result.ExcludeByRun(true);
         n.result.ExcludeByRun(false);
         n.SetChannelOff(true);
         n.SetChannelOff(false);
       },
       "<RESULT chA=\"EXCLUDE\" chB=\"EXCLUDE\" str_A=\"Откл.\" str_B=\"Откл.\" "
       "begin_chA=\"?\" begin_chB=\"?\" begin_str_A=\"\" begin_str_B=\"\" />",
       {kX, true, kX},
       {kX, true, kX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NodeTree n;
    n.level = NodeTree::kUndertest;
    n.unitKind = NodeTree::kRT;
    n.enabled = true;
    c.exclude(n);
    const std::string text = Written(n);
    EXPECT_NE(text.find(c.result), std::string::npos) << text;
    TiXmlDocument doc;
    ASSERT_TRUE(kxml::Parse(doc, text, nullptr));
    NodeTree back;
    ExC error;
    projectfile::ReadNode(doc.RootElement()->FirstChildElement("NODE"), back, error);
    EXPECT_EQ(Of(back.result, true), c.a);
    EXPECT_EQ(Of(back.result, false), c.b);
  }
}

// A file without the mark reads as it always did: every exclusion is the operator's. The mark
// counts only on a channel that is excluded, and only for the channels it names.
TEST(ProjectFileTree, TheRunsMarkIsReadOnlyWhereItApplies) {
  struct Case {
    const char* attributes;
    bool offA, offB;      // the channel keeps the node from running
    const char* written;  // the mark written again ("" none)
  };
  const Case cases[] = {
      {"chA=\"EXCLUDE\" chB=\"EXCLUDE\"", true, true, ""},
      {"chA=\"EXCLUDE\" chB=\"EXCLUDE\" run_excluded=\"A\"", false, true, " run_excluded=\"A\""},
      {"chA=\"OK\" chB=\"EXCLUDE\" run_excluded=\"AB\"", false, false, " run_excluded=\"B\""},
      {"chA=\"EXCLUDE\" chB=\"?\" run_excluded=\"x\"", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const NodeTree n =
        Read(std::string("<NODE type=\"undertest\" type_of_tm=\"RT\" execution=\"yes\"><RESULT ") +
             c.attributes + " str_A=\"\" str_B=\"\"/></NODE>");
    EXPECT_EQ(n.result.SwitchedOff(true), c.offA);
    EXPECT_EQ(n.result.SwitchedOff(false), c.offB);
    const std::string text = Written(n);
    const std::size_t end = text.find(" />");
    ASSERT_NE(end, std::string::npos);
    const std::size_t mark = text.find(" run_excluded=");
    EXPECT_EQ(mark == std::string::npos ? std::string() : text.substr(mark, end - mark), c.written);
  }
}

TEST(ProjectFileTree, ItemsPerChannelAndMissingItemAttributes) {
  const NodeTree n = Read(
      "<NODE type=\"undertest\" type_of_tm=\"RT\" execution=\"yes\"><RESULT chA=\"OK\" chB=\"OK\">"
      "<RES_B config=\"7\" name_mess=\"b\" result=\"1\"/>"
      "<RES_A config=\"165\" crit=\"3\" pn_total=\"4\" pn_error=\"1\" pn_busy=\"2\" result=\"0\" "
      "it_info=\"1\" "
      "name_mess=\"first\" el_val=\"1,2\"/>"
      "<RES_A name_mess=\"second\" it_info=\"0\" electro=\"5\"/>"
      "</RESULT></NODE>");
  ASSERT_EQ(n.result.itemsA.size(), 2u);
  ASSERT_EQ(n.result.itemsB.size(), 1u);
  const ResultItem& second = n.result.itemsA[1];
  EXPECT_EQ(second.config, 165) << "absent integers keep the previous item's";
  EXPECT_EQ(second.crit, 3);
  EXPECT_EQ(second.total, 4);
  EXPECT_EQ(second.errors, 1);
  EXPECT_EQ(second.busy, 2);
  EXPECT_FALSE(second.information);
  EXPECT_TRUE(second.electrical);
  EXPECT_EQ(second.messageName, "second");
  EXPECT_EQ(second.value, "") << "absent texts are empty";
  EXPECT_EQ(n.result.itemsB[0].config, 7);
  EXPECT_EQ(n.result.itemsB[0].result, 1);
}

TEST(ProjectFileTree, NumberFormats) {
  long long v = 0;
  EXPECT_TRUE(projectfile::ParseInteger(" 42x", &v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(projectfile::ParseInteger("+7", &v));
  EXPECT_EQ(v, 7);
  EXPECT_FALSE(projectfile::ParseInteger("", &v));
  EXPECT_FALSE(projectfile::ParseInteger("-", &v));
  EXPECT_FALSE(projectfile::ParseInteger(nullptr, &v));
  EXPECT_FALSE(projectfile::ParseInteger("999999999999999999999", &v));
  std::uint32_t code = 0;
  EXPECT_TRUE(projectfile::ParseDeviceCode("0x00140101", &code));
  EXPECT_EQ(code, 0x140101u);
  EXPECT_TRUE(projectfile::ParseDeviceCode("0xFFFFFFFF", &code));
  EXPECT_EQ(code, 0xFFFFFFFFu);
  EXPECT_TRUE(projectfile::ParseDeviceCode("257", &code));
  EXPECT_EQ(code, 257u);
  EXPECT_FALSE(projectfile::ParseDeviceCode("0x100000000", &code));
  EXPECT_FALSE(projectfile::ParseDeviceCode("0x", &code));
  EXPECT_FALSE(projectfile::ParseDeviceCode("-1", &code));
}

}  // namespace

}  // namespace kengine
