// The comparison commands and the configuration requests, run from statements translated by
// the real loader; the requests answer from the project's terminal configuration.
#include <gtest/gtest.h>

#include "DataDizSupport.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

using Lines = std::vector<std::string>;

// The tests write a body of statements in which a DEBUG follows each result, then compare the
// lines shown with a list in the same order. A statement added to a body therefore needs its line
// at the matching place in the list.
class ComparisonCommandsTest : public DataDizTest {
 protected:
  // Clears the operator's requests and the boxes before the run, so a second call in one test, as
  // in the loop over types, returns the lines of its own body alone. A body meant to bring up a
  // box cannot go through here, since a box fails the test.
  Lines RunAndShow(const std::string& body) {
    op.requests.clear();
    boxes.Clear();
    RunDiz(body);
    EXPECT_TRUE(ended);
    // gtest evaluates the streamed message on failure alone, so element 0 is read when there is at
    // least one box and not from an empty list.
    EXPECT_EQ(boxes.Count(), 0u) << Boxes()[0];
    return Shown();
  }
};

// The outcome lists below are read by position against this order; moving a code here means moving
// a column in each of them.
const char* const kCodes[] = {"EQU", "GR", "LS", "GREQ", "LSEQ", "NEQ"};

// Two variables of a type holding the first operand and the second, compared with every code.
TEST_F(ComparisonCommandsTest, CompareEveryKindOfEveryType) {
  // Traced for INT 3 and 5: not equal (0), not greater (0), less (1), not greater or equal (0),
  // less or equal (1), different (1). The equal pairs tell GR from GREQ and LS from LSEQ, which
  // unequal operands cannot do.
  const struct {
    const char* type;
    const char* a;
    const char* b;
    Lines outcome;  // by code: EQU GR LS GREQ LSEQ NEQ
  } cases[] = {
      {"INT", "3", "5", {"R=0", "R=0", "R=1", "R=0", "R=1", "R=1"}},
      {"INT", "5", "5", {"R=1", "R=0", "R=0", "R=1", "R=1", "R=0"}},
      {"FLOAT", "2.75", "2.5", {"R=0", "R=1", "R=0", "R=1", "R=0", "R=1"}},
      // Texts compare by their bytes: "12" is less than "3".
      {"STRING", "12", "3", {"R=0", "R=0", "R=1", "R=0", "R=1", "R=1"}},
      {"STRING", "7", "7", {"R=1", "R=0", "R=0", "R=1", "R=1", "R=0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.a + " " + c.b);
    // The operands go in as attribute text whatever the type, so one body template serves INT,
    // FLOAT and STRING.
    std::string body = std::string(R"(<VARIABLE_DECL type="INT" var="R"/>)") +
                       R"(<VARIABLE_DECL type=")" + c.type + R"(" var="A" value=")" + c.a +
                       R"("/>)" + R"(<VARIABLE_DECL type=")" + c.type + R"(" var="B" value=")" +
                       c.b + R"("/>)";
    // R is reused for the six comparisons, so the DEBUG has to come straight after each COMPARE;
    // one DEBUG at the end would show the last result alone.
    for (const char* code : kCodes) {
      body += std::string(R"(<COMPARE op1="A" op2="B" result="R" code=")") + code +
              R"("/><DEBUG var="R"/>)";
    }
    EXPECT_EQ(RunAndShow(body), c.outcome);
  }
}

