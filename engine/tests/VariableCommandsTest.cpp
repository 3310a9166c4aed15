// The variable and array commands, run from statements translated by the real loader.
#include <gtest/gtest.h>

#include "DataDizSupport.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

using Lines = std::vector<std::string>;

// One row of a table for Expect: what labels a failure, body holds the statements to translate and
// run, and shown lists the exact DEBUG lines in order, so an extra or missing line fails the case
// as much as a wrong value does.
struct DizCase {
  const char* what;
  const char* body;
  Lines shown;
};

// Adds a table runner for bodies that must run to their end without a message box. Tests that
// expect a report clear the boxes and compare Boxes() themselves.
class VariableCommandsTest : public DataDizTest {
 protected:
  // Runs the cases one after another on the same fixture, so a new case must declare the variables
  // it uses and not count on those of the case before it.
  void Expect(std::initializer_list<DizCase> cases) {
    for (const DizCase& c : cases) {
      SCOPED_TRACE(c.what);
      // Requests and boxes pile up over runs; without clearing both here, the output of one case
      // would be counted in the next.
      op.requests.clear();
      boxes.Clear();
      RunDiz(c.body);
      EXPECT_TRUE(ended);
      EXPECT_EQ(Shown(), c.shown);
      // The streamed message is evaluated only when the check fails, that is when at least one box
      // exists, so indexing the first box does not reach into an empty list.
      EXPECT_EQ(boxes.Count(), 0u) << Boxes()[0];
    }
  }
};

// The expected values follow from the statements. N goes 7+3=10, times 16 is 160, shifted left
// 320, and 320 mod 7 is 5. U goes 2.5*2/4=1.25. The string Z holds "9", yet MAX leaves A at 2
// because Z counts as 0. A cast drops the fraction towards zero, so -2.5 gives -2 and not -3.
// FORMAT_CONST writes a float with two decimals and may name the same string as source and target.
// A LONG array shows its value with the suffix L, a LONG variable without it.
TEST_F(VariableCommandsTest, EachKindDeclaredAndOperatedOn) {
  Expect({
      {"int operations wrap at 32 bits",
       R"(<VARIABLE_DECL type="INT" var="N" value="7"/><VARIABLE_OP op1="N" code="PLUS" value="3"/>
          <DEBUG var="N"/>
          <VARIABLE_OP op1="N" code="MULT" value="0x10"/><VARIABLE_OP op1="N" code="SHIFT_LEFT" value="1"/>
          <VARIABLE_OP op1="N" code="MOD" value="7"/><DEBUG var="N"/>
          <VARIABLE_DECL type="LONG" var="M" value="2147483647"/><VARIABLE_OP op1="M" code="PLUS" value="1"/>
          <DEBUG var="M"/>)",
       {"N=10", "N=5", "M=-2147483648"}},
      {"float, bool and string",
       R"(<VARIABLE_DECL type="FLOAT" var="U" value="2.5"/><VARIABLE_OP op1="U" code="MULT" value="2"/>
          <VARIABLE_OP op1="U" code="DIV" value="4"/><DEBUG var="U"/>
          <VARIABLE_DECL type="BOOL" var="B" value="TRUE"/><VARIABLE_OP op1="B" code="XOR" value="TRUE"/>
          <DEBUG var="B"/>
          <VARIABLE_DECL type="STRING" var="S" value="12"/><VARIABLE_DECL type="STRING" var="T" value="34"/>
          <VARIABLE_OP2 op1="S" code="PLUS" op2="T"/><DEBUG var="S"/>
          <VARIABLE_DECL type="STRING" var="E"/><DEBUG var="E"/>)",
       {"U=1.25", "B=0", "S=\"1234\"", "E=\"\""}},
      {"operations between variables; an operand of another type counts as 0",
       R"(<VARIABLE_DECL type="INT" var="A" value="6"/><VARIABLE_DECL type="INT" var="B" value="4"/>
          <VARIABLE_OP2 op1="A" code="MINUS" op2="B"/><DEBUG var="A"/>
          <VARIABLE_DECL type="STRING" var="Z" value="9"/>
          <VARIABLE_OP2 op1="A" code="MAX" op2="Z"/><DEBUG var="A"/>
          <VARIABLE_DECL type="FLOAT" var="F" value="1.5"/><VARIABLE_OP2 op1="F" code="PLUS" op2="F"/>
          <DEBUG var="F"/><VARIABLE_OP2 op1="F" code="PLUS" op2="A"/><DEBUG var="F"/>)",
       {"A=2", "A=2", "F=3", "F=3"}},
      {"cast from constants and variables",
       R"(<VARIABLE_DECL type="INT" var="N"/><VARIABLE_DECL type="FLOAT" var="U"/>
          <CAST op1="N" op2="2.75"/><CAST op1="U" op2="2.75"/><DEBUG var="N"/><DEBUG var="U"/>
          <VARIABLE_OP op1="U" code="INIT" value="0"/><VARIABLE_OP op1="U" code="MINUS" value="2.5"/>
          <CAST op1="N" op2="U"/><DEBUG var="N"/>
          <VARIABLE_OP op1="N" code="INIT" value="7"/><CAST op1="U" op2="N"/><DEBUG var="U"/>
          <ARRAY_DECL type="LONG" name="L" count="1"/><CAST op1="L" op2="U"/><DEBUG var="L"/>
          <VARIABLE_OP op1="L" code="PLUS" value="2"/><CAST op1="N" op2="L"/><DEBUG var="N"/>)",
       {"N=2", "U=2.75", "N=-2", "U=7", "L=7L", "N=9"}},
      {"format and journal",
       R"(<VARIABLE_DECL type="FLOAT" var="U" value="2.5"/><VARIABLE_DECL type="STRING" var="S"/>
          <FORMAT_CONST new="S" prefix="U=" var="U" postfix="V"/><DEBUG var="S"/>
          <VARIABLE_DECL type="INT" var="N"/><VARIABLE_OP op1="N" code="MINUS" value="3"/>
          <FORMAT_CONST new="S" prefix="U=" var="N" postfix="V"/><DEBUG var="S"/>
          <FORMAT_CONST new="S" prefix="[" var="S" postfix="]"/><DEBUG var="S"/><LOG var="S"/>
          <ARRAY_DECL type="LONG" name="L" count="2"/><ARRAY_SET type="LONG" name="L" index="0" value="70000"/>
          <FORMAT_CONST new="S" var="L"/><DEBUG var="S"/>)",
       {"S=\"U=2.50V\"", "S=\"U=-3V\"", "S=\"[U=-3V]\"", "S=\"70000\""}},
  });
  // LOG adds no DEBUG line, so its text is looked for in the journal. The value is the one S held
  // when LOG ran, before the last FORMAT_CONST replaced it with 70000.
  EXPECT_TRUE(JournalHas(mark, "[U=-3V]"));
}

