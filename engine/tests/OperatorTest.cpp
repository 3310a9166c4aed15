/*
 * Checks how AnswerOperatorRequest turns a display command record into a call on an Operator and
 * writes the outcome back into the same record. A fake Operator logs its calls as text and returns
 * preset answers, so a test can compare both what the operator was shown and what the record holds
 * afterwards. The tests cover the choice of call and its arguments, the write-back of an entered
 * value, and the message box answer that a later button request reads. That last answer lasts from
 * one request to the next and belongs to one Operator object, so the order of requests matters
 * there.
 */
#include "kengine/Operator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kengine/VariableStore.h"
#include "kshared/DisplayCommandNumbers.h"
#include "kshared/RecordCommandWord.h"

namespace kengine {

namespace {

namespace display = kshared::display;

// Writes each call down as a line; answers the boxes and entries as it is told.
class FakeOperator : public Operator {
 public:
  // Returns whatever the test last put in `button`, standing in for the operator's choice.
  int ShowMessage(const std::string& text, unsigned type) override {
    calls.push_back("message " + text + " type " + std::to_string(type));
    return button;
  }
  EnteredValue EnterValue(const std::string& prompt, bool allowExclude) override {
    calls.push_back("entry " + prompt + (allowExclude ? " with exclude" : ""));
    return entry;
  }
  void ShowDebugValue(const std::string& text, const std::string& line) override {
    calls.push_back("debug " + text + " | " + line);
  }
  void ShowDescription(const std::string& text) override { calls.push_back("description " + text); }
  void SetProgressRange(int range) override { calls.push_back("range " + std::to_string(range)); }
  void SetProgressPosition(int position) override {
    calls.push_back("position " + std::to_string(position));
  }