// The two operands are not treated alike: a second array shorter than the first makes EQU fail,
// while a longer one is accepted when the elements of the first agree with it.
TEST_F(ComparisonCommandsTest, CompareArraysElementByElement) {
  // A and B agree, giving 1; C has 2 elements against 3, giving 0; D has 4, giving 1. Setting B at
  // index 1 ends the equality (0), but no element of A exceeds its partner, so LSEQ gives 1. INT N
  // against FLOAT F gives 0 because the types differ. The logarithm of a negative F is NaN, which
  // is unequal even to its copy G, hence 0 for EQU and 1 for NEQ.
  EXPECT_EQ(RunAndShow(R"(<VARIABLE_DECL type="INT" var="R"/>
      <ARRAY_DECL type="INT" name="A" count="3"/><ARRAY_DECL type="INT" name="B" count="3"/>
      <ARRAY_DECL type="INT" name="C" count="2"/><ARRAY_DECL type="INT" name="D" count="4"/>
      <ARRAY_SET type="INT" name="A" index="2" value="1"/><ARRAY_SET type="INT" name="B" index="2" value="1"/>
      <ARRAY_SET type="INT" name="D" index="2" value="1"/>
      <COMPARE op1="A" op2="B" result="R" code="EQU"/><DEBUG var="R"/>
      <COMPARE op1="A" op2="C" result="R" code="EQU"/><DEBUG var="R"/>
      <COMPARE op1="A" op2="D" result="R" code="EQU"/><DEBUG var="R"/>
      <ARRAY_SET type="INT" name="B" index="1" value="1"/>
      <COMPARE op1="A" op2="B" result="R" code="EQU"/><DEBUG var="R"/>
      <COMPARE op1="A" op2="B" result="R" code="LSEQ"/><DEBUG var="R"/>
      <VARIABLE_DECL type="FLOAT" var="F"/><VARIABLE_DECL type="INT" var="N"/>
      <COMPARE op1="N" op2="F" result="R" code="EQU"/><DEBUG var="R"/>
      <VARIABLE_OP op1="F" code="MINUS" value="1"/><VARIABLE_OP op1="F" code="LOG" value="0"/>
      <VARIABLE_DECL type="FLOAT" var="G"/><CAST op1="G" op2="F"/>
      <COMPARE op1="F" op2="G" result="R" code="EQU"/><DEBUG var="R"/>
      <COMPARE op1="F" op2="G" result="R" code="NEQ"/><DEBUG var="R"/>)"),
            (Lines{"R=1", "R=0", "R=1", "R=0", "R=1", "R=0", "R=0", "R=1"}));
}

TEST_F(ComparisonCommandsTest, CompareWithAConstant) {
  // The type attribute may be left out, as the first and fourth comparisons show, and may differ
  // from the variable's own: FLOAT 2.5 is greater than INT 2. L is set to 9 at index 0 alone and
  // still equals 9, so its other element does not decide the result.
  EXPECT_EQ(RunAndShow(R"(<VARIABLE_DECL type="BOOL" var="R"/>
      <VARIABLE_DECL type="INT" var="N" value="3"/>
      <COMPARE_CONST op1="N" value="5" code="LS" result="R"/><DEBUG var="R"/>
      <COMPARE_CONST op1="N" value="3" type="INT" code="NEQ" result="R"/><DEBUG var="R"/>
      <VARIABLE_DECL type="FLOAT" var="U" value="2.5"/>
      <COMPARE_CONST op1="U" value="2.5" type="FLOAT" code="EQU" result="R"/><DEBUG var="R"/>
      <COMPARE_CONST op1="U" value="2.5" code="GREQ" result="R"/><DEBUG var="R"/>
      <COMPARE_CONST op1="U" value="2" type="INT" code="GR" result="R" massive="YES"/><DEBUG var="R"/>
      <ARRAY_DECL type="LONG" name="L" count="2"/><ARRAY_SET type="LONG" name="L" index="0" value="9"/>
      <COMPARE_CONST op1="L" value="9" type="LONG" code="EQU" result="R"/><DEBUG var="R"/>
      <VARIABLE_DECL type="STRING" var="ab"/><VARIABLE_DECL type="STRING" var="S"/>
      <FORMAT_CONST new="S" prefix="ab" var="ab"/>
      <COMPARE_CONST op1="S" value="ab" type="STRING" code="EQU" result="R"/><DEBUG var="R"/>
      <COMPARE_CONST op1="S" value="ab" type="STRING" code="GR" result="R"/><DEBUG var="R"/>)"),
            (Lines{"R=1", "R=0", "R=1", "R=1", "R=1", "R=1", "R=1", "R=0"}));

  // This run clears by hand and calls RunDiz itself, because RunAndShow would fail on the box
  // expected here.
  op.requests.clear();
  boxes.Clear();
  RunDiz(
      R"(<VARIABLE_DECL type="INT" var="R"/><COMPARE_CONST op1="X" value="1" code="EQU" result="R"/><DEBUG var="R"/>)");
  EXPECT_EQ(Boxes(), Lines{" Переменная X не найдена"});
  // The DEBUG after the failed comparison shows nothing, so R is not reported with a stale or
  // default value.
  EXPECT_TRUE(Shown().empty());
}

