#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "core/AnaliserRT.h"

namespace quillor {
namespace {

using test::WalkXml;
using test::Words;
using W = std::vector<unsigned>;

std::string AttrError(const char* element, const char* attribute, const char* value) {
  return AnaliserRT::AttributeErrorText(element, attribute, value);
}

TEST(StructureTest, UndertestFrameIsFourRecordsAndFive) {
  for (const char* xml :
       {R"(<UNDERTEST/>)", R"(<UNDERTEST name="T" GUID="G" fileout="f" errors="e" x="1"/>)"}) {
    const RecordList list = WalkXml(xml);
    ASSERT_EQ(list.size(), 9u) << xml;
    const unsigned commands[] = {0x0114010A, 0x0D140101, 0x0F140101, 0x43140101, 0x0E140101,
                                 0x10140101, 0x44140101, 0x0214010A, 0x1614030A};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(list[i].command, commands[i]) << xml << i;
  }
  const RecordList list = WalkXml(R"(<UNDERTEST name="T" GUID="G" fileout="f" errors="e"/>)");
  EXPECT_EQ(list[1].dop_name, "f");
  EXPECT_EQ(list[2].dop_name, "e");
  EXPECT_EQ(list[3].dop_name, "e") << "the working record keeps errors for command 67";
  EXPECT_EQ(list[3].name, "T");
  for (std::size_t i = 4; i < 9; ++i) {
    EXPECT_EQ(list[i].tag, "/UNDERTEST");
    EXPECT_EQ(list[i].name, "");
  }
}

TEST(StructureTest, StepMaskFromConfig) {
  const struct {
    const char* config;
    unsigned mask;
  } cases[] = {{R"(config="VALID|LEGAL")", 5}, {R"(config="ALL")", 511}, {"", 0}};
  for (const auto& c : cases) {
    const RecordList list = WalkXml(std::string("<STEP GUID=\"S\" name=\"N\" ") + c.config + "/>");
    ASSERT_EQ(list.size(), 4u) << c.config;
    EXPECT_EQ(Words(list[1]), W{c.mask}) << c.config;
    EXPECT_EQ(Words(list[2]), W{c.mask}) << c.config;
    EXPECT_EQ(list[2].command, 0x0A140101u);
    EXPECT_EQ(list[2].name, "N");
  }
}

TEST(StructureTest, IfWithConstantVariableOrNoComparison) {
  RecordList list = WalkXml(R"(<IF var="X" code="GR" value="100000"/>)");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Words(list[0]), (W{1, 21, 0, 0x0001, 0x86A0}));
  EXPECT_EQ(list[1].command, 0x1314010Au);

  list = WalkXml(R"(<IF var="X" code="GR" value="Limit"/>)");
  EXPECT_EQ(Words(list[0]), (W{1, 21, 1, 0, 0}));
  EXPECT_EQ(list[0].dop_name, "Limit");

  list = WalkXml(R"(<IF var="X" value="1"/>)");
  EXPECT_EQ(Words(list[0]), W{0});

  list = WalkXml(R"(<IF var="X" code="EQU" value="|"/>)");
  ASSERT_EQ(list.size(), 1u);  // refused: no block, so no block end
  EXPECT_EQ(list[0].name, AttrError("IF", "value", "|"));
}

// A BUILTINSTRUCTION code that is no number leaves in word 0 the int result that the analyser's
// parser held from the statement before. An empty word1 is 0, never a value left over from the
// code or from the statement before.
TEST(StructureTest, CodesWithoutTheirKeywordKeepTheEarlierIntResult) {
  const struct {
    const char* xml;
    std::size_t word;
    int kept;  // -1: the word is the number given
    unsigned number;
  } cases[] = {
      {R"(<BUILTINSTRUCTION type="Tester" code="K" word1="STAT1"/>)", 0, 1, 0},
      {R"(<BUILTINSTRUCTION type="Tester" word1="STAT1"/>)", 0, 1, 0},
      {R"(<BUILTINSTRUCTION type="Tester" code="12" word1="STAT1"/>)", 0, -1, 12},
      {R"(<BUILTINSTRUCTION type="Tester" code="K"/>)", 1, -1, 0},
      {R"(<BUILTINSTRUCTION type="Tester" code="12"/>)", 1, -1, 0},
  };
  for (const unsigned earlier : {77u, 1234u}) {
    for (const auto& c : cases) {
      AnaliserRT analyser;
      // The last text this comparison classifies is its constant.
      WalkXml(R"(<IF var="P" code="EQU" value=")" + std::to_string(earlier) + "\"/>", &analyser);
      const RecordList list = WalkXml(c.xml, &analyser);
      ASSERT_FALSE(list.empty()) << c.xml;
      const std::vector<unsigned> words = Words(list[0]);
      ASSERT_GT(words.size(), c.word) << c.xml;
      EXPECT_EQ(words[c.word], c.kept == 1 ? earlier : c.number) << c.xml << " after " << earlier;
    }
  }
}