  std::vector<std::string> calls;
  int button = 0;
  EnteredValue entry;
};

// Sets just the command word; each test fills in the fields its request reads.
kshared::CommandRecord Request(std::uint32_t number) {
  kshared::CommandRecord record;
  record.SetCommand(kshared::CommandWord::Make(number, kshared::Display).Raw());
  return record;
}

TEST(OperatorRequest, EachKindCallsItsSideWithTheRecordsTexts) {
  struct Case {
    std::uint32_t number;
    const char* name;
    const char* dopName;
    const char* text3;
    std::uint16_t word0;
    std::uint16_t word1;
    std::int32_t value;
    const char* call;  // nullptr: the side is not called
  };
  // A row's inputs reach the call in different ways. For kOut, word0 is the box type, so 0x24
  // arrives as 36. For kIn, the filled text3 turns on the exclude choice. For kDebug, word1 is the
  // variable type: an Int 255 with word0 at 1 prints as 0xff, while a String takes its value from
  // text3. For kProgressInit, 0x10064 loses its upper half and leaves 0x64, which is 100.
  const Case cases[] = {
      {display::kOut, "Вопрос", "", "", 0x24, 0, 0, "message Вопрос type 36"},
      {display::kIn, "Напряжение, В", "U", "", 0, 0, 0, "entry Напряжение, В"},
      {display::kIn, "Напряжение, В", "U", "можно исключить", 0, 0, 0,
       "entry Напряжение, В with exclude"},
      {display::kDebug, "x", "пояснение", "", 1, VariableType::Int, 255,
       "debug пояснение | x = 0xff"},
      {display::kDebug, "s", "пояснение", "текст", 0, VariableType::String, 0,
       "debug пояснение | s = текст"},
      {display::kDescription, "Событие", "", "", 0, 0, 0, "description Событие"},
      // Only the low 16 bits give the range.
      {display::kProgressInit, "", "", "", 0, 0, 0x10064, "range 100"},
      {display::kProgressSet, "", "", "", 0, 0, 40, "position 40"},
      {display::kCheckButtonPush, "B", "", "", 6, 0, 0, nullptr},
      {display::kMeasurementBegin, "x", "В", "", 0, 0, 0, nullptr},
      {display::kAddReport, "Отчёт", "", "", 0, 0, 0, nullptr},
      {252, "x", "", "", 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " " + c.name);
    FakeOperator side;
    // The kIn rows need this: an entry that is not accepted is answered 0, and the check below
    // expects 1.
    side.entry.accepted = true;
    kshared::CommandRecord record = Request(c.number);
    record.name = c.name;
    record.dop_name = c.dopName;
    record.text3 = c.text3;
    record.buff.At(0) = c.word0;
    record.buff.At(1) = c.word1;
    record.VALUE.Int = c.value;
    EXPECT_EQ(AnswerOperatorRequest(record, side), 1);
    const std::vector<std::string> expected =
        c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{};
    // Comparing the whole list also catches an extra call, and a nullptr row must leave it empty
    // although the request is still answered 1.
    EXPECT_EQ(side.calls, expected);
  }
}

TEST(OperatorRequest, AnEntryIsWrittenBackHoweverItEnded) {
  struct Case {
    EnteredValue entry;
    int answer;
    float value;
    std::int32_t asInt;
    std::uint16_t exclude;
  };
  // Entries are given as value, exclude, accepted.
  const Case cases[] = {
      {{2.5f, false, true}, 1, 2.5f, 2, 0},
      {{0.0f, true, true}, 1, 0.0f, 0, 1},
      // Cancelled: the engine ends the test, and what the record held is overwritten.
      {{0.0f, false, false}, 0, 0.0f, 0, 0},
      // Beyond int: the integer saturates.
      {{99999999999.0f, false, true}, 1, 99999999999.0f, 2147483647, 0},
  };
  for (const Case& c : cases) {
    FakeOperator side;
    side.entry = c.entry;
    kshared::CommandRecord record = Request(display::kIn);
    // 77 and 5 differ from every expected result, so a field left unwritten fails the checks,
    // above all in the cancelled row.
    record.VALUE.Int = 77;
    record.buff.At(1) = 5;
    EXPECT_EQ(AnswerOperatorRequest(record, side), c.answer);
    // Float and Int are held side by side: an entry of 2.5 must leave 2.5 in one and 2 in the
    // other.
    EXPECT_FLOAT_EQ(record.VALUE.Float, c.value);
    EXPECT_EQ(record.VALUE.Int, c.asInt);
    EXPECT_EQ(record.buff.Peek(1), c.exclude);
  }
}

TEST(OperatorRequest, ButtonPushGivesTheLastMessageBoxesAnswer) {
  FakeOperator side;
  const auto pushed = [&side] {
    kshared::CommandRecord record = Request(display::kCheckButtonPush);
    // Starting from 99 shows that the request really writes its answer, even when that answer is
    // 0.
    record.VALUE.Int = 99;
    EXPECT_EQ(AnswerOperatorRequest(record, side), 1);
    return record.VALUE.Int;
  };
  EXPECT_EQ(pushed(), 0);  // no box yet
  const auto box = [&side](int button) {
    side.button = button;
    kshared::CommandRecord record = Request(display::kOut);
    EXPECT_EQ(AnswerOperatorRequest(record, side), 1);
    EXPECT_EQ(record.VALUE.Int, 0);  // the box's answer is not written into its own record
  };
  box(7);
  EXPECT_EQ(pushed(), 7);
  // Neither an entry nor another request changes it; the next box does.
  kshared::CommandRecord entry = Request(display::kIn);
  // An entry of 3 would show up as 3 instead of 7 below if it replaced the remembered button.
  side.entry = {3.0f, false, true};
  AnswerOperatorRequest(entry, side);
  kshared::CommandRecord text = Request(display::kDescription);
  AnswerOperatorRequest(text, side);
  EXPECT_EQ(pushed(), 7);
  box(6);
  EXPECT_EQ(pushed(), 6);
  // Each side keeps its own.
  FakeOperator other;
  // `side` last answered 6, so memory shared between Operator objects would give 6 here instead of
  // 0.
  kshared::CommandRecord record = Request(display::kCheckButtonPush);
  AnswerOperatorRequest(record, other);
  EXPECT_EQ(record.VALUE.Int, 0);
}

}  // namespace

}  // namespace kengine