// Two terminal configurations that differ in every fact a request reads.
struct Terminal {
  // It becomes the suffix of the test's name, so it must be unique and hold only what gtest
  // accepts there: letters, digits and underscores.
  const char* name;
  bool flags;  // every flag item set (true) or clear
  bool channelA;
  bool bitWordUsable;  // mode code 19; mode code 1 the other way round
  std::uint8_t address, receive, transmit;
  std::uint16_t address2;
  int subaddress;  // holds the BCtoRT word count 20; none other holds any
};

// The case's name in test listings, where its bytes (addresses among them) would stand.
void PrintTo(const Terminal& c, std::ostream* os) { *os << c.name; }

// Writes the items the requests are checked against, so an answer that happens to match a default
// of the project cannot pass for both terminals.
void Configure(Configuration& c, const Terminal& t) {
  c.illegalCommandDetection = c.broadcastReception = c.wrapAround = c.coupling = t.flags;
  c.statusME = c.statusSRB = c.statusBCR = c.statusBUSY = c.statusDBA = c.selfTest = t.flags;
  c.broadcastValid = t.flags;
  c.currentChannel = t.channelA;
  c.address = t.address;
  c.address2 = t.address2;
  c.wrapReceiveSubaddress = t.receive;
  c.wrapTransmitSubaddress = t.transmit;
  // The four forms of each code get the same value, so the expected answer does not depend on
  // which form the request looks at.
  for (bool broadcast : {false, true}) {
    for (bool zero : {false, true}) {
      c.SetModeCode(19, broadcast, zero, t.bitWordUsable);
      c.SetModeCode(1, broadcast, zero, !t.bitWordUsable);
    }
  }
  // Wipes the four tables for subaddresses 1 to 30 first. Done after the single entry below is
  // set, this would erase it, and the search by word count would find nothing.
  for (bool transmit : {false, true}) {
    for (bool broadcast : {false, true}) {
      for (int sa = 1; sa <= 30; ++sa) {
        for (int wc = 1; wc <= 32; ++wc) c.SetWordCount(transmit, broadcast, sa, wc, 0);
      }
    }
  }
  c.SetWordCount(false, false, t.subaddress, 20, 1);
}

// WithParamInterface is used instead of TestWithParam because the fixture already has
// ::testing::Test as a base, and a second one would make it ambiguous.
class RequestTest : public ComparisonCommandsTest,
                    public ::testing::WithParamInterface<Terminal> {};

