// Statements that cannot do what they say stop the test with a reason, where they once chose a
// branch, took an element or wrote a value without a word: IF and WHILE on a variable that is
// no integer, arrays never declared or of another type, CAST without its variables or with a
// text, a counted loop whose step would never carry it to its end. Each stop leaves the channel
// no verdict, as every other stop does.
#include <gtest/gtest.h>

#include "DataDizSupport.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

using Lines = std::vector<std::string>;

// The variables every case may name: a real holding 2.0, a text, an integer, an array of three
// integers.
constexpr const char* kDeclared = R"(<VARIABLE_DECL type="FLOAT" var="U" value="2.0"/>
    <VARIABLE_DECL type="STRING" var="S" value="1"/>
    <VARIABLE_DECL type="INT" var="N" value="1"/>
    <ARRAY_DECL type="INT" name="AR" count="3"/>)";

struct StopCase {
  const char* what;
  const char* body;
  const char* report;
};

class RunTimeStopsTest : public DataDizTest {
 protected:
  // Each case between a norm line, which the stop must drop, and a fault line, which would
  // judge the channel if the test went on; on both channels.
  void ExpectStops(std::initializer_list<StopCase> cases) {
    for (const StopCase& c : cases) {
      for (const bool channelA : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + (channelA ? " on A" : " on B"));
        boxes.Clear();
        Register::Instance().GetProject()->configuration.currentChannel = channelA;
        RunDiz(std::string(kDeclared) + R"(<WRITE_RESULT ok="TRUE" description="до"/>)" + c.body +
               R"(<WRITE_RESULT ok="FALSE" description="после"/>)");
        EXPECT_TRUE(ended) << "no loop without end";
        EXPECT_EQ(Boxes(), Lines{c.report});
        if (boxes.Count() == 1) {
          EXPECT_EQ(boxes.Shown()[0].caption, std::string(channelA ? "канал А: " : "канал Б: ") +
                                                  "Ошибка. Тестирование остановлено.");
        }
        EXPECT_EQ(node->result.State(channelA), ResultState::NotRun);
        EXPECT_TRUE(node->result.Items(channelA).empty());
        EXPECT_EQ(node->ShortStateText(channelA), " - ");
      }
    }
  }
};

