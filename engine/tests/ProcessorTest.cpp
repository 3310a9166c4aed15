// The interpreter's core: dispatch, the error path, operations, insert variables.
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "RunTestSupport.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

using ProcessorTest = EngineFixture;

// Returned by reference, so that what a test sets here is set on the Register's own processor and
// not on a copy.
Processor& P() { return Register::Instance().processor; }

// With no program built, one Clock is enough to stop the processor and leave exactly one new
// journal entry.
TEST_F(ProcessorTest, EmptyProgramStopsWithItsJournalError) {
  P().Clock();
  EXPECT_TRUE(P().IsStopped());
  const auto entries = Register::Instance().journal.Entries();
  ASSERT_EQ(entries.size(), mark + 1);
  EXPECT_EQ(entries.back().where, "Processor::Clock");
  EXPECT_EQ(entries.back().text, "Пустая очередь или ошибка исполнения теста");
  // A further Clock on the stopped processor must not journal the same error again, so the size
  // stays at mark + 1.
  P().Clock();
  EXPECT_EQ(Register::Instance().journal.Size(), mark + 1);
}

TEST_F(ProcessorTest, DispatchesByDestinationAndReportsUnservedDevices) {
  kshared::CommandRecord monitor = Record(9, kshared::Monitor);
  kshared::CommandRecord tester = Record(77, kshared::Tester, "cmd");
  Run({monitor, tester});
  // Channel select (every tester), the tester record, then the stop record ends the run.
  EXPECT_EQ(fake->Numbers(), (std::vector<unsigned>{18, 77}));
  // The Monitor record finds no device, which is only journalled: the run still goes on to the
  // tester record, hence 77 in the list above.
  EXPECT_TRUE(JournalHas(mark, "Устройство для исполнения не найдено!"));
  EXPECT_TRUE(ended);
}

TEST_F(ProcessorTest, HandleRecordIsReaddressedOnceAndKeepsItsNumber) {
  // The handle supplies the low three bytes of the new command and the record keeps its own number
  // in the top byte: 42 is 0x2A, so 0x00140101 becomes 0x2A140101.
  P().SetSelectedHandle(0x00140101);
  kshared::CommandRecord h = Record(42, kshared::HANDLE);
  ASSERT_TRUE(P().GetOrder().Build({h}));
  P().Clock();  // channel select
  P().Clock();
  ASSERT_EQ(fake->records.size(), 2u);
  EXPECT_EQ(fake->records[1].command, 0x2A140101u);
  // The record stored in the program is rewritten too, not just the copy the tester received.
  EXPECT_EQ(P().GetOrder().Records()[1].command, 0x2A140101u);
}

TEST_F(ProcessorTest, RefusedTesterRecordAsksTheOperatorWhoMayGoOn) {
  fake->failCommand = 77;
  kshared::CommandRecord r = Record(77, kshared::Tester, "SEND");
  r.tag = "SEND";
  r.dop_name = "нет ответа";
  // The answer is queued before Run because the box is asked for during it. No means the test is
  // not ended, so record 78 still reaches the tester.
  boxes.Answer(platform::IDNO);
  Run({r, Record(78, kshared::Tester)});
  EXPECT_EQ(fake->Numbers(), (std::vector<unsigned>{18, 77, 78}));
  ASSERT_EQ(boxes.Count(), 1u);
  const auto box = boxes.Shown()[0];
  EXPECT_EQ(box.caption, "канал А: Ошибка");
  // 0x14 is the Win32 error icon, 0x10, with the Yes and No buttons, 0x04.
  EXPECT_EQ(box.type, 0x14u);
  EXPECT_EQ(box.text,
            "Ошибка возврата из тестера: \n-Тег : SEND\n - Команда : SEND\n-Ошибка: нет ответа"
            "\n\nЗавершить текущий тест?\n\n(Для продолжения выполнения теста нажмите)");
  ASSERT_FALSE(op.Texts().empty());
  // A search by rfind from position 0 can match only at the start, so this checks a prefix and
  // leaves the rest of the text free.
  EXPECT_EQ(op.Texts()[0].rfind("(!) Произошла ошибка : Ошибка возврата из тестера", 0), 0u);
}