TEST(StructureTest, WhileConstantTakesTheLabelOfTheCurrentGuid) {
  RecordList list = WalkXml(R"(<UNDERTEST name="T" GUID="G"><WHILE var="TRUE"/></UNDERTEST>)");
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(list[4].command, 0x1514010Au);
  EXPECT_EQ(list[4].name, "G_0");
  EXPECT_EQ(Words(list[4]), W{1});
  list = WalkXml(R"(<WHILE var="Going"/>)");
  EXPECT_EQ(list[0].name, "Going");
  EXPECT_EQ(Words(list[0]), W{1});
  list = WalkXml(R"(<WHILE var="TRUE|X"/>)");
  EXPECT_EQ(list[0].name, AttrError("WHILE", "var", "TRUE|X"));
}

TEST(StructureTest, CycleUnderWithVariablesAndConstants) {
  RecordList list = WalkXml(R"(<CYCLE_UNDER var="I" begin="N" end="10" step="2"/>)");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "N");
  EXPECT_EQ(Words(list[0]), (W{0x3314, 0x010A, 0x0001}));
  EXPECT_EQ(list[1].command, 0x2014010Au);
  EXPECT_EQ(list[1].name, "I");
  EXPECT_EQ(Words(list[1]), (W{1, 0, 0, 0, 10, 0}));
  EXPECT_EQ(list[1].VALUE.Int, 2);
  EXPECT_EQ(list[2].command, 0x1314010Au);

  list = WalkXml(R"(<CYCLE_UNDER var="I" begin="70000" end="E" step="S" step_decrement="YES"/>)");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(Words(list[0]), (W{0x3314, 0x010A, 0x0002}));
  EXPECT_EQ(Words(list[1]), (W{0x3314, 0x010A, 0x0004}));
  EXPECT_EQ(Words(list[2]), (W{6, 1, 0x1170, 0, 0, 1}));
  EXPECT_EQ(list[2].VALUE.Int, 0);

  list = WalkXml(R"(<CYCLE_UNDER var="I" begin="0" end="1" step="70000"/>)");
  EXPECT_EQ(list[0].name, AttrError("CYCLE_UNDER", "step", "70000"))
      << "the step is a 16-bit number, and a longer one is not cut";
}

