// The result, report and trace statements: their records in and out of a device context, the
// handle selections in front of them, and their attribute errors.
#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "core/AnaliserRT.h"

namespace quillor {
namespace {

using test::Brief;
using test::Err;
using test::Lines;
using test::WalkXml;

// The selection itself goes to the interpreter (@P) and names the handle variable; the record
// after it is then addressed to @H. Rows that expect it must therefore use H as their handle.
const std::string kSelectH = "68@P name=H dop= w= v=0/0/0";

// A statement translated inside a DEVICE context (type and handle), or outside any.
struct Case {
  // Rows are filled by position, so the order of these fields is part of every table below.
  const char* xml;
  Lines records;
  // A row may stop after its records, or name a device and no handle; the defaults then stand for
  // what it leaves out.
  const char* device = "";
  const char* handle = "";
};

// Runs each row through WalkXml with its own context and compares the whole record list, so an
// extra or missing handle selection fails the row as surely as a wrong word does.
void ExpectCases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    // A new analyser for each row keeps one row's device context from reaching the next.
    AnaliserRT analyser;
    analyser.deviceType = c.device;
    analyser.handleName = c.handle;
    EXPECT_EQ(Brief(WalkXml(c.xml, &analyser)), c.records) << c.xml << " in " << c.device;
  }
}

// The word numbers the kind of result, 1 for NUM_ERRORS up to 5 for WAS_NR; leaving the kind out
// gives 2, the same as RESULT_OK. In a handle context the record is unchanged but for its
// destination, @H, and the selection in front.
TEST(ResultStatementsTest, GetResultKindsAndContext) {
  ExpectCases({
      {R"(<GET_RESULT name_mess="M" var="v" type_result="NUM_ERRORS"/>)",
       {"40@T name=M dop=v w=1 v=0/0/0"}},
      {R"(<GET_RESULT name_mess="M" var="v" type_result="RESULT_OK"/>)",
       {"40@T name=M dop=v w=2 v=0/0/0"}},
      {R"(<GET_RESULT name_mess="M" var="v" type_result="FIRST_STAT1"/>)",
       {"40@T name=M dop=v w=3 v=0/0/0"}},
      {R"(<GET_RESULT name_mess="M" var="v" type_result="FIRST_STAT2"/>)",
       {"40@T name=M dop=v w=4 v=0/0/0"}},
      {R"(<GET_RESULT name_mess="M" var="v" type_result="WAS_NR"/>)",
       {"40@T name=M dop=v w=5 v=0/0/0"}},
      // No kind asks whether the message passed; a kind misspelt is refused.
      {R"(<GET_RESULT name_mess="M" var="v"/>)", {"40@T name=M dop=v w=2 v=0/0/0"}},
      {R"(<GET_RESULT name_mess="M" var="v" type_result="was_nr"/>)",
       {Err("GET_RESULT", "type_result", "was_nr")}},
      {R"(<GET_RESULT name_mess="M" var="v" type_result="WAS_NR"/>)",
       {kSelectH, "40@H name=M dop=v w=5 v=0/0/0"},
       "HANDLE",
       "H"},
      {R"(<GET_RESULT var="v"/>)", {Err("GET_RESULT", "name_mess", "")}},
      {R"(<GET_RESULT name_mess="M"/>)", {Err("GET_RESULT", "var", "")}},
  });
}