TEST_F(ProcessorTest, AnsweringYesEndsTheTestAndNoLaterRecordReachesTheDevice) {
  fake->failCommand = 77;
  boxes.Answer(platform::IDYES);
  Run({Record(1, kshared::PROCESSOR, "T1"), Record(77, kshared::Tester),
       Record(78, kshared::Tester)});
  EXPECT_EQ(fake->Numbers(), (std::vector<unsigned>{18, 77}));
  EXPECT_TRUE(ended);
}

TEST_F(ProcessorTest, ReportErrorOnChannelBWithStatusShowsTheDetailLine) {
  kshared::CommandRecord b;
  // The channel select is handed straight to ExecuteTester, so the processor moves to channel B
  // without any program.
  b.command = kshared::kChannelBSelect;
  P().ExecuteTester(b);
  ASSERT_FALSE(P().OnChannelA());
  boxes.Answer(platform::IDNO);
  // The result tells whether the test was ended. Status 3 adds the detail line and the question is
  // asked; No gives false and leaves the processor running.
  EXPECT_FALSE(P().ReportError("сбой", 3, false));
  EXPECT_FALSE(P().IsStopped());
  // With the last argument true nothing is asked, so no answer is queued: the box has the error
  // icon alone, 0x10, and the processor stops. Status 0 adds no detail line.
  EXPECT_TRUE(P().ReportError("сбой", 0, true));
  EXPECT_TRUE(P().IsStopped());
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, "канал Б: Ошибка");
  EXPECT_EQ(shown[0].text.rfind("сбой\n\nОшибка - not released   \n\n\nЗавершить", 0), 0u);
  EXPECT_EQ(shown[1].caption, "канал Б: Ошибка. Тестирование остановлено.");
  EXPECT_EQ(shown[1].text, "сбой\n\nАварийное завершение текущего теста! ");
  EXPECT_EQ(shown[1].type, 0x10u);
}

