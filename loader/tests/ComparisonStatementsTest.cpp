// The comparison statements: their records, insert variables and attribute errors.
#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "core/AnaliserRT.h"

namespace quillor {
namespace {

using test::Brief;
using test::Err;
using test::Lines;
using test::WalkXml;

TEST(ComparisonStatementsTest, RecordsAndErrors) {
  const struct {
    const char* xml;
    Lines records;
  } cases[] = {
      {R"(<COMPARE op1="a" op2="b" code="GREQ" result="r"/>)",
       {"V r 1", "35@P name=a dop=b w=23 v=0/0/0"}},
      {R"(<COMPARE code="EQU" result="r"/>)", {Err("COMPARE", "op1", "")}},
      {R"(<COMPARE op1="a" code="EQU" result="r"/>)", {Err("COMPARE", "op2", "")}},
      {R"(<COMPARE op1="a" op2="b" code="EQU"/>)", {Err("COMPARE", "result", "")}},
      {R"(<COMPARE op1="a" op2="b" code="EQU|NEQ" result="r"/>)",
       {Err("COMPARE", "code", "EQU|NEQ")}},
      // Without a type keyword the constant is an integer, its real read from the same text.
      {R"(<COMPARE_CONST op1="a" value="7" code="LS" result="r"/>)",
       {"37@P name=a dop=r w=22,0,0,1 v=7/7/7"}},
      {R"(<COMPARE_CONST op1="a" value="7.5" code="LS" result="r"/>)",
       {"37@P name=a dop=r w=22,0,0,1 v=7/7.5/7"}},
      // A type written is one type keyword: a misspelt one would compare an integer unseen.
      {R"(<COMPARE_CONST op1="a" value="7.5" type="DOUBLE" code="LS" result="r"/>)",
       {Err("COMPARE_CONST", "type", "DOUBLE")}},
      {R"(<COMPARE_CONST op1="a" value="7.5" type="2" code="LS" result="r"/>)",
       {Err("COMPARE_CONST", "type", "2")}},
      {R"(<COMPARE_CONST op1="a" value="7.5" type="INT|FLOAT" code="LS" result="r"/>)",
       {Err("COMPARE_CONST", "type", "INT|FLOAT")}},
      {R"(<COMPARE_CONST op1="a" value="12abc" code="EQU" result="r"/>)",
       {"37@P name=a dop=r w=20,0,0,1 v=12/12/12"}},
      {R"(<COMPARE_CONST op1="a" value="-2.5" type="FLOAT" code="GR" result="r"/>)",
       {"37@P name=a dop=r w=21,0,0,2 v=-2/-2.5/-2"}},
      {R"(<COMPARE_CONST op1="a" value="1e40" type="FLOAT" code="GR" result="r"/>)",
       {"37@P name=a dop=r w=21,0,0,2 v=2147483647/inf/2147483647"}},
      {R"(<COMPARE_CONST op1="a" value="7.9" type="INT" code="EQU" result="r"/>)",
       {"37@P name=a dop=r w=20,0,0,1 v=7/7/7"}},
      {R"(<COMPARE_CONST op1="a" value="1" type="BOOL" code="NEQ" result="r" massive="YES"/>)",
       {"37@P name=a dop=r w=25,1,0,1 v=1/1/1"}},
      {R"(<COMPARE_CONST op1="a" value="5" type="LONG" code="LSEQ" massive="NO"/>)",
       {"37@P name=a dop= w=24,0,0,3 v=5/5/5"}},
      {R"(<COMPARE_CONST op1="s" value="t" type="STRING" code="EQU" result="r"/>)",
       {"V t 1", "37@P name=s dop=r w=20,0,0,4 v=0/0/0"}},
      {R"(<COMPARE_CONST op1="s" value="t" type="STRING" code="SAME" result="r"/>)",
       {"V t 1", Err("COMPARE_CONST", "code", "SAME")}},
      {R"(<COMPARE_CONST value="1" code="EQU"/>)", {Err("COMPARE_CONST", "op1", "")}},
      {R"(<COMPARE_CONST op1="a" code="EQU"/>)", {Err("COMPARE_CONST", "value", "")}},
      // A number compare with a text that holds no number would compare with a value nobody
      // wrote.
      {R"(<COMPARE_CONST op1="a" value="abc" code="EQU" result="r"/>)",
       {Err("COMPARE_CONST", "value", "abc")}},
      {R"(<COMPARE_CONST op1="a" value="TRUE" type="BOOL" code="EQU" result="r"/>)",
       {Err("COMPARE_CONST", "value", "TRUE")}},
  };
  for (const auto& c : cases) EXPECT_EQ(Brief(WalkXml(c.xml)), c.records) << c.xml;

  const struct {
    const char* code;
    unsigned word;
  } codes[] = {{"EQU", 20}, {"GR", 21}, {"LS", 22}, {"GREQ", 23}, {"LSEQ", 24}, {"NEQ", 25}};
  for (const auto& c : codes) {
    const RecordList list =
        WalkXml(std::string(R"(<COMPARE op1="a" op2="b" result="r" code=")") + c.code + "\"/>");
    ASSERT_EQ(list.size(), 2u) << c.code;
    EXPECT_EQ(list[1].buff.Peek(0), c.word) << c.code;
    EXPECT_EQ(list[1].tag, "COMPARE");
  }
}

// A constant starts a number after blanks and one sign, with a digit or with a point and a
// digit, as the decimal scans read it; anything else holds no number to compare with.
TEST(ComparisonStatementsTest, AConstantStartsANumberAsTheScansReadIt) {
  const struct {
    const char* value;
    const char* type;
    Lines records;
  } cases[] = {
      {".5", "FLOAT", {"37@P name=a dop=r w=20,0,0,2 v=0/0.5/0"}},
      {"-.5", "FLOAT", {"37@P name=a dop=r w=20,0,0,2 v=0/-0.5/0"}},
      {" +3", "INT", {"37@P name=a dop=r w=20,0,0,1 v=3/3/3"}},
      {"-4", "", {"37@P name=a dop=r w=20,0,0,1 v=-4/-4/-4"}},
      {".", "FLOAT", {Err("COMPARE_CONST", "value", ".")}},
      {"-", "INT", {Err("COMPARE_CONST", "value", "-")}},
      {"+-1", "INT", {Err("COMPARE_CONST", "value", "+-1")}},
      {". 5", "FLOAT", {Err("COMPARE_CONST", "value", ". 5")}},
  };
  for (const auto& c : cases) {
    const std::string type = *c.type ? std::string(" type=\"") + c.type + "\"" : "";
    const std::string xml = std::string(R"(<COMPARE_CONST op1="a" code="EQU" result="r" value=")") +
                            c.value + "\"" + type + "/>";
    EXPECT_EQ(Brief(WalkXml(xml)), c.records) << xml;
  }
}

}  // namespace
}  // namespace quillor