// The first word is the ok state (TRUE 1, FALSE 0, or a number as written) and the second tells
// whether a units record follows. Units need a result to belong to: with units but no result the
// second word is 0 and record 51 is not made. WRITE, by contrast, requires no attribute at all.
TEST(ResultStatementsTest, WriteResultWithAndWithoutUnits) {
  ExpectCases({
      {R"(<WRITE_RESULT ok="TRUE" description="D" result="V" units="mV"/>)",
       {"50@T name=D dop=V w=1,1 v=0/0/0", "51@T name=mV dop=V w=1,1 v=0/0/0"}},
      // Inside a handle device the units follow the line at once, with no second selection.
      {R"(<WRITE_RESULT ok="TRUE" description="D" result="V" units="mV"/>)",
       {kSelectH, "50@H name=D dop=V w=1,1 v=0/0/0", "51@H name=mV dop=V w=1,1 v=0/0/0"},
       "HANDLE",
       "H"},
      {R"(<WRITE_RESULT ok="FALSE" description="D" units="mV"/>)",
       {"50@T name=D dop= w=0,0 v=0/0/0"}},
      {R"(<WRITE_RESULT ok="2" description="D" result="V"/>)", {"50@T name=D dop=V w=2,0 v=0/0/0"}},
      {R"(<WRITE_RESULT ok="yes" description="D"/>)", {Err("WRITE_RESULT", "ok", "yes")}},
      {R"(<WRITE_RESULT description="D"/>)", {Err("WRITE_RESULT", "ok", "")}},
      {R"(<WRITE_RESULT ok="TRUE"/>)", {Err("WRITE_RESULT", "description", "")}},
      {R"(<WRITE description="a" var="b"/>)", {"66@T name=a dop=b w= v=0/0/0"}},
      {R"(<WRITE/>)", {"66@T name= dop= w= v=0/0/0"}},
      {R"(<WRITE description="a"/>)", {kSelectH, "66@H name=a dop= w= v=0/0/0"}, "HANDLE", "H"},
  });
  // The top byte of the full command is the record number, 0x32 for 50 and 0x33 for 51; the lower
  // three bytes, 0x140101, address the tester and are the same in both.
  const RecordList list =
      WalkXml(R"(<WRITE_RESULT ok="TRUE" description="D" result="V" units="mV"/>)");
  // Ends the test before a missing units record could be indexed.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].command, 0x32140101u);
  EXPECT_EQ(list[1].command, 0x33140101u);
}

// The words are the variable flags, the ok state, then mess and errors as two words each, low half
// first. So 70000 becomes 4464 and 1, since 65536 + 4464 = 70000. The flags add 1 when mess is a
// variable and 2 when errors is; such a count leaves its two words 0. The text of ok is also kept
// unchanged in name, and the description may be left out, unlike in WRITE_RESULT.
TEST(ResultStatementsTest, NoiseCountsFromNumbersAndVariables) {
  ExpectCases({
      // 70000 = 0x00011170: low half first.
      {R"(<WRITE_RESULT_NOISE ok="TRUE" description="D" mess="70000" errors="3"/>)",
       {"65@P name=TRUE dop=D w=0,1,4464,1,3,0 v=0/0/0"}},
      {R"(<WRITE_RESULT_NOISE ok="FALSE" mess="N" errors="E"/>)",
       {"V N 1", "V E 2", "65@P name=FALSE dop= w=3,0,0,0,0,0 v=0/0/0"}},
      {R"(<WRITE_RESULT_NOISE ok="7" mess="10" errors="E"/>)",
       {"V E 2", "65@P name=7 dop= w=2,7,10,0,0,0 v=0/0/0"}},
      // An insert variable made before the error stays in front of it.
      {R"(<WRITE_RESULT_NOISE ok="TRUE" mess="N"/>)",
       {"V N 1", Err("WRITE_RESULT_NOISE", "errors", "")}},
      {R"(<WRITE_RESULT_NOISE ok="TRUE" errors="1"/>)", {Err("WRITE_RESULT_NOISE", "mess", "")}},
      {R"(<WRITE_RESULT_NOISE ok="TRUE" mess="|" errors="1"/>)",
       {Err("WRITE_RESULT_NOISE", "mess", "|")}},
      {R"(<WRITE_RESULT_NOISE ok="maybe" mess="1" errors="1"/>)",
       {Err("WRITE_RESULT_NOISE", "ok", "maybe")}},
      {R"(<WRITE_RESULT_NOISE mess="1" errors="1"/>)", {Err("WRITE_RESULT_NOISE", "ok", "")}},
  });
}

// A count named by a variable gives the variable of its first token, as every insert
// variable of these statements does; the rest of the text is not part of the name.
TEST(ResultStatementsTest, ANoiseCountsVariableIsItsFirstToken) {
  // Both a space and a "|" end a token: "N M" gives N and "E|F" gives E, and the flags still add
  // up to 3. A text with no token at all, such as "|", is an error instead.
  ExpectCases({
      {R"(<WRITE_RESULT_NOISE ok="TRUE" mess="N M" errors="E|F"/>)",
       {"V N 1", "V E 2", "65@P name=TRUE dop= w=3,1,0,0,0,0 v=0/0/0"}},
  });
}