// A float beyond int, infinite or not a number converts as every other conversion of the
// engine does: saturated, NaN as 0.
TEST_F(VariableCommandsTest, CastOfAnUnrepresentableFloatSaturates) {
  // F is brought to its extremes by operations. 1e30 gives the largest int; 0-1e30 gives the
  // smallest; LOG_10 of 0 is minus infinity and gives the smallest again; LOG of -1 is not a
  // number and gives 0. The logarithms work on the variable's own value: a logarithm of the value
  // attribute, which is 0, would end in the smallest int in the last step too.
  Expect({{"saturation",
           R"(<VARIABLE_DECL type="INT" var="N"/>
              <VARIABLE_DECL type="FLOAT" var="F" value="1e30"/><CAST op1="N" op2="F"/><DEBUG var="N"/>
              <VARIABLE_OP op1="F" code="MULT" value="0"/><VARIABLE_OP op1="F" code="MINUS" value="1e30"/>
              <CAST op1="N" op2="F"/><DEBUG var="N"/>
              <VARIABLE_OP op1="F" code="INIT" value="0"/><VARIABLE_OP op1="F" code="LOG_10" value="0"/>
              <CAST op1="N" op2="F"/><DEBUG var="N"/>
              <VARIABLE_OP op1="F" code="INIT" value="0"/><VARIABLE_OP op1="F" code="MINUS" value="1"/>
              <VARIABLE_OP op1="F" code="LOG" value="0"/><CAST op1="N" op2="F"/><DEBUG var="N"/>)",
           {"N=2147483647", "N=-2147483648", "N=-2147483648", "N=0"}}});
}

