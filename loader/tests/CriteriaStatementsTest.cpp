// The response-criteria statements: criteria and template blocks with their closing records,
// the masks of every keyword set, the expected records and the criterion type and handle that
// address them all.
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

// Walks criteria fragments and compares the records as short texts, where the letter after @ is
// the destination: T for Tester, H for a handle, P for the processor. The destination comes from
// the criterion type and handle in the AnaliserRT, which a CRIT or CRIT_TEMPL sets and which a
// test can also preset. A record sent through a handle is preceded by this one, command 68, naming
// the handle. Passing the same analyser to several walks carries that state on; without one the
// records go to Tester.
const std::string kSelectH = "68@P name=h dop= w= v=0/0/0";

// Five records go through the handle, each with its own selecting record, so ten come back and the
// addressed ones sit at the odd indexes. The selection is repeated even though the handle stays
// the same.
TEST(CriteriaStatementsTest, CriteriaBlockThroughAHandle) {
  const RecordList list =
      WalkXml(R"(<CRIT type="HANDLE" handle="h"><CONFIG_CRIT command="VALID" name_mess="n">)"
              R"(<AUTHO name_mess="M" type_param="STAT1" value="BUSY"/></CONFIG_CRIT></CRIT>)");
  EXPECT_EQ(Brief(list),
            (Lines{kSelectH, "55@H name= dop= w= v=0/0/0", kSelectH, "41@H name=n dop= w=1 v=0/0/0",
                   kSelectH, "45@H name=M dop= w=4,2,0,0,0,0,0 v=0/0/0", kSelectH,
                   "42@H name= dop= w= v=0/0/0", kSelectH, "56@H name= dop= w= v=0/0/0"}));
  ASSERT_EQ(list.size(), 10u);
  // Closing records carry the element name with a slash as their tag; they too come after a
  // selecting record, hence 7 and 9.
  EXPECT_EQ(list[7].tag, "/CONFIG_CRIT");
  EXPECT_EQ(list[9].tag, "/CRIT");
}

// The walks share one analyser and their order matters. The preset handle must be wiped by the
// bare CRIT, then CRIT_TEMPL stores h, and the last walk proves it is still in force for an
// ALTER_CC that names no handle itself.
TEST(CriteriaStatementsTest, DescriptionStateOutlivesTheBlock) {
  AnaliserRT analyser;
  analyser.handleName = "old";
  analyser.criterionType = "HANDLE";
  // A CRIT without attributes empties both: its records and those after it go to Tester.
  EXPECT_EQ(Brief(WalkXml(R"(<CRIT><ALTER/></CRIT>)", &analyser)),
            (Lines{"55@T name= dop= w= v=0/0/0", "43@T name= dop= w= v=0/0/0",
                   "44@T name= dop= w= v=0/0/0", "56@T name= dop= w= v=0/0/0"}));
  EXPECT_EQ(analyser.handleName, "");
  EXPECT_EQ(analyser.criterionType, "");
  // A template set's handle stays for statements outside any block.
  EXPECT_EQ(
      Brief(WalkXml(R"(<CRIT_TEMPL type="HANDLE" handle="h"/>)", &analyser)),
      (Lines{kSelectH, "70@H name= dop= w=0 v=0/0/0", kSelectH, "70@H name= dop= w=1 v=0/0/0"}));
  EXPECT_EQ(
      Brief(WalkXml(R"(<ALTER_CC/>)", &analyser)),
      (Lines{kSelectH, "47@H name= dop= w= v=0/0/0", kSelectH, "48@H name= dop= w= v=0/0/0"}));
}