// Body and expected list grow side by side and are run once at the end, so each added request
// needs its line pushed at the same point.
TEST_P(RequestTest, RequestsAnswerFromTheTerminalConfiguration) {
  const Terminal& t = GetParam();
  Configure(Register::Instance().GetProject()->configuration, t);
  std::string body = R"(<VARIABLE_DECL type="INT" var="R"/><VARIABLE_DECL type="INT" var="E"/>
                        <VARIABLE_DECL type="INT" var="S"/><VARIABLE_DECL type="INT" var="W" value="21"/>)";
  const char* const flags[] = {"ICDI",   "BROAD",   "DWA",     "COUP_TRANSF",
                               "ISB_ME", "ISB_SRB", "ISB_BCR", "ISB_BUSY",
                               "ISB_SF", "ISB_DBA", "ISB_TF",  "BROAD_TRM_VALID"};
  Lines expected;
  const std::string set = t.flags ? "R=1" : "R=0";
  const std::string clear = t.flags ? "R=0" : "R=1";
  for (const char* flag : flags) {
    body += std::string(R"(<REQUEST var="R" is="TRUE" config=")") + flag + R"("/><DEBUG var="R"/>)";
    body +=
        std::string(R"(<REQUEST var="R" is="FALSE" config=")") + flag + R"("/><DEBUG var="R"/>)";
    // The pair follows the order of the two requests above: with the flags set, TRUE gives R=1 and
    // then FALSE gives R=0.
    expected.insert(expected.end(), {set, clear});
  }
  body += R"(<REQUEST var="R" config="MODECODE" is="TRANSMIT_BIT_WORD"/><DEBUG var="R"/>
             <REQUEST var="R" config="MODECODE" is="SYNCHRO"/><DEBUG var="R"/>
             <REQUEST var="R" config="MODECODE" is="RESET_RT"/><DEBUG var="R"/>
             <REQUEST var="R" config="CHANNEL" is="A"/><DEBUG var="R"/>
             <REQUEST var="R" config="CHANNEL" is="B"/><DEBUG var="R"/>)";
  expected.push_back(t.bitWordUsable ? "R=1" : "R=0");
  expected.push_back(t.bitWordUsable ? "R=0" : "R=1");
  expected.push_back("R=1");  // every terminal resets
  expected.push_back(t.channelA ? "R=1" : "R=0");
  expected.push_back(t.channelA ? "R=0" : "R=1");
  body += R"(<REQUEST var="R" config="ADDR"/><DEBUG var="R"/>
             <REQUEST var="R" config="DWA_SA_REC"/><DEBUG var="R"/>
             <REQUEST var="R" config="DWA_SA_TRM"/><DEBUG var="R"/>
             <GET var="R" synonym="TM"/><DEBUG var="R"/>
             <GET var="R" synonym="NOTM"/><DEBUG var="R"/>
             <GET var="R" synonym="NOTM|BROAD"/><DEBUG var="R"/>
             <GET var="R" synonym="5"/><DEBUG var="R"/>)";
  // For AllSet this gives 5, 30, 29, 5, 9, 191, 5. The last two are the same for both terminals:
  // they come from the synonym text and not from the configuration. The int{} casts give the list
  // one element type.
  for (int v :
       {int{t.address}, int{t.receive}, int{t.transmit}, int{t.address}, int{t.address2}, 191, 5}) {
    expected.push_back("R=" + std::to_string(v));
  }
  // The one subaddress with 20 data words: found for at least 20, not for 21 (from a variable or
  // written) or another type.
  body +=
      R"(<RME type_mess="BCtoRT" wc_min="20" var_enable="E" var_sa="S"/><DEBUG var="E"/><DEBUG var="S"/>
             <RME type_mess="BCtoRT" wc_min="W" var_enable="E" var_sa="S"/><DEBUG var="E"/><DEBUG var="S"/>
             <RME type_mess="BCtoRT" wc_min="21" var_enable="E" var_sa="S"/><DEBUG var="E"/><DEBUG var="S"/>
             <RME type_mess="RTtoBC" wc_min="1" var_enable="E" var_sa="S"/><DEBUG var="E"/><DEBUG var="S"/>
             <RME type_mess="MODECODE_DATA_TX" var_enable="E" var_sa="S"/><DEBUG var="E"/><DEBUG var="S"/>)";
  // A failed search also writes -1 to S, which shows here because S still held the subaddress
  // found by the first request.
  expected.insert(expected.end(), {"E=1", "S=" + std::to_string(t.subaddress), "E=0", "S=-1", "E=0",
                                   "S=-1", "E=0", "S=-1", "E=0", "S=-1"});
  EXPECT_EQ(RunAndShow(body), expected);
}

// The two terminals take opposite values for each bool and differ in each number, so a request
// that answers with a constant fails for one of them.
INSTANTIATE_TEST_SUITE_P(
    Terminals, RequestTest,
    ::testing::Values(Terminal{"AllSet", true, true, true, 5, 30, 29, 9, 7},
                      Terminal{"AllClear", false, false, false, 17, 2, 3, 21, 30}),
    [](const ::testing::TestParamInfo<Terminal>& param) { return std::string(param.param.name); });

}  // namespace

}  // namespace kengine