TEST_F(ProcessorTest, IntegerOperationsWrapAndNeverTrap) {
  struct Case {
    int op, a, b, expected;
  };
  // Results keep their low 32 bits: 65536 * 65536 is 2^32 and gives 0. Division truncates toward
  // zero, so -7 / 2 is -3 with remainder -1. A shift count is taken modulo 32, so 33 shifts by 1.
  // Log10 of 0 gives INT_MIN, Log of a negative number gives 0, and the unknown operation 99
  // returns the first operand.
  const Case cases[] = {
      {Operation::Init, 1, 2, 2},
      {Operation::Plus, INT_MAX, 1, INT_MIN},
      {Operation::Minus, INT_MIN, 1, INT_MAX},
      {Operation::Mult, 65536, 65536, 0},
      {Operation::Mult, INT_MIN, -1, INT_MIN},
      {Operation::Div, -7, 2, -3},
      {Operation::Div, INT_MIN, -1, INT_MIN},
      {Operation::Mod, -7, 2, -1},
      {Operation::Mod, INT_MIN, -1, 0},
      {Operation::And, 6, 3, 2},
      {Operation::Or, 6, 3, 7},
      {Operation::Xor, 6, 3, 5},
      {Operation::Log10, 1000, 0, 3},
      {Operation::Log10, 0, 0, INT_MIN},
      {Operation::Log, -1, 0, 0},
      {Operation::ShiftLeft, 1, 33, 2},
      {Operation::ShiftLeft, 1, 31, INT_MIN},
      {Operation::ShiftRight, -8, 1, -4},
      {Operation::Min, 3, -2, -2},
      {Operation::Max, 3, -2, 3},
      {99, 5, 6, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(P().EvalOp(c.op, c.a, c.b), c.expected) << c.op << " " << c.a << " " << c.b;
  }
  // None of these cases may ask the operator, not even INT_MIN / -1, which traps on some
  // processors when divided directly.
  EXPECT_EQ(boxes.Count(), 0u);
}

// A comparison with a constant takes the constant from the record's value of the variable's
// type: the record's three values differ here, so taking another one gives "not equal".
TEST_F(ProcessorTest, CompareConstTakesTheValueOfTheVariablesType) {
  VariableStore& v = P().Variables();
  const int one = 1, nine = 9;
  const float half = 0.5f;
  ASSERT_TRUE(v.Create("I", VariableType::Int, &one, 1));
  ASSERT_TRUE(v.Create("L", VariableType::Long, &nine, 1));
  ASSERT_TRUE(v.Create("F", VariableType::Float, &half, 1));
  ASSERT_TRUE(v.Create("R", VariableType::Int, &one, 1));
  for (const char* name : {"I", "L", "F"}) {
    SCOPED_TRACE(name);
    kshared::CommandRecord r;
    r.SetCommand(
        kshared::CommandWord::Make(kshared::processor::kCompareConst, kshared::PROCESSOR).Raw());
    r.name = name;
    r.dop_name = "R";
    r.buff.At(0) = Comparison::Equ;
    r.VALUE.Int = 1;
    r.VALUE.Long = 9;
    r.VALUE.Float = 0.5f;
    // R is reset before each pass, so a 1 left by the previous variable cannot pass for this one's
    // result.
    ASSERT_TRUE(v.SetInt("R", 7));
    ASSERT_TRUE(P().ExecuteOwn(r));
    int result = -1;
    ASSERT_TRUE(v.GetInt("R", result));
    EXPECT_EQ(result, 1);
  }
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ProcessorTest, DivisionByZeroAsksAndGivesTheFirstOperand) {
  // One answer for each of the two integer divisions below; the float division gets its own later.
  boxes.Answer(platform::IDNO);
  boxes.Answer(platform::IDNO);
  EXPECT_EQ(P().EvalOp(Operation::Div, 9, 0), 9);
  EXPECT_EQ(P().EvalOp(Operation::Mod, 9, 0), 9);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text.rfind("Ошибка в тесте: деление на ноль!", 0), 0u);
  EXPECT_FALSE(P().IsStopped());
  boxes.Answer(platform::IDNO);
  // Negative zero compares equal to zero, so it counts as a zero divisor too.
  EXPECT_FLOAT_EQ(P().EvalFloatOp(Operation::Div, 2.5f, -0.0f), 2.5f);
  // Mod does nothing on floats: the first operand 7 comes back, not the remainder 1.
  EXPECT_FLOAT_EQ(P().EvalFloatOp(Operation::Mod, 7.0f, 2.0f), 7.0f);
  EXPECT_FLOAT_EQ(P().EvalFloatOp(Operation::Min, 1.0f, NAN), 1.0f);
  EXPECT_FLOAT_EQ(P().EvalFloatOp(Operation::Max, 1.0f, 4.0f), 4.0f);
}