// A condition is an integer: a real (even 2.0) or a text read as 0 and took the other branch.
TEST_F(RunTimeStopsTest, IfAndWhileOnAVariableThatIsNoInteger) {
  ExpectStops({
      {"IF on a FLOAT", R"(<IF var="U"><WRITE_RESULT ok="TRUE" description="в IF"/></IF>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"IF on a STRING", R"(<IF var="S"><WRITE_RESULT ok="TRUE" description="в IF"/></IF>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"IF on a FLOAT with a code",
       R"(<IF var="U" code="EQU" value="2"><WRITE_RESULT ok="TRUE" description="в IF"/></IF>
          <ELSE><WRITE_RESULT ok="TRUE" description="в ELSE"/></ELSE>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"IF compared with a FLOAT",
       R"(<IF var="N" code="NEQ" value="U"><WRITE_RESULT ok="TRUE" description="в IF"/></IF>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"IF compared with a STRING",
       R"(<IF var="N" code="EQU" value="S"><WRITE_RESULT ok="TRUE" description="в IF"/></IF>
          <ELSE><WRITE_RESULT ok="TRUE" description="в ELSE"/></ELSE>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"WHILE on a FLOAT", R"(<WHILE var="U"><BREAK/></WHILE>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"WHILE on a STRING", R"(<WHILE var="S"><BREAK/></WHILE>)",
       "Переменная S типа STRING, а нужна целая. "},
  });
}

// An array statement names its array, the array's own type, an integer index, and a variable
// of the array's type: anything else took or wrote no element, or a wrong one, without a word.
TEST_F(RunTimeStopsTest, ArraysUndeclaredOrOfAnotherType) {
  ExpectStops({
      {"ARRAY_GET of an undeclared array",
       R"(<ARRAY_GET type="INT" name="NONE" index="0" var="N"/>)", " Массив NONE не объявлен"},
      {"ARRAY_SET of an undeclared array",
       R"(<ARRAY_SET type="INT" name="NONE" index="0" value="1"/>)", " Массив NONE не объявлен"},
      {"ARRAY_GET with another type", R"(<ARRAY_GET type="FLOAT" name="AR" index="0" var="U"/>)",
       " Тип FLOAT не совпадает с типом массива AR (INT)"},
      {"ARRAY_SET with another type", R"(<ARRAY_SET type="LONG" name="AR" index="0" value="1"/>)",
       " Тип LONG не совпадает с типом массива AR (INT)"},
      {"a type from a variable that holds no type",
       R"(<VARIABLE_DECL type="INT" var="T" value="7"/><ARRAY_GET type="T" name="AR" index="0" var="N"/>)",
       " Тип 7 не совпадает с типом массива AR (INT)"},
      {"ARRAY_GET into a variable of another type",
       R"(<ARRAY_GET type="INT" name="AR" index="0" var="U"/>)",
       " Переменная U типа FLOAT не подходит для массива AR типа INT"},
      {"ARRAY_GET into no variable", R"(<ARRAY_GET type="INT" name="AR" index="0" var="X"/>)",
       " Переменная X не найдена"},
      {"ARRAY_SET of a value of another type",
       R"(<ARRAY_SET type="INT" name="AR" index="0" value="U"/>)",
       " Переменная U типа FLOAT не подходит для массива AR типа INT"},
      {"an index from a FLOAT", R"(<ARRAY_GET type="INT" name="AR" index="U" var="N"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"a type from a STRING", R"(<ARRAY_SET type="S" name="AR" index="0" value="1"/>)",
       "Переменная S типа STRING, а нужна целая. "},
  });
}

// A count from a variable that makes no array: the declaration made none without a word, and
// the test went on as if it had.
TEST_F(RunTimeStopsTest, ArrayCountsFromAVariableThatCountNothing) {
  ExpectStops({
      {"a count of 0",
       R"(<VARIABLE_DECL type="INT" var="C" value="0"/><ARRAY_DECL type="INT" name="A" count="C"/>)",
       " Массив A: 0 элементов, нужен хотя бы один"},
      {"a negative count",
       R"(<VARIABLE_DECL type="INT" var="C" value="0"/><VARIABLE_OP op1="C" code="MINUS" value="2"/>
          <ARRAY_DECL type="INT" name="A" count="C"/>)",
       " Массив A: -2 элементов, нужен хотя бы один"},
      {"a count above the limit",
       R"(<VARIABLE_DECL type="INT" var="C" value="1048577"/><ARRAY_DECL type="INT" name="A" count="C"/>)",
       " Массив A: 1048577 элементов, больше допустимых 1048576"},
      {"a count from a FLOAT", R"(<ARRAY_DECL type="INT" name="A" count="U"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"a count from no variable", R"(<ARRAY_DECL type="INT" name="A" count="CNT"/>)",
       "Переменная CNT не определена. "},
  });
}

// The largest count is one array still: its last element is written and read.
TEST_F(RunTimeStopsTest, ArrayOfTheLargestCountIsDeclared) {
  boxes.Clear();
  RunDiz(
      R"(<VARIABLE_DECL type="INT" var="C" value="1048576"/><ARRAY_DECL type="INT" name="A" count="C"/>
      <VARIABLE_DECL type="INT" var="LAST" value="1048575"/><VARIABLE_DECL type="INT" var="N" value="0"/>
      <ARRAY_SET type="INT" name="A" index="LAST" value="9"/><ARRAY_GET type="INT" name="A" index="LAST" var="N"/>
      <DEBUG var="N"/>)");
  EXPECT_TRUE(ended);
  EXPECT_EQ(Boxes(), Lines{});
  EXPECT_EQ(Shown(), Lines{"N=9"});
}

// CAST converts numbers: a missing variable on either side, or a text, wrote nothing.
TEST_F(RunTimeStopsTest, CastWithoutItsVariablesOrWithAText) {
  ExpectStops({
      {"CAST to no variable", R"(<CAST op1="X" op2="1"/>)", " Переменная X не найдена"},
      {"CAST from no variable", R"(<CAST op1="N" op2="Y"/>)", " Переменная Y не найдена"},
      {"CAST from a STRING", R"(<CAST op1="N" op2="S"/>)",
       " Переменная S типа STRING: CAST приводит только числа"},
      {"CAST to a STRING", R"(<CAST op1="S" op2="N"/>)",
       " Переменная S типа STRING: CAST приводит только числа"},
      {"CAST of a number to a STRING", R"(<CAST op1="S" op2="5"/>)",
       " Переменная S типа STRING: CAST приводит только числа"},
  });
}

