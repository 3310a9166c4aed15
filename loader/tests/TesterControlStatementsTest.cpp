// The tester control statements: modes, frame commands, waits, resets and control entries,
// with their own type and handle attributes deciding where each record goes.
#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "core/AnaliserRT.h"

namespace quillor {
namespace {

using test::Brief;
using test::Err;
using test::ExpectRecords;
using test::Lines;
using test::WalkXml;

// Command 68 is 0x44, the top byte of the 0x4414010A that the structure tests expect before a
// record sent through a handle. The line comes right before each such record, so a statement that
// writes two records through the handle has it twice.
const std::string kSelectH = "68@P name=h dop= w= v=0/0/0";

// CONFIG writes up to two records, first for command and then for param_config, and checks the two
// attributes in that order. RESET_FRAME without a param_config therefore leaves record 20 and then
// the error, while the unknown command RESET stops the statement with its own error although
// param_config is valid. A handle given with type Tester is ignored, and type HANDLE without a
// handle falls back to the tester with no selection record.
TEST(TesterControlStatementsTest, Config) {
  ExpectRecords({
      {R"(<CONFIG type="Tester" param_config="WM"/>)", {"2@T name= dop= w= v=0/0/0"}},
      {R"(<CONFIG type="Tester" param_config="ONLY_WM" handle="h"/>)",
       {"4@T name= dop= w= v=0/0/0"}},
      {R"(<CONFIG type="HANDLE" handle="h" command="RESET_FRAME" param_config="GSW"/>)",
       {kSelectH, "20@H name= dop= w= v=0/0/0", kSelectH, "3@H name= dop= w= v=0/0/0"}},
      {R"(<CONFIG type="HANDLE" param_config="WM"/>)", {"2@T name= dop= w= v=0/0/0"}},
      // The handle selection compares the whole text: a blank would send the record to the
      // tester, so the type check takes the keyword only as written.
      {R"(<CONFIG type="HANDLE " handle="h" param_config="WM"/>)",
       {Err("CONFIG", "type", "HANDLE ")}},
      {R"(<CONFIG type="Tester" command="RESET_FRAME"/>)",
       {"20@T name= dop= w= v=0/0/0", Err("CONFIG", "param_config", "")}},
      {R"(<CONFIG type="Tester" param_config="wm"/>)", {Err("CONFIG", "param_config", "wm")}},
      {R"(<CONFIG type="Tester" param_config="WM " />)", {Err("CONFIG", "param_config", "WM ")}},
      {R"(<CONFIG type="Tester" command="RESET" param_config="WM"/>)",
       {Err("CONFIG", "command", "RESET")}},
      {R"(<CONFIG type="Monitor" param_config="WM"/>)", {Err("CONFIG", "type", "Monitor")}},
      {R"(<CONFIG param_config="WM"/>)", {Err("CONFIG", "type", "")}},
      {R"(<SEND type="Tester" command="ON_ERR_INVALID"/>)", {"35@T name= dop= w= v=0/0/0"}},
      {R"(<SEND type="Tester" command="OFF_ERR_INVALID" handle="h"/>)",
       {"36@T name= dop= w= v=0/0/0"}},
      {R"(<SEND type="HANDLE" command="ON_ERR_INVALID"/>)", {Err("SEND", "type", "HANDLE")}},
      {R"(<SEND type="Tester" command="35"/>)", {Err("SEND", "command", "35")}},
      {R"(<SEND type="Tester"/>)", {Err("SEND", "command", "")}},
  });
}

// The command number stays the same for both types, 7 for LOAD_FRAME and 8 for START; type and
// handle change just where the record goes. The last case again has HANDLE with no handle, which
// is no error here.
TEST(TesterControlStatementsTest, FrameCommandsAndTheirType) {
  ExpectRecords({
      {R"(<LOAD_FRAME type="Tester"/>)", {"7@T name= dop= w= v=0/0/0"}},
      {R"(<START type="Tester"/>)", {"8@T name= dop= w= v=0/0/0"}},
      {R"(<START type="HANDLE" handle="h"/>)", {kSelectH, "8@H name= dop= w= v=0/0/0"}},
      {R"(<LOAD_FRAME type="HANDLE" handle="h"/>)", {kSelectH, "7@H name= dop= w= v=0/0/0"}},
      {R"(<START type="HANDLE"/>)", {"8@T name= dop= w= v=0/0/0"}},
  });
}

// A statement whose type is compared as exact text refuses every other spelling in one way:
// one attribute error naming the text as written, and no record of its own. The report
// statements compare their type the same way.
TEST(TesterControlStatementsTest, EveryTypeNotNamedIsRefusedAlike) {
  const char* const statements[] = {
      "LOAD_FRAME", "START", "WAIT", "RESET", "ADD_REPORT", "FIX_MONITOR_TRACE", "FINAL_REPORT"};
  // Near misses in case, padding and lists stand beside unknown words. Monitor is in the list
  // because other statements, such as BUILTINSTRUCTION, do take it.
  const char* const spellings[] = {"tester",  "TESTER",  "Handle",    "handle",
                                   "Tester ", " Tester", "HANDLE ",   "Tester|HANDLE",
                                   "Foo",     "Monitor", "PROCESSOR", ""};
  // Every other attribute valid, so the type alone decides.
  const std::string rest =
      R"( handle="h" param_wait="EOW" type_reset="COLD" hollow_description="x"/>)";
  // Each statement runs with twelve spellings and once with no type. The whole list of lines is
  // compared, and a handle is present each time, so a handle selected before the type was checked
  // would show up as an extra line and fail the case.
  for (const char* statement : statements) {
    for (const char* type : spellings) {
      const std::string xml = std::string("<") + statement + R"( type=")" + type + "\"" + rest;
      EXPECT_EQ(Brief(WalkXml(xml)), Lines{Err(statement, "type", type)}) << xml;
    }
    // No type at all is refused as the empty one is.
    const std::string xml = std::string("<") + statement + rest;
    EXPECT_EQ(Brief(WalkXml(xml)), Lines{Err(statement, "type", "")}) << xml;
  }
}

// The wait time fills one 16-bit word in which 65535 is the value of EOW, so plain numbers end at
// 65534 and a written 65535 is refused, while -1 is accepted and gives that same word. Numbers out
// of range are refused instead of cut: 70000 would otherwise become 4464, and -2 would become
// 65534. An empty text is 0, and 40ms is read up to its last digit.
TEST(TesterControlStatementsTest, WaitTimes) {
  const struct {
    const char* wait;
    const char* word;  // null: refused
  } cases[] = {
      {"EOW", "65535"},
      {"250", "250"},
      {"", "0"},
      {"0", "0"},
      {"65534", "65534"},
      {" 12", "12"},
      {"40ms", "40"},
      {"x", nullptr},
      {"eow", nullptr},
      {"70000", nullptr},
      {"-1", "65535"},
      {" -1", "65535"},
      {"-2", nullptr},
      {"65535", nullptr},
      {"99999999999", nullptr},
      {"-99999999999", nullptr},
  };
  for (const auto& c : cases) {
    const std::string xml = std::string(R"(<WAIT type="Tester" param_wait=")") + c.wait + "\"/>";
    const Lines want = c.word ? Lines{std::string("9@T name= dop= w=") + c.word + " v=0/0/0"}
                              : Lines{Err("WAIT", "param_wait", c.wait)};
    EXPECT_EQ(Brief(WalkXml(xml)), want) << c.wait;
  }
  // EOW gives the same word through a handle, with the selection record in front.
  EXPECT_EQ(Brief(WalkXml(R"(<WAIT type="HANDLE" handle="h" param_wait="EOW"/>)")),
            (Lines{kSelectH, "9@H name= dop= w=65535 v=0/0/0"}));
}

// Command and table mask are chosen separately from the same text: TABLE_REPS COLD takes command 1
// from COLD and mask 2 from TABLE_REPS. Without a table name the mask is 7, which is 1, 2 and 4
// together. Two table names are not combined, so TABLE_MESS with TABLE_CRITS gives 4 and not 5.
TEST(TesterControlStatementsTest, ResetCommandAndTables) {
  const struct {
    const char* what;
    const char* record;
  } cases[] = {
      {"COLD", "1@T name= dop= w=7 v=0/0/0"},
      {"HOT", "12@T name= dop= w=7 v=0/0/0"},
      {"TABLES", "69@T name= dop= w=7 v=0/0/0"},
      {"TABLE_CRITS", "69@T name= dop= w=1 v=0/0/0"},
      {"TABLE_REPS", "69@T name= dop= w=2 v=0/0/0"},
      {"TABLE_MESS", "69@T name= dop= w=4 v=0/0/0"},
      {"TABLE_MESS|TABLE_CRITS", "69@T name= dop= w=4 v=0/0/0"},
      {"COLD|HOT", "12@T name= dop= w=7 v=0/0/0"},
      {"TABLE_REPS COLD", "1@T name= dop= w=2 v=0/0/0"},
  };
  for (const auto& c : cases) {
    const std::string xml = std::string(R"(<RESET type="Tester" type_reset=")") + c.what + "\"/>";
    EXPECT_EQ(Brief(WalkXml(xml)), Lines{c.record}) << c.what;
  }
  // One unknown word refuses the whole list: COLD with WARM writes no record for COLD, and the
  // error quotes the full text.
  ExpectRecords({
      {R"(<RESET type="HANDLE" handle="h" type_reset="HOT"/>)",
       {kSelectH, "12@H name= dop= w=7 v=0/0/0"}},
      {R"(<RESET type="Tester"/>)", {Err("RESET", "type_reset", "")}},
      {R"(<RESET type="Tester" type_reset="1"/>)", {Err("RESET", "type_reset", "1")}},
      {R"(<RESET type="Tester" type_reset="COLD|WARM"/>)",
       {Err("RESET", "type_reset", "COLD|WARM")}},
  });
}

// The first word tells whether time is a variable (1) or a constant (0), and a constant stands as
// the first number after v, so 0x10 gives 16. The time is handled before the type is checked,
// which is why the line for variable t comes even before a type error. Type HANDLE likewise
// selects the handle and is refused afterwards, unlike in the statements that compare their type
// first.
TEST(TesterControlStatementsTest, MessageTerm) {
  ExpectRecords({
      {R"(<MESSAGE_TERM type="STOP" time="100"/>)", {"6@T name= dop= w=0,65472 v=100/0/0"}},
      {R"(<MESSAGE_TERM type="LOOP"/>)", {"6@T name= dop= w=0,32 v=0/0/0"}},
      {R"(<MESSAGE_TERM type="WM" time="0x10"/>)", {"6@T name= dop= w=0,1 v=16/0/0"}},
      {R"(<MESSAGE_TERM type="WAIT_IN_WM" time="|"/>)", {"6@T name= dop= w=0,7 v=0/0/0"}},
      {R"(<MESSAGE_TERM type="PAUSE" time="t" handle="h"/>)",
       {"V t 1", "6@T name= dop= w=1,7 v=0/0/0"}},
      {R"(<MESSAGE_TERM type="PAUSE|WM"/>)", {Err("MESSAGE_TERM", "type", "PAUSE|WM")}},
      {R"(<MESSAGE_TERM time="t"/>)", {"V t 1", Err("MESSAGE_TERM", "type", "")}},
      {R"(<MESSAGE_TERM type="HANDLE" handle="h"/>)",
       {kSelectH, Err("MESSAGE_TERM", "type", "HANDLE")}},
  });
  // The short line V t 1 does not show which device the variable record is for, so the word at
  // index 1 is read from the record itself.
  const RecordList list = WalkXml(R"(<MESSAGE_TERM type="LOOP" time="t"/>)");
  // ASSERT ends the test here on a wrong count, before list[0] is read from a list that may be
  // empty.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].buff.Peek(1), kshared::Tester);
}

}  // namespace
}  // namespace quillor