// An ELSE belongs to the IF that stands right before it in the same block; comments and text
// between are no statements. Anywhere else it is refused, its children translated but no block
// of its own opened: after something else it paired with an IF further back and what stood
// between was skipped, and with no IF before it, or after a loop, it always ran.
TEST(StructureTest, AnElseStandsRightAfterItsIf) {
  const std::string ifN = "16@P name=N dop= w=0 v=0/0/0";
  const std::string end = "19@P name= dop= w= v=0/0/0";
  const std::string otherwise = "34@P name= dop= w= v=0/0/0";
  const std::string exit = "55@P name=e dop= w= v=0/0/0";
  const std::string refused = "E Тэг <ELSE> не следует сразу за тэгом <IF>.   ";
  test::ExpectRecords({
      // Taken.
      {R"(<MACRO><IF var="N"/><ELSE><EXIT name="e"/></ELSE></MACRO>)",
       {ifN, end, otherwise, exit, end}},
      {R"(<MACRO><IF var="N"/>  <!-- иначе --> <ELSE><EXIT name="e"/></ELSE></MACRO>)",
       {ifN, end, otherwise, exit, end}},
      {R"(<MACRO><IF var="N"/>text<!-- a --><!-- b --><ELSE/></MACRO>)",
       {ifN, end, otherwise, end}},
      // Its IF refused: neither opens a block (the IF's error stands before both branches).
      {R"(<MACRO><IF var=""/><ELSE><EXIT name="e"/></ELSE></MACRO>)",
       {test::Err("IF", "var", ""), exit}},
      // ... nor pairs with an IF further back.
      {R"(<MACRO><IF var="N"/><IF var="N" code="BAD"/><ELSE/></MACRO>)",
       {ifN, end, test::Err("IF", "code", "BAD")}},
      // Something between.
      {R"(<MACRO><IF var="N"/><EXIT name="x"/><ELSE><EXIT name="e"/></ELSE></MACRO>)",
       {ifN, end, "55@P name=x dop= w= v=0/0/0", refused, exit}},
      {R"(<MACRO><IF var="N"/><ELSE/><ELSE/></MACRO>)", {ifN, end, otherwise, end, refused}},
      // No IF before it: first in its block.
      {R"(<MACRO><ELSE><EXIT name="e"/></ELSE></MACRO>)", {refused, exit}},
      {R"(<MACRO><!-- a --><ELSE/></MACRO>)", {refused}},
      {R"(<MACRO><IF var="N"><ELSE/></IF></MACRO>)", {ifN, refused, end}},
      {R"(<ELSE/>)", {refused}},
      // After a loop or another block.
      {R"(<MACRO><WHILE var="N"/><ELSE/></MACRO>)", {"21@P name=N dop= w=1 v=0/0/0", end, refused}},
      {R"(<MACRO><CYCLE_UNDER var="I" begin="0" end="1" step="1"/><ELSE/></MACRO>)",
       {"32@P name=I dop= w=0,0,0,0,1,0 v=1/0/0", end, refused}},
      {R"(<MACRO><MACRO><IF var="N"/></MACRO><ELSE/></MACRO>)", {ifN, end, refused}},
  });
}