// A step of 0 or less never carries the loop to its end; a loop on a real or a text could not
// count at all. The body does not run once.
TEST_F(RunTimeStopsTest, CycleUnderThatCannotCount) {
  ExpectStops({
      {"a step of 0 from a variable",
       R"(<VARIABLE_DECL type="INT" var="STEP" value="0"/>
          <CYCLE_UNDER var="I" begin="0" end="3" step="STEP"><WRITE_RESULT ok="TRUE" description="круг"/></CYCLE_UNDER>)",
       "Шаг цикла I равен 0: нужен шаг больше 0. "},
      {"a negative step from a variable",
       R"(<VARIABLE_DECL type="INT" var="STEP" value="0"/><VARIABLE_OP op1="STEP" code="MINUS" value="1"/>
          <CYCLE_UNDER var="I" begin="3" end="0" step="STEP" step_decrement="YES"><WRITE_RESULT ok="TRUE" description="круг"/></CYCLE_UNDER>)",
       "Шаг цикла I равен -1: нужен шаг больше 0. "},
      {"a step from a FLOAT",
       R"(<CYCLE_UNDER var="I" begin="0" end="3" step="U"><WRITE_RESULT ok="TRUE" description="круг"/></CYCLE_UNDER>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"an end from a STRING",
       R"(<CYCLE_UNDER var="I" begin="0" end="S" step="1"><WRITE_RESULT ok="TRUE" description="круг"/></CYCLE_UNDER>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"a loop on a FLOAT",
       R"(<CYCLE_UNDER var="U" begin="0" end="3" step="1"><WRITE_RESULT ok="TRUE" description="круг"/></CYCLE_UNDER>)",
       "Переменная U типа FLOAT, а нужна целая. "},
  });
}