// An element that was not set reads 0, and an operation or DEBUG on an array's bare name works on
// element 0: A[0] becomes 0+4=4 while A[1] keeps 9. The type attribute may also name a variable
// that holds the type's code, as T does with 1.
TEST_F(VariableCommandsTest, ArraysFilledAndRead) {
  Expect({
      {"constants and variables",
       R"(<ARRAY_DECL type="INT" name="A" count="3"/>
          <ARRAY_SET type="INT" name="A" index="2" value="5"/>
          <VARIABLE_DECL type="INT" var="N"/><ARRAY_GET type="INT" name="A" index="2" var="N"/><DEBUG var="N"/>
          <ARRAY_GET type="INT" name="A" index="1" var="N"/><DEBUG var="N"/>
          <VARIABLE_DECL type="INT" var="I" value="1"/><VARIABLE_DECL type="INT" var="V" value="9"/>
          <VARIABLE_DECL type="INT" var="T" value="1"/>
          <ARRAY_SET type="T" name="A" index="I" value="V"/><ARRAY_GET type="INT" name="A" index="I" var="N"/>
          <DEBUG var="N"/><VARIABLE_OP op1="A" code="PLUS" value="4"/><ARRAY_GET type="INT" name="A" index="0" var="N"/>
          <DEBUG var="N"/><DEBUG var="A"/>)",
       {"N=5", "N=0", "N=9", "N=4", "A=4"}},
      {"float and long arrays, a count from a variable",
       R"(<VARIABLE_DECL type="INT" var="C" value="4"/><ARRAY_DECL type="FLOAT" name="F" count="C"/>
          <VARIABLE_DECL type="FLOAT" var="U" value="2.5"/><ARRAY_SET type="FLOAT" name="F" index="3" value="U"/>
          <VARIABLE_DECL type="FLOAT" var="G"/><ARRAY_GET type="FLOAT" name="F" index="3" var="G"/><DEBUG var="G"/>
          <ARRAY_DECL type="LONG" name="L" count="2"/><ARRAY_SET type="LONG" name="L" index="1" value="70000"/>
          <VARIABLE_OP op1="L" code="PLUS" value="3"/><DEBUG var="L"/>
          <ARRAY_DECL type="LONG" name="K" count="1"/><ARRAY_GET type="LONG" name="L" index="1" var="K"/>
          <DEBUG var="K"/>)",
       {"G=2.5", "L=3L", "K=70000L"}},
      {"the type and the index from variables, each by its own",
       R"(<ARRAY_DECL type="INT" name="A" count="3"/>
          <VARIABLE_DECL type="INT" var="T" value="1"/><VARIABLE_DECL type="INT" var="I" value="2"/>
          <VARIABLE_DECL type="INT" var="V" value="7"/><ARRAY_SET type="T" name="A" index="I" value="V"/>
          <VARIABLE_DECL type="INT" var="N"/><ARRAY_GET type="T" name="A" index="I" var="N"/><DEBUG var="N"/>
          <ARRAY_GET type="INT" name="A" index="1" var="N"/><DEBUG var="N"/>)",
       {"N=7", "N=0"}},
  });
}