// A block statement that is refused opens no block, so it has no end either: its children are
// translated in the block around it, behind its error, and the ends after them still close the
// blocks they belong to. (With an end of its own, an IF around it that is not taken ended there
// and ran what follows.) A BREAK inside a refused loop, never reached, leaves no other loop.
TEST(StructureTest, ARefusedBlockStatementOpensNoBlock) {
  const std::string ifN = "16@P name=N dop= w=0 v=0/0/0";
  const std::string whileN = "21@P name=N dop= w=1 v=0/0/0";
  const std::string end = "19@P name= dop= w= v=0/0/0";
  const std::string exit = "55@P name=e dop= w= v=0/0/0";
  const std::string brk = "38@P name=BREAK dop= w= v=0/0/0";
  const auto inIf = [](const std::string& refused) {
    return R"(<IF var="N">)" + refused + R"(<EXIT name="e"/></IF>)";
  };
  test::ExpectRecords({
      {inIf(R"(<IF var=""><EXIT name="e"/></IF>)"),
       {ifN, test::Err("IF", "var", ""), exit, exit, end}},
      {inIf(R"(<IF var="N" code="BAD" value="1"><EXIT name="e"/></IF>)"),
       {ifN, test::Err("IF", "code", "BAD"), exit, exit, end}},
      {inIf(R"(<IF var="N" code="EQU" value="TRUE|X"><EXIT name="e"/></IF>)"),
       {ifN, test::Err("IF", "value", "TRUE|X"), exit, exit, end}},
      {inIf(R"(<WHILE var=""><EXIT name="e"/></WHILE>)"),
       {ifN, test::Err("WHILE", "var", ""), exit, exit, end}},
      {inIf(R"(<WHILE var="TRUE|X"><EXIT name="e"/></WHILE>)"),
       {ifN, test::Err("WHILE", "var", "TRUE|X"), exit, exit, end}},
      {inIf(R"(<CYCLE_UNDER var="5" begin="0" end="1" step="1"><EXIT name="e"/></CYCLE_UNDER>)"),
       {ifN, test::Err("CYCLE_UNDER", "var", "5"), exit, exit, end}},
      {inIf(R"(<CYCLE_UNDER var="I" begin="B" end="1" step="0"><EXIT name="e"/></CYCLE_UNDER>)"),
       {ifN, "V B 1", test::Err("CYCLE_UNDER", "step", "0"), exit, exit, end}},
      {inIf(R"(<CYCLE_UNDER var="I" begin="0" end="1" step="1" step_decrement="Y"/>)"),
       {ifN, test::Err("CYCLE_UNDER", "step_decrement", "Y"), exit, end}},
      // Nested refusals, and an accepted block inside a refused one.
      {R"(<IF var=""><WHILE var=""><IF var="N"/></WHILE></IF>)",
       {test::Err("IF", "var", ""), test::Err("WHILE", "var", ""), ifN, end}},
      // BREAK: inside a refused loop nothing; inside a loop that stands, that loop's.
      {R"(<WHILE var=""><IF var="N"><BREAK/></IF></WHILE>)",
       {test::Err("WHILE", "var", ""), ifN, end}},
      {R"(<WHILE var="N"><WHILE var=""><BREAK/></WHILE></WHILE>)",
       {whileN, test::Err("WHILE", "var", ""), end}},
      {R"(<WHILE var=""><WHILE var="N"><BREAK/></WHILE></WHILE>)",
       {test::Err("WHILE", "var", ""), whileN, brk, end}},
      {R"(<WHILE var="N"><IF var=""><BREAK/></IF></WHILE>)",
       {whileN, test::Err("IF", "var", ""), brk, end}},
      // A refused CYCLE_UNDER is a loop too: its BREAK would leave the loop around it.
      {R"(<WHILE var="N"><CYCLE_UNDER var="I" begin="0" end="1" step="0">)"
       R"(<BREAK/></CYCLE_UNDER></WHILE>)",
       {whileN, test::Err("CYCLE_UNDER", "step", "0"), end}},
  });
}

// The loop counts down for YES, up for NO or nothing (any other text is refused).
TEST(StructureTest, CycleUnderCountsDownOnlyForOneYes) {
  const struct {
    const char* decrement;
    unsigned word5;
  } cases[] = {{"YES", 1}, {"NO", 0}, {"", 0}};
  for (const auto& c : cases) {
    const RecordList list =
        WalkXml(std::string(R"(<CYCLE_UNDER var="I" begin="0" end="3" step="1" step_decrement=")") +
                c.decrement + "\"/>");
    ASSERT_EQ(list.size(), 2u) << c.decrement;
    EXPECT_EQ(Words(list[0]), (W{0, 0, 0, 0, 3, c.word5})) << c.decrement;
  }
}

TEST(StructureTest, CycleUnderErrors) {
  RecordList list = WalkXml(R"(<CYCLE_UNDER var="I" begin="N"/>)");
  ASSERT_EQ(list.size(), 2u);  // refused, it opens no block to end
  EXPECT_EQ(list[0].command, 0x2814010Au);
  EXPECT_EQ(list[1].name, AttrError("CYCLE_UNDER", "end", ""));
  list = WalkXml(R"(<CYCLE_UNDER var="5" begin="1" end="2" step="1"/>)");
  EXPECT_EQ(list[0].name, AttrError("CYCLE_UNDER", "var", "5"));
}