TEST(ProcessorStatics, TextOperationsAndComparisons) {
  // Min and Max on texts choose by length, not by alphabetical order.
  EXPECT_EQ(Processor::EvalTextOp("ab", "xyz", Operation::Min), "ab");
  // Equal lengths keep the first text, for the shorter and the longer alike.
  EXPECT_EQ(Processor::EvalTextOp("ab", "xy", Operation::Min), "ab");
  EXPECT_EQ(Processor::EvalTextOp("ab", "xy", Operation::Max), "ab");
  EXPECT_EQ(Processor::EvalTextOp("ab", "xyz", Operation::Max), "xyz");
  EXPECT_EQ(Processor::EvalTextOp("ab", "c", Operation::Plus), "abc");
  EXPECT_EQ(Processor::EvalTextOp("ab", "c", Operation::Init), "c");
  EXPECT_EQ(Processor::EvalTextOp("ab", "c", Operation::Mult), "ab");
  // NaN is unequal to everything, itself included, so NEq holds and Equ fails.
  EXPECT_TRUE(Processor::CompareFloat(Comparison::NEq, NAN, 1.0f));
  EXPECT_FALSE(Processor::CompareFloat(Comparison::Equ, NAN, NAN));
  EXPECT_FALSE(Processor::CompareInt(Comparison::Gr, 5, 5));
  EXPECT_TRUE(Processor::CompareInt(Comparison::GrEq, 5, 5));
  // The operands are equal, yet a code that is no known comparison gives false.
  EXPECT_FALSE(Processor::CompareInt(30, 5, 5));
  EXPECT_TRUE(Processor::CompareText(Comparison::Ls, "ab", "abc"));
  // 0xE0 is 224 as an unsigned byte, above 'z' at 122; as a signed char it would be -32 and sort
  // below.
  EXPECT_TRUE(Processor::CompareText(Comparison::Gr, "\xE0", "z"));  // unsigned bytes
}

TEST_F(ProcessorTest, InsertVariableSendsTheValueToItsDestination) {
  const int seven = 7;
  const float half = 0.5f;
  P().Variables().Create("I", VariableType::Int, &seven, 1);
  P().Variables().Create("F", VariableType::Float, &half, 1);
  kshared::CommandRecord toTester = SendToTester("I");
  kshared::CommandRecord toSelf = SendToTester("F");
  toSelf.buff.At(1) = 0x010A;
  toSelf.buff.At(2) = 4;
  ASSERT_TRUE(P().GetOrder().Build({toTester, toSelf}));
  // Three steps: the channel select that opens the built program, then the two insert records.
  for (int i = 0; i < 3; ++i) P().Clock();
  ASSERT_EQ(fake->records.size(), 2u);
  const auto& r = fake->records[1];
  // The top byte 0x33 is 51, the number under which an inserted value arrives at the tester.
  EXPECT_EQ(r.command, 0x33140101u);
  EXPECT_EQ(r.name, "I");
  EXPECT_EQ(r.VALUE.Int, 7);
  EXPECT_EQ(r.buff.Peek(0), 1);
  EXPECT_EQ(r.buff.Peek(1), VariableType::Int);
  EXPECT_EQ(r.buff.Peek(2), 7);
  EXPECT_EQ(r.buff.Count(), 3);
  // To the interpreter itself: the variable is stored again and marked with its bit.
  EXPECT_EQ(P().Variables().MarkedName(4), "F");
  EXPECT_EQ(P().GetOrder().GetCounter(), 3u);
}

TEST_F(ProcessorTest, InsertVariableOfAnUnknownNameEndsTheTestBeforeItsStatement) {
  Run({SendToTester("Nope"), Record(77, kshared::Tester)});
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.rfind("Переменная Nope не определена. ", 0), 0u);
  // Neither a value, 51, nor the statement, 77, may be sent after the unknown name.
  EXPECT_EQ(fake->Numbers(), (std::vector<unsigned>{18}));
}

TEST_F(ProcessorTest, InsertVariableRefusedByTheTesterEndsTheTest) {
  const int one = 1;
  // The refusal is set for 51, the inserted value itself, not for the statement that follows it.
  fake->failCommand = 51;
  P().Variables().Create("I", VariableType::Int, &one, 1);
  Run({SendToTester("I"), Record(77, kshared::Tester)});
  // Other boxes may come first, so only the last one's text is checked.
  ASSERT_GE(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Shown().back().text.rfind("Ошибка модуля тестера (ком.40)", 0), 0u);
  EXPECT_EQ(fake->Numbers(), (std::vector<unsigned>{18, 51}));
}

}  // namespace

}  // namespace kengine