// An index outside the array ends the test with a report; nothing is written beside the array.
TEST_F(VariableCommandsTest, IndexOutsideTheArrayStopsTheTest) {
  // The array has three elements, so index 3 is the first one past the end. The index from a
  // variable is N=0-1=-1 and is reported with its sign, while the constant 65535 is reported as
  // 65535 and not folded to -1.
  const struct {
    const char* body;
    const char* report;
  } cases[] = {
      {R"(<ARRAY_SET type="INT" name="A" index="3" value="1"/>)",
       " Индекс 3 вне массива A (элементов: 3)"},
      {R"(<ARRAY_GET type="INT" name="A" index="3" var="N"/>)",
       " Индекс 3 вне массива A (элементов: 3)"},
      {R"(<VARIABLE_OP op1="N" code="MINUS" value="1"/><ARRAY_SET type="INT" name="A" index="N" value="1"/>)",
       " Индекс -1 вне массива A (элементов: 3)"},
      {R"(<ARRAY_GET type="INT" name="A" index="65535" var="N"/>)",
       " Индекс 65535 вне массива A (элементов: 3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    op.requests.clear();
    boxes.Clear();
    // Each body gets the same declarations in front and a DEBUG behind it. The DEBUG is the probe:
    // it would show N if the run went on past the faulty statement.
    RunDiz(
        std::string(
            R"(<ARRAY_DECL type="INT" name="A" count="3"/><VARIABLE_DECL type="INT" var="N"/>)") +
        c.body + R"(<DEBUG var="N"/>)");
    EXPECT_EQ(Boxes(), Lines{c.report});
    EXPECT_TRUE(Shown().empty()) << "the test ended at the faulty statement";
  }
}

// "Not found" also covers a variable of a kind that the statement does not take: VARIABLE_OP
// refuses the existing string S, and VARIABLE_OP2 the LONG array L, although VARIABLE_OP accepts
// such an array. When both operands are missing, the first one is named.
TEST_F(VariableCommandsTest, ReportsOfMissingVariables) {
  const struct {
    const char* body;
    const char* report;
    Lines shown;  // after the operator chose to go on, where the report lets them
  } cases[] = {
      {R"(<VARIABLE_OP op1="X" code="PLUS" value="1"/>)", " Переменная X не найдена", {}},
      {R"(<VARIABLE_DECL type="STRING" var="S" value="1"/><VARIABLE_OP op1="S" code="PLUS" value="1"/>)",
       " Переменная S не найдена",
       {}},
      {R"(<ARRAY_DECL type="LONG" name="L" count="1"/><VARIABLE_OP2 op1="L" code="PLUS" op2="L"/>)",
       " Переменная L не найдена",
       {}},
      {R"(<VARIABLE_DECL type="INT" var="A" value="6"/><VARIABLE_OP2 op1="A" code="INIT" op2="Z"/>)",
       " Переменная Z не найдена",
       {}},
      {R"(<VARIABLE_DECL type="FLOAT" var="F"/><VARIABLE_OP2 op1="F" code="PLUS" op2="Z"/>)",
       " Переменная Z не найдена",
       {}},
      {R"(<VARIABLE_DECL type="STRING" var="S"/><VARIABLE_OP2 op1="S" code="PLUS" op2="Z"/>)",
       " Переменная Z не найдена",
       {}},
      {R"(<VARIABLE_OP2 op1="X" code="PLUS" op2="Z"/>)", " Переменная X не найдена", {}},
      {R"(<ARRAY_DECL type="INT" name="A" count="2"/><ARRAY_SET type="INT" name="A" index="0" value="X"/>)",
       "Переменная X не определена. ",
       {}},
      {R"(<VARIABLE_DECL type="INT" var="N" value="7"/><VARIABLE_DECL type="INT" var="N" value="8"/>)",
       "Переменная \"N\" существует или не может быть создана. ",
       {"N=7"}},
      {R"(<VARIABLE_DECL type="INT" var="N" value="7"/><FORMAT_CONST new="N" var="N"/>)",
       "FORMAT_CONST: не найдена переменная!  ",
       {"N=7"}},
      {R"(<VARIABLE_DECL type="INT" var="N" value="7"/><LOG var="N"/>)",
       "LOG: не найдена переменная типа STRING для записи в журнал!  ",
       {"N=7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    op.requests.clear();
    boxes.Clear();
    boxes.Answer(platform::IDNO);  // go on, where the report asks
    // The appended DEBUG shows whether the run went on. Only the bodies that declare N expect a
    // line, and N=7 there also proves that the refused statement left the value alone: the second
    // declaration did not store its 8.
    RunDiz(std::string(c.body) + R"(<DEBUG var="N"/>)");
    // The whole list is compared, so one fault must give exactly one report.
    EXPECT_EQ(Boxes(), Lines{c.report});
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(VariableCommandsTest, RedeclarationAllowedAfterThePragma) {
  // With the check off, a second declaration is accepted without a box but does not replace the
  // variable: N keeps 7, not 8. The body ends by turning the check on again, so it does not leave
  // it off behind it.
  Expect(
      {{"pragma",
        R"(<VARIABLE_DECL type="INT" var="N" value="7"/><PRAGMA param="ERROR_REDECLARE" value="OFF"/>
              <VARIABLE_DECL type="INT" var="N" value="8"/><DEBUG var="N"/>
              <PRAGMA param="ERROR_REDECLARE" value="ON"/>)",
        {"N=7"}}});
}

// The scratch registers have no statement: records move values through them. The 16-bit one
// keeps the low half and gives it back zero-extended.
TEST_F(VariableCommandsTest, ScratchRegistersMoveValuesBetweenVariables) {
  // Record 24 declares a variable: the type's code goes into word 0 of the buffer and the first
  // value into VALUE.
  const auto declare = [](const std::string& name, int value) {
    kshared::CommandRecord r = Record(24, kshared::PROCESSOR, name);
    r.buff.At(0) = VariableType::Int;
    r.VALUE.Int = value;
    return r;
  };
  kshared::CommandRecord debug = Record(15, kshared::Display, "B");
  // Records 30 and 31 load and store the full 32 bits, so B gets -65535. Records 28 and 29 do it
  // with 16 bits: -65535 is 0xFFFF0001, its low half is 1, and B becomes 1. The load from a name
  // without a variable must not bring a 0 into B, which still shows 1.
  Run({Record(1, kshared::PROCESSOR, "T1"), declare("A", -65535), declare("B", 0),
       Record(30, kshared::PROCESSOR, "A"), Record(31, kshared::PROCESSOR, "B"), debug,
       Record(28, kshared::PROCESSOR, "A"), Record(29, kshared::PROCESSOR, "B"), debug,
       Record(28, kshared::PROCESSOR, "Missing"), Record(29, kshared::PROCESSOR, "B"), debug});
  EXPECT_EQ(Shown(), (Lines{"B=-65535", "B=1", "B=1"}));
}

// The program's names are resolved once, when it is built; the variables behind them come and
// go as the program runs: a test begun again starts without them, and a name declared anew
// (here with another type) is the new variable, also for a record that reads it by its
// second name.
TEST_F(VariableCommandsTest, NamesResolvedAtTheBuildFollowTheirVariablesThroughTheRun) {
  // Both value fields are filled and the type decides which one counts: 2 declares an Int of 2 or
  // a Float of 2.5.
  const auto declare = [](const std::string& name, int type, int value) {
    kshared::CommandRecord r = Record(24, kshared::PROCESSOR, name);
    r.buff.At(0) = static_cast<std::uint16_t>(type);
    r.VALUE.Int = value;
    r.VALUE.Float = static_cast<float>(value) + 0.5f;
    return r;
  };
  // Record 26 adds the variable named in dop_name to the one named in name, so the second name has
  // to be resolved as well as the first.
  const auto operate = [](const std::string& name, const std::string& other) {
    kshared::CommandRecord r = Record(26, kshared::PROCESSOR, name);
    r.buff.At(0) = Operation::Plus;
    r.dop_name = other;
    return r;
  };
  const kshared::CommandRecord debugN = Record(15, kshared::Display, "N");
  const kshared::CommandRecord debugM = Record(15, kshared::Display, "M");
  // First pass: N=4+3=7, then M=3+7=10. Second pass, with floats: N=2.5+1.5=4, then M=1.5+4=5.5.
  // The second pass also declares the two in the opposite order, so names tied to a position in
  // that order would be swapped and M would end at 6.5.
  Run({Record(1, kshared::PROCESSOR, "T1"), declare("M", VariableType::Int, 3),
       declare("N", VariableType::Int, 4), operate("N", "M"), debugN, operate("M", "N"), debugM,
       Record(2, kshared::PROCESSOR), Record(1, kshared::PROCESSOR, "T1"),
       declare("N", VariableType::Float, 2), declare("M", VariableType::Float, 1),
       operate("N", "M"), debugN, operate("M", "N"), debugM});
  EXPECT_EQ(Shown(), (Lines{"N=7", "M=10", "N=4", "M=5.5"}));
}

// The data register takes the numbers of the C standard's example generator, the same on
// every platform: for the seed 1 they begin 16838, 5758, 10113.
TEST_F(VariableCommandsTest, RandomDataRegisterIsTheSameEverywhere) {
  Processor& p = Register::Instance().processor;
  // The sequence depends on the seed alone, so it is set right before the fill.
  p.SeedRandom(1);
  RunDiz(R"(<REGISTER name="REG_DATA" option="FILL_RANDOM"/>)");
  const auto& data = p.DataRegister();
  EXPECT_EQ(data[0], 16838);
  EXPECT_EQ(data[1], 5758);
  EXPECT_EQ(data[2], 10113);
  EXPECT_EQ(data[3], 17515);
  // The generator yields 15-bit numbers, so the top bit of a word stays clear.
  for (std::uint16_t word : data) EXPECT_LE(word, 32767);
  // This has to be a copy: data refers to the live register, which the next fill overwrites.
  const auto first = data;
  p.SeedRandom(1);
  // After the same seed, the first of the two fills repeats the numbers kept in first. Only the
  // second can differ, and it would not if a fill started the sequence anew.
  RunDiz(
      R"(<REGISTER name="REG_DATA" option="FILL_RANDOM"/><REGISTER name="REG_DATA" option="FILL_RANDOM"/>)");
  EXPECT_NE(p.DataRegister(), first) << "a second fill goes on with the sequence";
}

}  // namespace

}  // namespace kengine