// Keywords are single bits joined by a bar or a blank, so VALID ILLEGAL is 1 + 8 = 9. ALL is 511,
// the sum of the bits from 1 to 256, and leaves out PROHIBITED; adding that gives 1023. Numbers,
// unknown words and an empty command are refused, and one bad token refuses the whole list.
TEST(CriteriaStatementsTest, ConfigCritClasses) {
  const struct {
    const char* command;
    const char* mask;  // null: attribute error
  } cases[] = {
      {"VALID", "1"},
      {"INVALID", "2"},
      {"LEGAL", "4"},
      {"ILLEGAL", "8"},
      {"MODECODE", "16"},
      {"NONMODECODE", "32"},
      {"BROADCAST", "64"},
      {"NONBROADCAST", "128"},
      {"UNDEFINED", "256"},
      {"PROHIBITED", "512"},
      {"ALL", "511"},
      {"VALID|LEGAL", "5"},
      {"ALL|PROHIBITED", "1023"},
      {"VALID ILLEGAL", "9"},
      {"5", nullptr},
      {"", nullptr},
      {"v", nullptr},
      {"VALID|v", nullptr},
  };
  for (const auto& c : cases) {
    const std::string xml = std::string(R"(<CONFIG_CRIT command=")") + c.command + "\"/>";
    // The closing record 42 is expected in both branches: an attribute error replaces the opening
    // record but does not stop the element from being closed.
    const Lines want =
        c.mask ? Lines{std::string("41@T name= dop= w=") + c.mask + " v=0/0/0",
                       "42@T name= dop= w= v=0/0/0"}
               : Lines{Err("CONFIG_CRIT", "command", c.command), "42@T name= dop= w= v=0/0/0"};
    EXPECT_EQ(Brief(WalkXml(xml)), want) << c.command;
  }
}

// Opening and closing share one command number and differ in the first word, 0 to open and 1 to
// close. The second opening word is 1 for invert="YES" or ch="ANOTHER" and 0 when the attribute is
// missing. A refused attribute replaces the opening record, and the closing one still follows.
TEST(CriteriaStatementsTest, TemplatesAndRecordGroups) {
  ExpectRecords({
      {R"(<TEMPLATE_WM name="T" invert="YES"/>)",
       {"71@T name=T dop= w=0,1 v=0/0/0", "71@T name= dop= w=1 v=0/0/0"}},
      {R"(<TEMPLATE_WM name="T" invert="NO"/>)",
       {"71@T name=T dop= w=0,0 v=0/0/0", "71@T name= dop= w=1 v=0/0/0"}},
      {R"(<TEMPLATE_WM name="T"/>)",
       {"71@T name=T dop= w=0,0 v=0/0/0", "71@T name= dop= w=1 v=0/0/0"}},
      {R"(<TEMPLATE_WM name="T" invert="YES|YES"/>)",
       {Err("TEMPLATE_WM", "invert", "YES|YES"), "71@T name= dop= w=1 v=0/0/0"}},
      {R"(<TEMPLATE_WM invert="YES"/>)",
       {Err("TEMPLATE_WM", "name", ""), "71@T name= dop= w=1 v=0/0/0"}},
      {R"(<RECORDS ch="ANOTHER"/>)",
       {"72@T name= dop= w=0,1 v=0/0/0", "72@T name= dop= w=1 v=0/0/0"}},
      {R"(<RECORDS ch="CURRENT"/>)",
       {"72@T name= dop= w=0,0 v=0/0/0", "72@T name= dop= w=1 v=0/0/0"}},
      {R"(<RECORDS/>)", {"72@T name= dop= w=0,0 v=0/0/0", "72@T name= dop= w=1 v=0/0/0"}},
      {R"(<RECORDS ch="1"/>)", {Err("RECORDS", "ch", "1"), "72@T name= dop= w=1 v=0/0/0"}},
  });
}