// A message field is an integer: a real or a text was skipped, so the field kept the previous
// message's value or the one the statement left unwritten, or it was read as 0.
TEST_F(RunTimeStopsTest, MessageFieldsFromAVariableThatIsNoInteger) {
  ExpectStops({
      {"a MESSAGE word count from a FLOAT",
       R"(<MESSAGE name_mess="m" type_mess="BCtoRT" adress1="TM" sa1="3" data_count="U" role="BC" config="ALL"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"a MESSAGE address from a STRING",
       R"(<MESSAGE name_mess="m" type_mess="BCtoRT" adress1="S" sa1="3" data_count="2" role="BC" config="ALL"/>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"a MESSAGE channel from a FLOAT",
       R"(<MESSAGE name_mess="m" type_mess="BCtoRT" adress1="TM" sa1="3" data_count="2" channel="U" role="BC" config="ALL"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"DATA repeat_var from a FLOAT",
       R"(<MESSAGE name_mess="m" type_mess="BCtoRT" adress1="TM" sa1="3" data_count="2" role="BC" config="ALL"><DATA repeat_var="U"/></MESSAGE>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"a MESSAGE_AUTO subaddress from a STRING",
       R"(<MESSAGE_AUTO name="a" address="TM" sa="S" t_r="0" wc_code="2" role="BC"/>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"a MESSAGE_AUTO word count from a FLOAT",
       R"(<MESSAGE_AUTO name="a" address="TM" sa="3" t_r="0" wc_code="U" role="BC"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"an MD_INSERT subaddress from a STRING",
       R"(<MESSAGE_DIRECT name="d"><MD_INSERT type_word="CMD1" addr="TM" t_r="0" sa="S" wc_code="2"/></MESSAGE_DIRECT>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"a LINE_CONFIGURATION word count from a FLOAT",
       R"(<LINE_CONFIGURATION var_enable="N" address="TM" sa="3" t_r="0" wc_code="U"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
  });
}

// A count of a noise line, a least word count, a progress position is an integer too: a real
// or a text was read as 0 (a position as -1).
TEST_F(RunTimeStopsTest, CountsFromAVariableThatIsNoInteger) {
  ExpectStops({
      {"a noise line's count from a FLOAT",
       R"(<WRITE_RESULT_NOISE ok="TRUE" description="шум" mess="U" errors="0"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"a noise line's errors from a STRING",
       R"(<WRITE_RESULT_NOISE ok="TRUE" description="шум" mess="10" errors="S"/>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"a least word count from a FLOAT",
       R"(<REQUEST_MESSAGE_EXISTANCE type_mess="BCtoRT" wc_min="U" var_enable="N" var_sa="N"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"a least word count from a STRING",
       R"(<REQUEST_MESSAGE_EXISTANCE type_mess="BCtoRT" wc_min="S" var_enable="N" var_sa="N"/>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"a progress position from a FLOAT", R"(<PROGRESSOR_SET value="U"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"a progress range from a STRING", R"(<PROGRESSOR_INIT max="S"/>)",
       "Переменная S типа STRING, а нужна целая. "},
  });
}

// A value read by the statement itself, not through an insert variable: a name of no variable
// sent zeros or the time the record held.
TEST_F(RunTimeStopsTest, ValuesFromNoVariableOrAText) {
  ExpectStops({
      {"DATA repeat_var of no variable",
       R"(<MESSAGE name_mess="m" type_mess="BCtoRT" adress1="TM" sa1="3" data_count="2" role="BC" config="ALL"><DATA repeat_var="WORD"/></MESSAGE>)",
       "Переменная WORD не определена. "},
      {"IMPOSE_MESSAGE time of no variable", R"(<IMPOSE_MESSAGE time="DELAY"/>)",
       "Переменная DELAY не определена. "},
      {"IMPOSE_MESSAGE time from a STRING", R"(<IMPOSE_MESSAGE time="S"/>)",
       "Переменная S типа STRING, а нужно число. "},
  });
}

// COMPARE works on two variables: one that does not exist compared as nothing, and the result
// took 0 as if the comparison had failed.
TEST_F(RunTimeStopsTest, CompareWithoutItsVariables) {
  ExpectStops({
      {"COMPARE of no first variable", R"(<COMPARE op1="X" op2="N" code="EQU" result="N"/>)",
       " Переменная X не найдена"},
      {"COMPARE with no second variable", R"(<COMPARE op1="N" op2="Y" code="NEQ" result="N"/>)",
       " Переменная Y не найдена"},
  });
}

// A text element takes a text, and the loader keeps only a number's integer reading: a constant
// wrote the empty text without a word.
TEST_F(RunTimeStopsTest, ArraySetOfAConstantIntoAText) {
  ExpectStops({
      {"a written type", R"(<ARRAY_SET type="4" name="S" index="0" value="5"/>)",
       " Константа не подходит для массива S типа STRING: нужна переменная типа STRING"},
      {"a type from a variable",
       R"(<VARIABLE_DECL type="INT" var="T" value="4"/><ARRAY_SET type="T" name="S" index="0" value="0x10"/>)",
       " Константа не подходит для массива S типа STRING: нужна переменная типа STRING"},
  });
}

// A statement that writes an integer result takes an INT or a LONG: into a real or a text the
// write was refused without a word, the variable kept its old value and the test went on
// judging it. MESSAGE_REQUEST keeps its own text for any variable that cannot take the value.
TEST_F(RunTimeStopsTest, IntegerResultsIntoARealOrAText) {
  ExpectStops({
      {"TIMER GET into a FLOAT", R"(<TIMER name="TIMER0" command="GET" value="U"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"TIMER GET into a STRING", R"(<TIMER name="TIMER0" command="GET" value="S"/>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"REQUEST of a flag into a STRING", R"(<REQUEST var="S" config="BROAD" is="TRUE"/>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"REQUEST of a number into a FLOAT", R"(<REQUEST var="U" config="ADDR"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"GET into a FLOAT", R"(<GET var="U" synonym="TM"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"REQUEST_MESSAGE_EXISTANCE var_enable a FLOAT",
       R"(<REQUEST_MESSAGE_EXISTANCE type_mess="BCtoRT" wc_min="2" var_enable="U" var_sa="N"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"REQUEST_MESSAGE_EXISTANCE var_sa a STRING",
       R"(<REQUEST_MESSAGE_EXISTANCE type_mess="BCtoRT" wc_min="2" var_enable="N" var_sa="S"/>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"EXECUTE result a FLOAT", R"(<EXECUTE name="true" result="U"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"COMPARE result a FLOAT", R"(<COMPARE op1="N" op2="N" code="EQU" result="U"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"COMPARE_CONST result a STRING",
       R"(<COMPARE_CONST op1="N" value="1" code="EQU" result="S"/>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"COPY into a FLOAT", R"(<COPY var="U" obj="CMD1"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"MESSAGE_REQUEST into a FLOAT", R"(<MESSAGE_REQUEST param="CHANNEL" var="U"/>)",
       "команда <MESSAGE_REQUEST>"},
      {"MESSAGE_REQUEST into a STRING", R"(<MESSAGE_REQUEST param="DATA_COUNT" var="S"/>)",
       "команда <MESSAGE_REQUEST>"},
      {"GET_RESULT into a STRING", R"(<GET_RESULT name_mess="m" var="S"/>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"OPEN_DEVICE enable a FLOAT", R"(<OPEN_DEVICE type="Tester" enable="U" handle="H"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"CHECK_BUTTON_PUSH into a STRING", R"(<CHECK_BUTTON_PUSH var="S" value="YES"/>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"DEVICE IN cancel a FLOAT",
       R"(<DEVICE type="Display" direction="IN" description="Ток" var="N" cancel="U"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"MESS_MAX_DATA enable a FLOAT",
       R"(<MESS_MAX_DATA enable="U" type_mess="BCtoRT" wc_max="N" sa="N"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
      {"MESS_MAX_DATA wc_max a STRING",
       R"(<MESS_MAX_DATA enable="N" type_mess="BCtoRT" wc_max="S" sa="N"/>)",
       "Переменная S типа STRING, а нужна целая. "},
      {"MESS_MIN_DATA sa a FLOAT",
       R"(<MESS_MIN_DATA enable="N" type_mess="BCtoRT" wc_min="N" sa="U"/>)",
       "Переменная U типа FLOAT, а нужна целая. "},
  });
}

// A result variable that does not exist: the result was lost without a word. The texts are
// those of the variable a statement works on; MESSAGE_REQUEST keeps its own, and a result
// named in place of a value (TIMER GET value, COMPARE result) is one that is not defined.
TEST_F(RunTimeStopsTest, IntegerResultsIntoNoVariable) {
  ExpectStops({
      {"TIMER GET", R"(<TIMER name="TIMER0" command="GET" value="X"/>)",
       "Переменная X не определена. "},
      {"REQUEST", R"(<REQUEST var="X" config="ADDR"/>)", " Переменная X не найдена"},
      {"GET", R"(<GET var="X" synonym="5"/>)", " Переменная X не найдена"},
      {"EXECUTE", R"(<EXECUTE name="true" result="X"/>)", " Переменная X не найдена"},
      {"COMPARE", R"(<COMPARE op1="N" op2="N" code="EQU" result="X"/>)",
       "Переменная X не определена. "},
      {"COMPARE_CONST", R"(<COMPARE_CONST op1="N" value="1" code="EQU" result="X"/>)",
       " Переменная X не найдена"},
      {"COPY", R"(<COPY var="X" obj="CMD1"/>)", " Переменная X не найдена"},
      {"MESSAGE_REQUEST", R"(<MESSAGE_REQUEST param="CHANNEL" var="X"/>)",
       "команда <MESSAGE_REQUEST>"},
      {"GET_RESULT", R"(<GET_RESULT name_mess="m" var="X"/>)", " Переменная X не найдена"},
      {"OPEN_DEVICE", R"(<OPEN_DEVICE type="Tester" enable="X" handle="H"/>)",
       " Переменная X не найдена"},
      {"CHECK_BUTTON_PUSH", R"(<CHECK_BUTTON_PUSH var="X" value="YES"/>)",
       " Переменная X не найдена"},
      {"DEVICE IN cancel",
       R"(<DEVICE type="Display" direction="IN" description="Ток" var="N" cancel="X"/>)",
       " Переменная X не найдена"},
      {"MESS_MAX_DATA enable", R"(<MESS_MAX_DATA enable="X" type_mess="BCtoRT"/>)",
       " Переменная X не найдена"},
  });
}

// A command that acts outside the test finds its result variable unfit before it acts: no
// command line is run, no device is opened.
TEST_F(RunTimeStopsTest, UnfitResultVariableStopsBeforeTheCommandActs) {
  const std::size_t devices = Register::Instance().devices.Devices().size();
  fake->adapters = 2;
  RunDiz(std::string(kDeclared) + R"(<EXECUTE name="true" result="U"/>)");
  EXPECT_EQ(Boxes(), Lines{"Переменная U типа FLOAT, а нужна целая. "});
  EXPECT_FALSE(JournalHas(mark, "Выполнение команды: true ")) << "the command line ran";
  boxes.Clear();
  RunDiz(std::string(kDeclared) + R"(<OPEN_DEVICE type="Tester" enable="S" handle="H"/>)");
  EXPECT_EQ(Boxes(), Lines{"Переменная S типа STRING, а нужна целая. "});
  EXPECT_EQ(Register::Instance().devices.Devices().size(), devices) << "a device was opened";
}

// An integer result into a LONG takes its value, where the write was refused and the LONG kept
// its old value; a HANDLE measures a LONG as the integer it holds, where it said the variable
// was not found.
TEST_F(RunTimeStopsTest, IntegerResultsIntoALongTakeTheirValue) {
  fake->adapters = 2;
  boxes.Clear();
  const std::string again = R"(<DEBUG var="L"/><VARIABLE_OP op1="L" code="INIT" value="77"/>)";
  RunDiz(
      std::string(kDeclared) + R"(<ARRAY_DECL type="LONG" name="L" count="1"/>
      <TIMER name="TIMER1" command="INIT" value="SEC"/><TIMER name="TIMER1" command="GET" value="L"/>)" +
      again + R"(<GET var="L" synonym="5"/>)" + again +
      R"(<REQUEST var="L" config="BROAD" is="FALSE"/>)" + again +
      R"(<COMPARE op1="N" op2="N" code="EQU" result="L"/>)" + again +
      R"(<COMPARE_CONST op1="N" value="1" code="EQU" result="L"/>)" + again +
      R"(<REQUEST_MESSAGE_EXISTANCE type_mess="BCtoRT" wc_min="32" var_enable="N" var_sa="L"/>)" +
      again + R"(<EXECUTE name="exit" param="3" result="L"/>)" + again +
      R"(<MESSAGE name_mess="m" type_mess="BCtoRT" adress1="1" sa1="3" data_count="2" role="BC" config="ALL"/>
      <COPY var="L" obj="CMD1"/>)" +
      again + R"(<MESSAGE_REQUEST param="CHANNEL" var="L"/>)" + again +
      R"(<OPEN_DEVICE type="Tester" enable="L" handle="H"/>)" + again +
      R"(<CHECK_BUTTON_PUSH var="L" value="YES"/>)" + again +
      R"(<DEVICE type="Display" direction="IN" description="Ток" var="N" cancel="L"/>)" + again +
      R"(<MESS_MAX_DATA enable="L" type_mess="BCtoRT" wc_max="N" sa="N"/>)" + again +
      R"(<VARIABLE_OP op1="L" code="INIT" value="11"/>
      <HANDLE result="L" unit="мА" min="1" max="10" type_var="INT" description="Ток"/>)");
  EXPECT_TRUE(ended);
  EXPECT_EQ(Boxes(), Lines{});
  EXPECT_EQ(Shown(), (Lines{"L=0L", "L=5L", "L=1L", "L=1L", "L=1L", "L=-1L", "L=3L", "L=2146L",
                            "L=1L", "L=1L", "L=0L", "L=0L", "L=0L"}))
      << "each result in place of the 77 written before it";
  const auto& items = node->result.Items(true);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].value, "11");
  EXPECT_EQ(items[0].result, ResultMark::Fault);
}

// An integer of either kind, INT or LONG (an element of a LONG array), is judged by its value
// wherever an integer is taken: a condition, an index, a bound of a loop.
// GET_MESSAGE names a word of a message and a variable, and no device fills the variable: it
// kept its value in silence, and the test judged that value as the word's.
TEST_F(RunTimeStopsTest, GetMessageThatNoDeviceCarriesOut) {
  ExpectStops({{"GET_MESSAGE", R"(<GET_MESSAGE name_mess="m" obj="STAT1" var="N"/>)",
                "Команда <GET_MESSAGE> не выполняется: слово сообщения в переменную берёт "
                "команда <COPY>. "}});
}

TEST_F(RunTimeStopsTest, LongIntegersAreJudgedByTheirValue) {
  boxes.Clear();
  RunDiz(R"(<ARRAY_DECL type="LONG" name="L" count="1"/>
      <ARRAY_SET type="LONG" name="L" index="0" value="2"/>
      <VARIABLE_DECL type="INT" var="N" value="0"/>
      <IF var="L"><VARIABLE_OP op1="N" code="PLUS" value="1"/></IF>
      <IF var="L" code="GR" value="1"><VARIABLE_OP op1="N" code="PLUS" value="10"/></IF>
      <IF var="N" code="GR" value="L"><VARIABLE_OP op1="N" code="PLUS" value="100"/></IF>
      <DEBUG var="N"/>
      <ARRAY_DECL type="INT" name="AR" count="3"/><ARRAY_SET type="INT" name="AR" index="L" value="7"/>
      <ARRAY_GET type="INT" name="AR" index="2" var="N"/><DEBUG var="N"/>
      <VARIABLE_DECL type="INT" var="SUM" value="0"/>
      <CYCLE_UNDER var="I" begin="0" end="4" step="L"><VARIABLE_OP2 op1="SUM" code="PLUS" op2="I"/></CYCLE_UNDER>
      <DEBUG var="SUM"/>
      <WHILE var="L"><VARIABLE_OP op1="L" code="MINUS" value="1"/></WHILE><DEBUG var="L"/>)");
  EXPECT_TRUE(ended);
  EXPECT_EQ(boxes.Count(), 0u) << Boxes()[0];
  EXPECT_EQ(Shown(), (Lines{"N=111", "N=7", "SUM=6", "L=0L"}));
}

// A LONG (an element of a LONG array) gives a message field, its repeated data word, an overlay
// time, the counts of a noise line and a least word count its value, where the reading of INT
// variables alone skipped it or took 0.
TEST_F(RunTimeStopsTest, LongCountsAndFieldsTakeTheirValue) {
  // Subaddress 5 alone takes a message to the terminal, of 20 words.
  Register::Instance().GetProject()->configuration.SetWordCount(false, false, 5, 20, 1);
  boxes.Clear();
  RunDiz(
      R"(<ARRAY_DECL type="LONG" name="WORDS" count="1"/><ARRAY_SET type="LONG" name="WORDS" index="0" value="4"/>
      <MESSAGE name_mess="m" type_mess="BCtoRT" adress1="TM" sa1="3" data_count="WORDS" role="BC" config="ALL">
        <DATA repeat_var="WORDS"/>
      </MESSAGE>
      <ARRAY_DECL type="LONG" name="DELAY" count="1"/><ARRAY_SET type="LONG" name="DELAY" index="0" value="250"/>
      <IMPOSE_MESSAGE time="DELAY"/>
      <ARRAY_DECL type="LONG" name="TOTAL" count="1"/><ARRAY_SET type="LONG" name="TOTAL" index="0" value="70000"/>
      <ARRAY_DECL type="LONG" name="BAD" count="1"/><ARRAY_SET type="LONG" name="BAD" index="0" value="3"/>
      <WRITE_RESULT_NOISE ok="TRUE" description="шум" mess="TOTAL" errors="BAD"/>
      <ARRAY_DECL type="LONG" name="LEAST" count="1"/><ARRAY_SET type="LONG" name="LEAST" index="0" value="21"/>
      <VARIABLE_DECL type="INT" var="E" value="7"/><VARIABLE_DECL type="INT" var="SA" value="7"/>
      <REQUEST_MESSAGE_EXISTANCE type_mess="BCtoRT" wc_min="LEAST" var_enable="E" var_sa="SA"/>
      <DEBUG var="E"/><DEBUG var="SA"/>
      <VARIABLE_OP op1="LEAST" code="INIT" value="20"/>
      <REQUEST_MESSAGE_EXISTANCE type_mess="BCtoRT" wc_min="LEAST" var_enable="E" var_sa="SA"/>
      <DEBUG var="E"/><DEBUG var="SA"/>)");
  EXPECT_TRUE(ended);
  EXPECT_EQ(boxes.Count(), 0u) << Boxes()[0];
  int sent = 0, imposed = 0;
  for (const kshared::CommandRecord& r : fake->records) {
    if ((r.command >> 24) == 54) {
      ++imposed;
      EXPECT_EQ(r.VALUE.Float, 250.0f);
    }
    if ((r.command >> 24) != 5) continue;
    ++sent;
    EXPECT_EQ(r.buff.Peek(3) & 0xFF, 4) << "four data words";
    for (int w = 8; w < 12; ++w) EXPECT_EQ(r.buff.Peek(w), 4) << "data word " << w - 8;
  }
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(imposed, 1);
  const auto& items = node->result.Items(true);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].total, 70000);
  EXPECT_EQ(items[0].errors, 3);
  EXPECT_EQ(Shown(), (Lines{"E=0", "SA=-1", "E=1", "SA=5"}));
}

}  // namespace

}  // namespace kengine
