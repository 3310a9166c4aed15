// The variable and array statements: their records, insert variables and attribute errors.
#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "core/AnaliserRT.h"

namespace quillor {
namespace {

using test::Brief;
using test::Err;
using test::Lines;
using test::RecordCase;
using test::WalkXml;

void ExpectCases(std::initializer_list<RecordCase> cases) {
  for (const RecordCase& c : cases) {
    const RecordList list = WalkXml(c.xml);
    EXPECT_EQ(Brief(list), c.records) << c.xml;
    // Every statement record carries its element name as the tag.
    for (const auto& r : list) {
      if ((r.command >> 24) != 100 && (r.command >> 24) != 40) {
        EXPECT_NE(r.tag, "") << c.xml;
      }
    }
  }
}

TEST(VariableStatementsTest, Declarations) {
  ExpectCases({
      {R"(<VARIABLE_DECL type="INT" var="n" value="7"/>)", {"24@P name=n dop= w=1 v=7/0/0"}},
      {R"(<VARIABLE_DECL type="LONG" var="n" value="0x10"/>)", {"24@P name=n dop= w=1 v=16/0/0"}},
      {R"(<VARIABLE_DECL type="BOOL" var="b" value="TRUE"/>)", {"24@P name=b dop= w=1 v=1/0/0"}},
      {R"(<VARIABLE_DECL type="FLOAT" var="f" value="2.5"/>)", {"24@P name=f dop= w=2 v=0/2.5/0"}},
      // A keyword or a hexadecimal number gives the real of its own integer reading.
      {R"(<VARIABLE_DECL type="FLOAT" var="f" value="TRUE"/>)", {"24@P name=f dop= w=2 v=0/1/0"}},
      {R"(<VARIABLE_DECL type="FLOAT" var="f" value="0x10"/>)", {"24@P name=f dop= w=2 v=0/16/0"}},
      {R"(<VARIABLE_DECL type="STRING" var="s" value="12"/>)", {"24@P name=s dop=12 w=4 v=0/0/0"}},
      {R"(<VARIABLE_DECL type="FLOAT" var="f"/>)", {"24@P name=f dop= w=2 v=0/0/0"}},
      {R"(<VARIABLE_DECL type="STRING" var="s"/>)", {"24@P name=s dop= w=4 v=0/0/0"}},
      // Checked in order: the name first, then the type, then a value that reads as nothing.
      {R"(<VARIABLE_DECL type="INT|FLOAT"/>)", {Err("VARIABLE_DECL", "var", "")}},
      {R"(<VARIABLE_DECL type="INT|FLOAT" var="n"/>)", {Err("VARIABLE_DECL", "type", "INT|FLOAT")}},
      {R"(<VARIABLE_DECL var="n" value="1"/>)", {Err("VARIABLE_DECL", "type", "")}},
      // A text declaration starts empty whatever its value reads as, and reports nothing ...
      {R"(<VARIABLE_DECL type="STRING" var="s" value="abc"/>)", {"24@P name=s dop= w=4 v=0/0/0"}},
      {R"(<VARIABLE_DECL type="STRING" var="s" value="TRUE|FALSE"/>)",
       {"24@P name=s dop= w=4 v=0/0/0"}},
      {R"(<VARIABLE_DECL type="STRING" var="s" value="-1"/>)", {"24@P name=s dop= w=4 v=0/0/0"}},
      {R"(<VARIABLE_DECL type="STRING" var="s" value="TRUE"/>)",
       {"24@P name=s dop=TRUE w=4 v=0/0/0"}},
      // ... while a number declared from a word would silently be 0.
      {R"(<VARIABLE_DECL type="INT" var="n" value="abc"/>)",
       {Err("VARIABLE_DECL", "value", "abc")}},
      {R"(<VARIABLE_DECL type="FLOAT" var="f" value="abc"/>)",
       {Err("VARIABLE_DECL", "value", "abc")}},
      {R"(<VARIABLE_DECL type="INT" var="n" value="-1"/>)", {Err("VARIABLE_DECL", "value", "-1")}},
      {R"(<VARIABLE_DECL type="BOOL" var="b" value="TRUE|FALSE"/>)",
       {Err("VARIABLE_DECL", "value", "TRUE|FALSE")}},
  });
}

TEST(VariableStatementsTest, OperationWithAConstant) {
  ExpectCases({
      {R"(<VARIABLE_OP op1="n" code="PLUS" value="3"/>)", {"25@P name=n dop= w=4 v=3/3/3"}},
      {R"(<VARIABLE_OP op1="f" code="MULT" value="2.75"/>)", {"25@P name=f dop= w=12 v=2/2.75/2"}},
      {R"(<VARIABLE_OP code="MINUS" value="1"/>)", {"25@P name= dop= w=5 v=1/1/1"}},
      {R"(<VARIABLE_OP op1="n" code="INIT" value="0x10"/>)", {"25@P name=n dop= w=3 v=16/16/16"}},
      {R"(<VARIABLE_OP op1="n" code="PLUS"/>)", {Err("VARIABLE_OP", "value", "")}},
      {R"(<VARIABLE_OP op1="n" code="PLUS" value="abc"/>)", {Err("VARIABLE_OP", "value", "abc")}},
      {R"(<VARIABLE_OP op1="n" code="PLUS" value="-1"/>)", {Err("VARIABLE_OP", "value", "-1")}},
      {R"(<VARIABLE_OP op1="n" code="ADD" value="1"/>)", {Err("VARIABLE_OP", "code", "ADD")}},
      {R"(<VARIABLE_OP op1="n" code="PLUS|MINUS" value="1"/>)",
       {Err("VARIABLE_OP", "code", "PLUS|MINUS")}},
  });
  const struct {
    const char* code;
    unsigned word;
  } operations[] = {{"INIT", 3}, {"PLUS", 4},  {"MINUS", 5},       {"DIV", 6},
                    {"AND", 7},  {"OR", 8},    {"XOR", 9},         {"LOG_10", 10},
                    {"LOG", 11}, {"MULT", 12}, {"SHIFT_LEFT", 13}, {"SHIFT_RIGHT", 14},
                    {"MIN", 15}, {"MAX", 16},  {"MOD", 17}};
  for (const auto& o : operations) {
    const RecordList one =
        WalkXml(std::string(R"(<VARIABLE_OP op1="n" value="1" code=")") + o.code + "\"/>");
    const RecordList two =
        WalkXml(std::string(R"(<VARIABLE_OP2 op1="a" op2="b" code=")") + o.code + "\"/>");
    ASSERT_EQ(one.size(), 1u) << o.code;
    ASSERT_EQ(two.size(), 1u) << o.code;
    EXPECT_EQ(one[0].buff.Peek(0), o.word) << o.code;
    EXPECT_EQ(Brief(two), Lines{"26@P name=a dop=b w=" + std::to_string(o.word) + " v=0/0/0"});
  }
}

// TRUE, FALSE and a hexadecimal number give the parser no real of their own: the record's
// real must not be the one an earlier statement left in the parser.
TEST(VariableStatementsTest, NoRealIsLeftOverFromAnEarlierStatement) {
  for (const char* value : {"TRUE", "0x2"}) {
    AnaliserRT analyser;
    WalkXml(R"(<VARIABLE_OP op1="f" code="PLUS" value="7.5"/>)", &analyser);
    const RecordList list = WalkXml(
        std::string(R"(<VARIABLE_OP op1="f" code="PLUS" value=")") + value + "\"/>", &analyser);
    ASSERT_EQ(list.size(), 1u) << value;
    EXPECT_EQ(list[0].VALUE.Float, static_cast<float>(list[0].VALUE.Int)) << value;
  }
  AnaliserRT analyser;
  WalkXml(R"(<VARIABLE_OP op1="f" code="PLUS" value="7.5"/>)", &analyser);
  // A blank ahead of the number makes it no number to the parser, which reads no real then.
  EXPECT_EQ(
      Brief(WalkXml(R"(<COMPARE_CONST op1="f" value=" 7" code="EQU" result="r"/>)", &analyser)),
      Lines{"37@P name=f dop=r w=20,0,0,1 v=7/7/7"});
}

TEST(VariableStatementsTest, OperationBetweenVariablesNeedsOnlyItsCode) {
  ExpectCases({
      {R"(<VARIABLE_OP2 code="PLUS"/>)", {"26@P name= dop= w=4 v=0/0/0"}},
      {R"(<VARIABLE_OP2 op1="a" op2="b"/>)", {Err("VARIABLE_OP2", "code", "")}},
  });
}

TEST(VariableStatementsTest, CastFromANumberOrAVariable) {
  ExpectCases({
      {R"(<CAST op1="i" op2="2.75"/>)", {"63@P name=i dop= w=0 v=2/2.75/2"}},
      {R"(<CAST op1="i" op2="0x10"/>)", {Err("CAST", "op2", "0x10")}},
      {R"(<CAST op1="i" op2="f"/>)", {"63@P name=i dop=f w=1 v=0/0/0"}},
      {R"(<CAST op1="i" op2="-1"/>)", {"63@P name=i dop=-1 w=1 v=0/0/0"}},
      {R"(<CAST op2="3"/>)", {"63@P name= dop= w=0 v=3/3/3"}},
      {R"(<CAST op1="i"/>)", {Err("CAST", "op2", "")}},
      {R"(<CAST op1="i" op2="|"/>)", {Err("CAST", "op2", "|")}},
  });
}

TEST(VariableStatementsTest, FormatLogAndRegister) {
  ExpectCases({
      {R"(<FORMAT_CONST new="t" prefix="U=" var="u" postfix="V"/>)",
       {"V t 1", "V u 2", "58@P name=U= dop=V w= v=0/0/0"}},
      {R"(<FORMAT_CONST new="t" var="u"/>)", {"V t 1", "V u 2", "58@P name= dop= w= v=0/0/0"}},
      {R"(<FORMAT_CONST prefix="x"/>)", {Err("FORMAT_CONST", "new", "")}},
      {R"(<FORMAT_CONST new="t"/>)", {Err("FORMAT_CONST", "var", "")}},
      {R"(<LOG var="s"/>)", {"59@P name=s dop= w= v=0/0/0"}},
      {R"(<LOG/>)", {Err("LOG", "var", "")}},
      {R"(<REGISTER name="REG_DATA" option="FILL_RANDOM"/>)", {"64@P name= dop= w=0,1,1 v=0/0/0"}},
      {R"(<REGISTER name="REG_DATA|REG_DATA" option="FILL_RANDOM"/>)",
       {Err("REGISTER", "name", "REG_DATA|REG_DATA")}},
      {R"(<REGISTER name="REG_DATA" option="FILL"/>)", {Err("REGISTER", "option", "FILL")}},
      {R"(<REGISTER option="FILL_RANDOM"/>)", {Err("REGISTER", "name", "")}},
  });
}

TEST(VariableStatementsTest, ArrayDeclarations) {
  ExpectCases({
      {R"(<ARRAY_DECL type="FLOAT" name="a" count="10"/>)",
       {"50@P name=a dop= w=0,2,10,1 v=0/0/0"}},
      {R"(<ARRAY_DECL type="FLOAT" name="a" count="n"/>)", {"50@P name=a dop=n w=1,2,0,1 v=0/0/0"}},
      {R"(<ARRAY_DECL type="LONG" name="a" count="3"/>)", {"50@P name=a dop= w=0,3,3,1 v=0/0/0"}},
      {R"(<ARRAY_DECL type="BOOL" name="a" count="70000"/>)",
       {Err("ARRAY_DECL", "count", "70000")}},
      {R"(<ARRAY_DECL type="STRING" count="3"/>)", {Err("ARRAY_DECL", "name", "")}},
      {R"(<ARRAY_DECL type="STRING" name="a" count="3"/>)", {Err("ARRAY_DECL", "type", "STRING")}},
      {R"(<ARRAY_DECL type="INT" name="a"/>)", {Err("ARRAY_DECL", "count", "")}},
  });
}

TEST(VariableStatementsTest, ArrayElementsByConstantOrVariable) {
  ExpectCases({
      {R"(<ARRAY_GET type="LONG" name="a" index="3" var="v"/>)",
       {"53@P name=a dop=v w=0,3,3 v=0/0/0"}},
      {R"(<ARRAY_GET type="t" name="a" index="k" var="v"/>)",
       {"V t 1", "V k 2", "53@P name=a dop=v w=3,0,0 v=0/0/0"}},
      {R"(<ARRAY_GET type="2" name="a" index="-1" var="v"/>)",
       {"V -1 2", "53@P name=a dop=v w=2,2,0 v=0/0/0"}},
      {R"(<ARRAY_GET type="t" index="1" var="v"/>)", {"V t 1", Err("ARRAY_GET", "name", "")}},
      {R"(<ARRAY_GET type="t" name="a" index="k" var="5"/>)",
       {"V t 1", "V k 2", Err("ARRAY_GET", "var", "5")}},
      {R"(<ARRAY_GET name="a" index="1" var="v"/>)", {Err("ARRAY_GET", "type", "")}},
      {R"(<ARRAY_GET type="INT|LONG" name="a" index="1" var="v"/>)",
       {Err("ARRAY_GET", "type", "INT|LONG")}},
      {R"(<ARRAY_GET type="INT" name="a" var="v"/>)", {Err("ARRAY_GET", "index", "")}},
      {R"(<ARRAY_SET type="INT" name="a" index="2" value="2.5"/>)",
       {"52@P name=a dop= w=0,1,2 v=2/2/2"}},
      {R"(<ARRAY_SET type="2" name="a" index="0" value="0x10"/>)",
       {"52@P name=a dop= w=0,2,0 v=16/16/16"}},
      {R"(<ARRAY_SET type="t" name="a" index="k" value="x"/>)",
       {"V t 1", "V k 2", "V x 4", "52@P name=a dop= w=7,0,0 v=0/0/0"}},
      {R"(<ARRAY_SET type="INT" name="a" index="1"/>)", {Err("ARRAY_SET", "value", "")}},
      {R"(<ARRAY_SET type="INT" index="1" value="1"/>)", {Err("ARRAY_SET", "name", "")}},
  });
}

}  // namespace
}  // namespace quillor