// The seven words are the type_param mask, the value mask, alter, whether alter_data is given,
// whether it is a variable, its number, and negative_flags. So alter_data="5" ends in 1,0,5 and
// alter_data="d" in 1,1,0 with a variable record before it. With out the record has two words and
// type_param is not checked, but name_mess is still required. A number is accepted for type_param
// and refused for value. Bad negative_flags are caught before the variable record is written.
TEST(CriteriaStatementsTest, AuthoForms) {
  ExpectRecords({
      {R"(<AUTHO name_mess="M" out="1" equivalent="E" type_param="bad"/>)",
       {"45@T name=M dop=E w=0,0 v=0/0/0"}},
      {R"(<AUTHO name_mess="M" type_param="STAT1|DATA" value="BUSY|TF"/>)",
       {"45@T name=M dop= w=12,514,0,0,0,0,0 v=0/0/0"}},
      {R"(<AUTHO name_mess="M" type_param="6" value="CS"/>)",
       {"45@T name=M dop= w=6,4,0,0,0,0,0 v=0/0/0"}},
      {R"(<AUTHO name_mess="M" type_param="CMD1 CMD2 STAT2" value="SRB" alter="YES" alter_data="5" negative_flags="3"/>)",
       {"45@T name=M dop= w=19,16,1,1,0,5,3 v=0/0/0"}},
      {R"(<AUTHO name_mess="M" type_param="DATA" value="DBA" alter="NO" alter_data="d"/>)",
       {"V d 1", "45@T name=M dop= w=8,8,0,1,1,0,0 v=0/0/0"}},
      {R"(<AUTHO name_mess="M" type_param="DATA" value="DBA" alter_data="d e"/>)",
       {"V d 1", "45@T name=M dop= w=8,8,0,1,1,0,0 v=0/0/0"}},
      {R"(<AUTHO name_mess="M" type_param="DATA" value="DBA" alter_data="d" negative_flags="n"/>)",
       {Err("AUTHO", "negative_flags", "n")}},
      {R"(<AUTHO name_mess="M" type_param="DATA" value="BUSY" alter_data="YES"/>)",
       {Err("AUTHO", "alter_data", "YES")}},
      {R"(<AUTHO type_param="DATA" value="BUSY"/>)", {Err("AUTHO", "name_mess", "")}},
      {R"(<AUTHO out="1"/>)", {Err("AUTHO", "name_mess", "")}},
      {R"(<AUTHO name_mess="M" value="BUSY"/>)", {Err("AUTHO", "type_param", "")}},
      {R"(<AUTHO name_mess="M" type_param="w" value="BUSY"/>)", {Err("AUTHO", "type_param", "w")}},
      {R"(<AUTHO name_mess="M" type_param="DATA" value="3"/>)", {Err("AUTHO", "value", "3")}},
      {R"(<AUTHO name_mess="M" type_param="DATA"/>)", {Err("AUTHO", "value", "")}},
  });
  // One bit per keyword, each checked alone so that two swapped bits cannot cancel out in a sum.
  const struct {
    const char* bit;
    unsigned value;
  } bits[] = {{"BCR", 1},     {"BUSY", 2},      {"CS", 4},         {"DBA", 8},  {"SRB", 16},
              {"ME", 32},     {"NR", 64},       {"RIF", 128},      {"SF", 256}, {"TF", 512},
              {"NONE", 1024}, {"NO_GAP", 2048}, {"SUPER_CS", 4096}};
  for (const auto& b : bits) {
    const std::string xml =
        std::string(R"(<AUTHO name_mess="M" type_param="CMD1" value=")") + b.bit + "\"/>";
    EXPECT_EQ(Brief(WalkXml(xml)),
              Lines{"45@T name=M dop= w=1," + std::to_string(b.value) + ",0,0,0,0,0 v=0/0/0"})
        << b.bit;
  }
  // The variable record needs the handle as well, so it gets a selecting record of its own, and
  // its second word must be HANDLE, the criterion type in force.
  AnaliserRT analyser;
  analyser.criterionType = "HANDLE";
  analyser.handleName = "h";
  const RecordList list =
      WalkXml(R"(<AUTHO name_mess="M" type_param="DATA" value="BUSY" alter_data="d"/>)", &analyser);
  EXPECT_EQ(Brief(list),
            (Lines{kSelectH, "V d 1", kSelectH, "45@H name=M dop= w=8,2,0,1,1,0,0 v=0/0/0"}));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[1].buff.Peek(1), kshared::HANDLE);
}

