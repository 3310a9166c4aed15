// Values that would run another test than the one written: a word that is none of an
// attribute's keywords where no variable may stand, a word where only a number (or a variable)
// is read, a "0x" number where only decimal is read, a MESSAGE_TERM time and an array's count or
// index cut to what one word holds, an array count or a loop step of 0. Each is the one attribute
// error on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoaderTestSupport.h"
#include "core/AnaliserRT.h"

namespace quillor {
namespace {

using test::Brief;
using test::Err;
using test::Lines;
using test::WalkXml;

// An attribute with the values it takes and values it refuses; every other attribute of the
// statement is valid, so the attribute alone decides.
struct Attribute {
  const char* element;
  const char* attribute;
  const char* rest;  // the other attributes
  std::vector<std::string> accepted;
  std::vector<std::string> refused;
  Lines closing = {};  // the element's closing records, which follow a refusal too (a refused
                       // block statement opens no block, so it has none)
};

std::string Xml(const Attribute& a, const std::string& value) {
  return std::string("<") + a.element + " " + a.attribute + "=\"" + value + "\" " + a.rest + "/>";
}

bool HasError(const Lines& lines) {
  for (const std::string& line : lines) {
    if (line.starts_with("E ")) return true;
  }
  return false;
}

void ExpectTakenAndRefused(const std::vector<Attribute>& table) {
  for (const Attribute& a : table) {
    for (const std::string& value : a.accepted) {
      const Lines lines = Brief(WalkXml(Xml(a, value)));
      EXPECT_FALSE(HasError(lines)) << Xml(a, value) << "\n" << testing::PrintToString(lines);
    }
    for (const std::string& value : a.refused) {
      Lines want{Err(a.element, a.attribute, value)};
      want.insert(want.end(), a.closing.begin(), a.closing.end());
      EXPECT_EQ(Brief(WalkXml(Xml(a, value))), want) << Xml(a, value);
    }
  }
}

const Lines kBlockEnd{"19@P name= dop= w= v=0/0/0"};
const Lines kMessageEnd{"27@T name= dop= w= v=0/0/0"};

// Attributes whose keywords are the only words they take (no variable may stand there): a
// misspelt keyword, a list with a wrong word, and a number where none is read are refused.
TEST(RefusedValueTest, AWordThatIsNoneOfTheKeywordsIsRefused) {
  ExpectTakenAndRefused({
      {"STEP",
       "config",
       R"(GUID="G" name="n")",
       {"ALL", "VALID|LEGAL", ""},
       {"VALDI", "VALID|LEGLA", "PROHIBITED", "511"},
       {"11@T name= dop= w= v=0/0/0"}},
      {"IF",
       "code",
       R"(var="X" value="1")",
       {"EQU", "NEQ", "20", "25"},
       {"GRR", "equ", "EQU|GR", "19", "26"}},
      {"CYCLE_UNDER",
       "step_decrement",
       R"(var="I" begin="1" end="3" step="1")",
       {"YES", "NO", ""},
       {"yes", "Y", "YES|NO", "1"}},
      {"EXECUTE", "out", R"(name="prog" result="R")", {"DISPLAY_REDIR", ""}, {"DISPLAY", "1"}},
      {"BUILTINSTRUCTION",
       "word1",
       R"(type="Tester" name="n" code="1" word2="2")",
       {"STAT1", "STAT2", "3", ""},
       {"STAT3", "STAT1|STAT2"}},
      {"COMPARE_CONST",
       "massive",
       R"(op1="a" value="1" code="EQU")",
       {"YES", "NO", ""},
       {"yes", "Y", "1"}},
      {"MESSAGE",
       "config",
       R"(name_mess="M" type_mess="BCtoRT" adress1="TM" role="BC")",
       {"ALL", "VALID|PROHIBITED", "5", ""},
       {"whatever", "VALID|whatever"},
       kMessageEnd},
      {"MESSAGE_AUTO",
       "channel",
       R"(name="M" address="1" sa="1" t_r="0" wc_code="1" role="BC")",
       {"CURRENT", "ANOTHER", ""},
       {"OTHER", "another", "1"},
       kMessageEnd},
      {"MESSAGE_AUTO",
       "config",
       R"(name="M" address="1" sa="1" t_r="0" wc_code="1" role="BC")",
       {"AUTO", ""},
       {"auto", "ALL", "175"},
       kMessageEnd},
      {"LINE_CONFIGURATION",
       "config",
       R"(var_enable="E" address="1" sa="1" t_r="0" wc_code="1")",
       {"ALL", "VALID|LEGAL", ""},
       {"VALDI", "PROHIBITED", "5"}},
      {"MESSAGE_DIRECT",
       "channel",
       R"(name="D")",
       {"CURRENT", "ANOTHER", "1", ""},
       {"OTHER", "CURRENT|ANOTHER"},
       {"62@T name= dop= w= v=0/0/0"}},
      {"MD_MAP", "transmite", R"(receive="STAT1")", {"CMD1", "CMD1|DATA", ""}, {"CMD3", "9"}},
      {"MD_MAP",
       "receive",
       R"(transmite="CMD1")",
       {"STAT1", "STAT1 DATA", ""},
       {"STAT", "CMD1|STAT"}},
      {"MESS_MAX_DATA",
       "legalize",
       R"(enable="E" type_mess="RTtoBC")",
       {"LEGAL", "ILLEGAL", "0", ""},
       {"ILEGAL", "LEGAL|ILLEGAL"}},
      {"TEMPLATE_WM",
       "invert",
       R"(name="T")",
       {"YES", "NO", ""},
       {"yes", "YES|YES"},
       {"71@T name= dop= w=1 v=0/0/0"}},
      {"RECORDS",
       "ch",
       "",
       {"CURRENT", "ANOTHER", ""},
       {"OTHER", "1"},
       {"72@T name= dop= w=1 v=0/0/0"}},
      {"AUTHO",
       "alter",
       R"(name_mess="M" type_param="STAT1" value="BUSY")",
       {"YES", "NO", ""},
       {"yes", "Y"}},
      {"REC", "required", R"(flags="CMD")", {"NO", "YES", ""}, {"no", "N"}},
      {"DEVICE",
       "type_var",
       R"(type="Display" direction="IN" var="V" description="d")",
       {"FLOAT", "INT", "LONG", "BOOL", ""},
       {"float", "REAL", "bool"}},
      {"DEBUG", "hex", R"(var="V")", {"YES", "NO", ""}, {"yes", "HEX"}},
      {"DESCRIPTION", "on_display", "", {"YES", "NO", ""}, {"yes", "ON"}},
      {"GET_RESULT",
       "type_result",
       R"(name_mess="M" var="V")",
       {"NUM_ERRORS", "WAS_NR", ""},
       {"NUM_ERROR", "RESULT_OK|WAS_NR"}},
      {"WAIT", "param_wait", R"(type="Tester")", {"EOW", "250", "-1", ""}, {"EOF", "eow"}},
  });
}

// Where the attribute may also name a variable, a word that is no keyword is that variable.
TEST(RefusedValueTest, WhereAVariableMayStandAWordNamesIt) {
  test::ExpectRecords({
      {R"(<IF var="X" code="GR" value="Limit"/>)",
       {"16@P name=X dop=Limit w=1,21,1,0,0 v=0/0/0", "19@P name= dop= w= v=0/0/0"}},
      {R"(<TIMER name="TIMER1" command="GET" value="Elapsed"/>)",
       {"56@P name=Elapsed dop= w=1,1,1 v=0/0/0"}},
      {R"(<GET_MESSAGE name_mess="M" var="V" massive="Many" obj="STAT1"/>)",
       {"V Many 1", "46@T name=M dop=V w=1 v=0/0/0"}},
      // A sign starts no number: "-0" names a variable, whose value is checked at run time.
      {R"(<CYCLE_UNDER var="I" begin="0" end="3" step="-0"/>)",
       {"V -0 4", "32@P name=I dop= w=4,0,0,0,3,0 v=0/0/0", "19@P name= dop= w= v=0/0/0"}},
  });
}

// Attributes that take a number, or a number or a variable, where a keyword can name no
// variable: a word there read as 0 or as nothing, so it is refused. Empty is the default.
TEST(RefusedValueTest, AWordWhereANumberIsReadIsRefused) {
  ExpectTakenAndRefused({
      {"COPY", "offset", R"(var="V" obj="DATA")", {"0", "3", "0x2", ""}, {"TWO", "YES", "-1"}},
      {"AUTHO",
       "negative_flags",
       R"(name_mess="M" type_param="STAT1" value="BUSY")",
       {"0", "5", "0x8", ""},
       {"BUSY", "YES", "flags"}},
      {"AUTHO",
       "alter_data",
       R"(name_mess="M" type_param="STAT1" value="BUSY")",
       {"5", "D", "yes", ""},
       {"YES", "YES|D"}},
  });
}

// HANDLE's limits, COMPARE_CONST's value, CAST's op2 and WAIT's time are read in decimal, which
// reads a "0x" number as 0: it is refused. The decimal number is taken.
TEST(RefusedValueTest, AHexadecimalNumberWhereOnlyDecimalIsReadIsRefused) {
  ExpectTakenAndRefused({
      {"HANDLE",
       "min",
       R"(result="R" type_var="INT" max="4096")",
       {"16", "2048"},
       {"0x0800", "0X800", "0x10"}},
      {"HANDLE", "max", R"(result="R" type_var="FLOAT" min="1")", {"16", "2.5"}, {"0x10"}},
      {"COMPARE_CONST", "value", R"(op1="a" code="EQU")", {"16", "-16"}, {"0x10", "-0x10"}},
      {"COMPARE_CONST", "value", R"(op1="a" type="FLOAT" code="EQU")", {"1.5"}, {"0x10"}},
      {"CAST", "op2", R"(op1="i")", {"16", "2.75"}, {"0x10", "0X10"}},
      {"WAIT", "param_wait", R"(type="Tester")", {"16"}, {"0x10", " 0x10"}},
  });
  // A text comparison compares the text itself, which names a variable too.
  EXPECT_EQ(Brief(WalkXml(R"(<COMPARE_CONST op1="s" value="0x10" type="STRING" code="EQU"/>)")),
            (Lines{"V 0x10 1", "37@P name=s dop= w=20,0,0,4 v=0/0/0"}));
  // Where the value parser reads the number, "0x" stays hexadecimal.
  EXPECT_EQ(Brief(WalkXml(R"(<ARRAY_SET type="INT" name="A" index="0" value="0x10"/>)")),
            (Lines{"52@P name=A dop= w=0,1,0 v=16/16/16"}));
}

// A written count, index or type of an array statement goes into one 16-bit word: a number the
// word cannot hold was cut to another one (index 69999 wrote element 4463, count 65536 made no
// array), so it is refused; 65535 is taken. A written step of 0 counted for ever, and one above
// 65535 was cut, 65536 to 0. (From a variable the value is checked when the test runs.)
TEST(RefusedValueTest, AWrittenNumberTheStatementCannotHoldIsRefused) {
  const std::vector<std::string> wordFits = {"0", "1", "65535", "0xFFFF", "65535.9"};
  const std::vector<std::string> wordCut = {"65536",      "69999",      "1048577",
                                            "0x10000",    "0x80000000", "0xFFFFFFFF",
                                            "4294967296", "99999999999"};
  // A count of 0 declares nothing: a later use of the array would read as of one never
  // declared.
  std::vector<std::string> countRefused = {"0", "00", "0x0", "0.5"};
  countRefused.insert(countRefused.end(), wordCut.begin(), wordCut.end());
  ExpectTakenAndRefused({
      {"ARRAY_DECL",
       "count",
       R"(type="INT" name="A")",
       {"1", "65535", "0xFFFF", "65535.9"},
       countRefused},
      {"ARRAY_GET", "index", R"(type="INT" name="A" var="V")", wordFits, wordCut},
      {"ARRAY_SET", "index", R"(type="INT" name="A" value="1")", wordFits, wordCut},
      {"ARRAY_GET", "type", R"(name="A" index="0" var="V")", {"1", "3", "65535"}, {"65537"}},
      {"ARRAY_SET", "type", R"(name="A" index="0" value="1")", {"2", "0xFFFF"}, {"0x10001"}},
      {"CYCLE_UNDER",
       "step",
       R"(var="I" begin="0" end="3")",
       {"1", "65535", "0x10", "0xFFFF"},
       {"0", "00", "0x0", "0x", "0.5", "0abc", "65536", "131072", "70000", "0xFFFFFFFF"}},
  });
  // What the word then holds is the number written.
  test::ExpectRecords({
      {R"(<ARRAY_DECL type="INT" name="A" count="65535"/>)",
       {"50@P name=A dop= w=0,1,65535,1 v=0/0/0"}},
      {R"(<ARRAY_SET type="INT" name="A" index="0xFFFF" value="7"/>)",
       {"52@P name=A dop= w=0,1,65535 v=7/7/7"}},
      {R"(<ARRAY_GET type="INT" name="A" index="65535" var="V"/>)",
       {"53@P name=A dop=V w=0,1,65535 v=0/0/0"}},
      {R"(<CYCLE_UNDER var="I" begin="0" end="1" step="65535"/>)",
       {"32@P name=I dop= w=0,0,0,0,1,0 v=65535/0/0", kBlockEnd[0]}},
  });
  // A refused step after a bound from a variable leaves that bound's insert variable before it.
  EXPECT_EQ(Brief(WalkXml(R"(<CYCLE_UNDER var="I" begin="B" end="3" step="0"/>)")),
            (Lines{"V B 1", Err("CYCLE_UNDER", "step", "0")}));
}

// A literal time travels whole, as a variable's value does: the tester lays a long pause out
// over several entries or refuses one its memory cannot hold. The other entries hold their
// time in one word, and a longer time is refused rather than cut.
TEST(RefusedValueTest, AMessageTermTimeIsNeverCut) {
  test::ExpectRecords({
      {R"(<MESSAGE_TERM type="PAUSE" time="70000"/>)", {"6@T name= dop= w=0,7 v=70000/0/0"}},
      {R"(<MESSAGE_TERM type="WAIT_IN_WM" time="4294967296"/>)",
       {"6@T name= dop= w=0,7 v=2147483647/0/0"}},
      {R"(<MESSAGE_TERM type="LOOP" time="65535"/>)", {"6@T name= dop= w=0,32 v=65535/0/0"}},
      {R"(<MESSAGE_TERM type="LOOP" time="0x10"/>)", {"6@T name= dop= w=0,32 v=16/0/0"}},
      {R"(<MESSAGE_TERM type="STOP" time="70000"/>)", {Err("MESSAGE_TERM", "time", "70000")}},
      {R"(<MESSAGE_TERM type="WM" time="0x10000"/>)", {Err("MESSAGE_TERM", "time", "0x10000")}},
  });
  // A hexadecimal number above 0x7FFFFFFF reads negative: as long as its decimal, it is refused
  // by every entry but a pause.
  for (const char* type : {"LOOP", "STOP", "WM"}) {
    for (const char* time : {"0xFFFFFFFF", "0x80000000", "4294967295"}) {
      EXPECT_EQ(Brief(WalkXml(std::string("<MESSAGE_TERM type=\"") + type + "\" time=\"" + time +
                              "\"/>")),
                (Lines{Err("MESSAGE_TERM", "time", time)}))
          << type << " " << time;
    }
  }
}

}  // namespace
}  // namespace quillor