TEST(StructureTest, SmallStatements) {
  RecordList list = WalkXml(R"(<BREAK/>)");
  EXPECT_EQ(list[0].command, 0x2614010Au);
  EXPECT_EQ(list[0].name, "BREAK");

  list = WalkXml(R"(<STEP_LOG active="OFF"/>)");
  EXPECT_EQ(list[0].command, 0x0614010Au);
  EXPECT_EQ(list[0].name, "OFF");
  list = WalkXml(R"(<STEP_LOG active="ON|OFF"/>)");
  EXPECT_EQ(list[0].name, AttrError("STEP_LOG", "active", "ON|OFF"));

  list = WalkXml(R"(<EXECUTE name="prog.exe" result="R" out="DISPLAY_REDIR"/>)");
  EXPECT_EQ(list[0].command, 0x3614010Au);
  EXPECT_EQ(list[0].name, "prog.exe ");
  EXPECT_EQ(list[0].dop_name, "R");
  EXPECT_EQ(Words(list[0]), W{1});
  list = WalkXml(R"(<EXECUTE name="prog.exe"/>)");
  EXPECT_EQ(list[0].name, AttrError("EXECUTE", "result", ""));

  list = WalkXml(R"(<PRAGMA param="ERROR_REDECLARE" value="OFF"/>)");
  EXPECT_EQ(list[0].command, 0x3E14010Au);
  EXPECT_EQ(Words(list[0]), (W{1, 0}));
  list = WalkXml(R"(<PRAGMA param="ERROR_REDECLARE"/>)");
  EXPECT_EQ(list[0].name, AttrError("PRAGMA", "value", ""));
  list = WalkXml(R"(<PRAGMA param="OTHER" value="ON"/>)");
  EXPECT_EQ(list[0].name, AttrError("PRAGMA", "param", "OTHER"));
}

TEST(StructureTest, TimerWords) {
  RecordList list = WalkXml(R"(<TIMER name="TIMER3" command="GET" value="T"/>)");
  EXPECT_EQ(list[0].command, 0x3814010Au);
  EXPECT_EQ(Words(list[0]), (W{3, 1, 1}));
  EXPECT_EQ(list[0].name, "T");
  list = WalkXml(R"(<TIMER name="TIMER10" command="WAIT" value="SEC"/>)");
  EXPECT_EQ(Words(list[0]), (W{10, 4, 1}));
  list = WalkXml(R"(<TIMER name="TIMER11" command="WAIT"/>)");
  EXPECT_EQ(list[0].name, AttrError("TIMER", "name", "TIMER11"));
  list = WalkXml(R"(<TIMER name="TIMER11"/>)");
  EXPECT_EQ(list[0].name, AttrError("TIMER", "command", "")) << "both emptiness tests come first";
}

TEST(StructureTest, BuiltinInstructionThroughAHandle) {
  RecordList list = WalkXml(
      R"(<BUILTINSTRUCTION type="HANDLE" handle="H1" name="I" code="7" word1="STAT2" word2="V"/>)");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].command, 0x4414010Au);
  EXPECT_EQ(list[1].command, 0x2814010Au);
  EXPECT_EQ(Words(list[1]), (W{0x3314, 0x0109, 1}));
  EXPECT_EQ(list[2].command, 0x4414010Au);
  EXPECT_EQ(list[3].command, 0xFE140109u);
  EXPECT_EQ(Words(list[3]), (W{7, 36, 0xFFFF}));
  EXPECT_EQ(list[3].dop_name, "7");
  EXPECT_EQ(list[3].text3, "V");

  list = WalkXml(R"(<BUILTINSTRUCTION type="HANDLE" code="0x10" word2="5"/>)");
  ASSERT_EQ(list.size(), 1u) << "an empty handle selects nothing";
  EXPECT_EQ(list[0].command, 0xFE140109u);
  EXPECT_EQ(Words(list[0]), (W{16, 0, 5})) << "an empty word1 is 0";

  list = WalkXml(R"(<BUILTINSTRUCTION type="Monitor" code="1" word1="STAT1" word2="2"/>)");
  EXPECT_EQ(list[0].command, 0xFE140104u);
  list = WalkXml(R"(<BUILTINSTRUCTION type="Printer"/>)");
  EXPECT_EQ(list[0].name, AttrError("BUILTINSTRUCTION", "type", "Printer"));
}

}  // namespace
}  // namespace quillor