// An AUTHO is an alternative when the first token of its alter is YES, whatever follows it;
// a lower-case yes or another first token is none.
// AUTHO's alter is YES or NO (a leading blank aside) or nothing; a second token, another letter
// case or a list is a misspelling and refused, never read by its first token.
TEST(CriteriaStatementsTest, AuthoAlterTakesYesOrNoAlone) {
  const struct {
    const char* alter;
    int word2;  // -1: refused
  } cases[] = {{"YES", 1},    {" YES", 1}, {"NO", 0},      {"", 0},  {"YES|NO", -1},
               {"YES 2", -1}, {"yes", -1}, {"NO YES", -1}, {"|", -1}};
  for (const auto& c : cases) {
    const std::string xml =
        std::string(R"(<AUTHO name_mess="M" type_param="DATA" value="BUSY" alter=")") + c.alter +
        "\"/>";
    // alter lands in the third word, after 8 for DATA and 2 for BUSY. A refused value leaves the
    // error alone, without an AUTHO record.
    const Lines expected =
        c.word2 < 0
            ? Lines{Err("AUTHO", "alter", c.alter)}
            : Lines{"45@T name=M dop= w=8,2," + std::to_string(c.word2) + ",0,0,0,0 v=0/0/0"};
    EXPECT_EQ(Brief(WalkXml(xml)), expected) << xml;
  }
}

// The five words are required, flags, count, value and whether a value was given. The first is
// inverted: 1 stands for required="NO". The last tells a missing value from a zero one. Count is 1
// when missing or when it holds just a bar. Variables leave their number at 0 and travel by name,
// value in name and count in dop. The value's variable record is written before flags are checked,
// so it precedes the error when flags are missing.
TEST(CriteriaStatementsTest, ExpectedRecords) {
  ExpectRecords({
      {R"(<REC flags="STAT|ERROR"/>)", {"73@T name= dop= w=0,280,1,0,0 v=0/0/0"}},
      {R"(<REC flags="DATA" value="7" count="3"/>)", {"73@T name= dop= w=0,0,3,7,1 v=0/0/0"}},
      {R"(<REC flags="CMD" required="NO"/>)", {"73@T name= dop= w=1,8,1,0,0 v=0/0/0"}},
      {R"(<REC flags="CMD" required="YES"/>)", {"73@T name= dop= w=0,8,1,0,0 v=0/0/0"}},
      {R"(<REC flags="MODECODE|BROAD|CD" count="|"/>)", {"73@T name= dop= w=0,35,1,0,0 v=0/0/0"}},
      {R"(<REC flags="5"/>)", {"73@T name= dop= w=0,5,1,0,0 v=0/0/0"}},
      {R"(<REC flags="CMD" value="v" count="c"/>)",
       {"V v 1", "V c 2", "73@T name=v dop=c w=0,8,0,0,1 v=0/0/0"}},
      {R"(<REC value="v"/>)", {"V v 1", Err("REC", "flags", "")}},
      {R"(<REC flags="x"/>)", {Err("REC", "flags", "x")}},
      {R"(<REC flags="CMD|x"/>)", {Err("REC", "flags", "CMD|x")}},
  });
  // Two variables and the record itself make three addressed records, each with its own selection,
  // six in total. Value is numbered 1 and count 2, in that order.
  AnaliserRT analyser;
  analyser.criterionType = "HANDLE";
  analyser.handleName = "h";
  const RecordList list = WalkXml(R"(<REC flags="CMD" value="v" count="c"/>)", &analyser);
  EXPECT_EQ(Brief(list), (Lines{kSelectH, "V v 1", kSelectH, "V c 2", kSelectH,
                                "73@H name=v dop=c w=0,8,0,0,1 v=0/0/0"}));
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[1].buff.Peek(1), kshared::HANDLE);
  EXPECT_EQ(list[3].buff.Peek(1), kshared::HANDLE);
}

}  // namespace
}  // namespace quillor