// HANDLE without a handle falls back to the tester, with no selection. Display and Console share
// one destination and have record numbers of their own, 11 and 12 in place of 30 and 33, and the
// final one drops hollow_description. Types are matched with their case, so "tester" and "DISPLAY"
// are refused.
TEST(ResultStatementsTest, ReportTypesAreExactAndAWrongOneIsAnError) {
  ExpectCases({
      {R"(<ADD_REPORT type="Tester"/>)", {"30@T name= dop= w= v=0/0/0"}},
      {R"(<ADD_REPORT type="HANDLE" handle="H"/>)", {kSelectH, "30@H name= dop= w= v=0/0/0"}},
      {R"(<ADD_REPORT type="HANDLE"/>)", {"30@T name= dop= w= v=0/0/0"}},
      {R"(<ADD_REPORT type="Display"/>)", {"11@D name= dop= w= v=0/0/0"}},
      {R"(<ADD_REPORT type="Console"/>)", {"11@D name= dop= w= v=0/0/0"}},
      {R"(<ADD_REPORT type="tester"/>)", {Err("ADD_REPORT", "type", "tester")}},
      {R"(<ADD_REPORT/>)", {Err("ADD_REPORT", "type", "")}},
      {R"(<FINAL_REPORT type="Tester" hollow_description="none"/>)",
       {"33@T name=none dop= w= v=0/0/0"}},
      {R"(<FINAL_REPORT type="HANDLE" handle="H" hollow_description="x"/>)",
       {kSelectH, "33@H name=x dop= w= v=0/0/0"}},
      {R"(<FINAL_REPORT type="Console" hollow_description="x"/>)", {"12@D name= dop= w= v=0/0/0"}},
      {R"(<FINAL_REPORT type="DISPLAY"/>)", {Err("FINAL_REPORT", "type", "DISPLAY")}},
      {R"(<FIX_MONITOR_TRACE type="Tester"/>)", {"34@T name= dop= w= v=0/0/0"}},
      {R"(<FIX_MONITOR_TRACE type="HANDLE" handle="H"/>)",
       {kSelectH, "34@H name= dop= w= v=0/0/0"}},
      {R"(<FIX_MONITOR_TRACE type="Display"/>)", {Err("FIX_MONITOR_TRACE", "type", "Display")}},
      // The statement's own type counts, not the device context.
      {R"(<ADD_REPORT type="Tester"/>)", {"30@T name= dop= w= v=0/0/0"}, "HANDLE", "H"},
  });
}

// Begin, end and compare share record 252, and the word tells them apart: 48059, 61166 and 52428.
// Unlike the result statements, these make no handle selection in a HANDLE context and do not fall
// back to the tester outside one. TRACE_COMPARE checks file before etalon, so with both missing
// only file is reported.
TEST(TraceStatementsTest, TraceRecordsGoToTheDeviceContext) {
  ExpectCases({
      {R"(<TRACE_BEGIN file="T"/>)", {"252@T name=T dop= w=48059 v=0/0/0"}, "Tester"},
      {R"(<TRACE_BEGIN file="T"/>)", {"252@D name=T dop= w=48059 v=0/0/0"}, "Display"},
      {R"(<TRACE_BEGIN file="T"/>)", {"252@M name=T dop= w=48059 v=0/0/0"}, "Monitor"},
      {R"(<TRACE_BEGIN file="T"/>)", {"252@P name=T dop= w=48059 v=0/0/0"}, "PROCESSOR"},
      // No device context, or HANDLE: destination 0, which no device serves.
      {R"(<TRACE_BEGIN file="T"/>)", {"252@0 name=T dop= w=48059 v=0/0/0"}, "HANDLE", "H"},
      {R"(<TRACE_BEGIN file="T"/>)", {"252@0 name=T dop= w=48059 v=0/0/0"}},
      {R"(<TRACE_BEGIN/>)", {Err("TRACE_BEGIN", "file", "")}, "Tester"},
      {R"(<TRACE_END/>)", {"252@T name= dop= w=61166 v=0/0/0"}, "Tester"},
      {R"(<TRACE_END/>)", {"252@0 name= dop= w=61166 v=0/0/0"}},
      {R"(<TRACE_COMPARE file="T" etalon="R"/>)", {"252@T name=T dop=R w=52428 v=0/0/0"}, "Tester"},
      {R"(<TRACE_COMPARE/>)", {Err("TRACE_COMPARE", "file", "")}, "Tester"},
      {R"(<TRACE_COMPARE file="T"/>)", {Err("TRACE_COMPARE", "etalon", "")}, "Tester"},
  });
  // Checks the full command, which the brief text shows only in part: 0xFC is record 252, followed
  // by the tester's 0x140101. The buffer holds a single word, the one that marks the beginning.
  AnaliserRT analyser;
  analyser.deviceType = "Tester";
  const RecordList list = WalkXml(R"(<TRACE_BEGIN file="T"/>)", &analyser);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].command, 0xFC140101u);
  EXPECT_EQ(list[0].buff.Count(), 1);
}

// SET_TRACE_FILE makes the same record as TRACE_BEGIN but takes the destination from its own type,
// even inside another device's context. The two statements differ when HANDLE has no handle:
// SET_TRACE_FILE still addresses @H, with no selection, while SET_TRACE_ERR_FILE goes to the
// tester. The error file's name is stored in both name and dop, and Monitor is refused for it.
TEST(TraceStatementsTest, FileStatementsTakeTheirOwnDevice) {
  ExpectCases({
      {R"(<SET_TRACE_FILE type="HANDLE" handle="H" file="F"/>)",
       {kSelectH, "252@H name=F dop= w=48059 v=0/0/0"}},
      {R"(<SET_TRACE_FILE type="HANDLE" file="F"/>)", {"252@H name=F dop= w=48059 v=0/0/0"}},
      {R"(<SET_TRACE_FILE type="Monitor" file="F"/>)", {"252@M name=F dop= w=48059 v=0/0/0"}},
      {R"(<SET_TRACE_FILE type="Tester" file="F"/>)",
       {"252@T name=F dop= w=48059 v=0/0/0"},
       "Display"},
      {R"(<SET_TRACE_FILE type="Printer" file="F"/>)", {Err("SET_TRACE_FILE", "type", "Printer")}},
      {R"(<SET_TRACE_FILE type="Tester"/>)", {Err("SET_TRACE_FILE", "file", "")}},
      {R"(<SET_TRACE_ERR_FILE type="Tester" file="F"/>)", {"15@T name=F dop=F w= v=0/0/0"}},
      {R"(<SET_TRACE_ERR_FILE type="HANDLE" handle="H" file="F"/>)",
       {kSelectH, "15@H name=F dop=F w= v=0/0/0"}},
      {R"(<SET_TRACE_ERR_FILE type="HANDLE" file="F"/>)", {"15@T name=F dop=F w= v=0/0/0"}},
      {R"(<SET_TRACE_ERR_FILE type="Monitor" file="F"/>)",
       {Err("SET_TRACE_ERR_FILE", "type", "Monitor")}},
      {R"(<SET_TRACE_ERR_FILE type="Tester"/>)", {Err("SET_TRACE_ERR_FILE", "file", "")}},
  });
  // Record 15 is 0x0F in the top byte, with the tester's address below it.
  const RecordList list = WalkXml(R"(<SET_TRACE_ERR_FILE type="Tester" file="F"/>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].command, 0x0F140101u);
}

// The word is 1 for ON and 0 for OFF. Outside the PROCESSOR context even a valid keyword is
// refused, and the error looks the same as for an unknown flag: it names the flags attribute and
// its text, not the context.
TEST(TraceStatementsTest, FlagsOnlyInsideTheInterpreterDevice) {
  ExpectCases({
      {R"(<SET_FLAGS flags="REACT_MISSING_ON"/>)", {"253@P name= dop= w=1 v=0/0/0"}, "PROCESSOR"},
      {R"(<SET_FLAGS flags="REACT_MISSING_OFF"/>)", {"253@P name= dop= w=0 v=0/0/0"}, "PROCESSOR"},
      {R"(<SET_FLAGS flags="REACT_MISSING_ON"/>)",
       {Err("SET_FLAGS", "flags", "REACT_MISSING_ON")},
       "Tester"},
      {R"(<SET_FLAGS flags="REACT_MISSING_ON"/>)", {Err("SET_FLAGS", "flags", "REACT_MISSING_ON")}},
      {R"(<SET_FLAGS flags="1"/>)", {Err("SET_FLAGS", "flags", "1")}, "PROCESSOR"},
      {R"(<SET_FLAGS/>)", {Err("SET_FLAGS", "flags", "")}, "PROCESSOR"},
  });
  // The low half is 0x010A for the interpreter, where the tester's commands above have 0x0101;
  // 0xFD is record 253.
  AnaliserRT analyser;
  analyser.deviceType = "PROCESSOR";
  const RecordList list = WalkXml(R"(<SET_FLAGS flags="REACT_MISSING_ON"/>)", &analyser);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].command, 0xFD14010Au);
}

}  // namespace
}  // namespace quillor
