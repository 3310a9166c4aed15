// The type attribute of the statements that classify it as a keyword: only the keyword exactly
// as written passes; any other spelling of it is the one attribute error on type.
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

// A statement with a valid type and every other attribute valid, so the type alone decides.
struct Typed {
  const char* element;
  const char* type;  // a keyword the statement takes; HANDLE where the statement takes it
  const char* rest;  // the other attributes
};

std::string Xml(const Typed& t, const std::string& type) {
  return std::string("<") + t.element + R"( type=")" + type + "\" " + t.rest + "/>";
}

// Every letter in the other case: the keyword misspelt only in its case.
std::string OtherCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

bool HasError(const Lines& lines) {
  for (const std::string& line : lines) {
    if (line.starts_with("E ")) return true;
  }
  return false;
}

// The keyword with a blank or bar around it: the parser's splitting would find the keyword,
// while the handle selection and the engine compare the whole text.
std::vector<std::string> Padded(const std::string& keyword) {
  return {keyword + " ", " " + keyword, keyword + "|", "|" + keyword, " " + keyword + " "};
}

// The error alone, then the element's closing records (after).
void ExpectRefused(const Typed& t, const std::vector<std::string>& spellings,
                   const Lines& after = {}) {
  for (const std::string& type : spellings) {
    Lines want{Err(t.element, "type", type)};
    want.insert(want.end(), after.begin(), after.end());
    EXPECT_EQ(Brief(WalkXml(Xml(t, type))), want) << Xml(t, type);
  }
}

void ExpectAccepted(const Typed& t, const std::vector<std::string>& spellings) {
  for (const std::string& type : spellings) {
    const Lines lines = Brief(WalkXml(Xml(t, type)));
    EXPECT_FALSE(HasError(lines)) << Xml(t, type) << "\n" << testing::PrintToString(lines);
  }
}

TEST(TypeAttributeTest, OnlyTheKeywordAsWrittenPasses) {
  const Typed statements[] = {
      {"CONFIG", "HANDLE", R"(handle="h" param_config="WM")"},
      {"SEND", "Tester", R"(command="ON_ERR_INVALID")"},
      {"MESSAGE_TERM", "STOP", R"(time="100")"},
      {"SET_TRACE_FILE", "HANDLE", R"(handle="h" file="t.txt")"},
      {"SET_TRACE_ERR_FILE", "HANDLE", R"(handle="h" file="e.txt")"},
      {"OPEN_DEVICE", "Monitor", R"(enable="e" handle="d")"},
      {"BUILTINSTRUCTION", "HANDLE", R"(handle="h" name="n" code="1" word1="STAT1" word2="2")"},
      {"VARIABLE_DECL", "FLOAT", R"(var="f" value="1.5")"},
      {"ARRAY_DECL", "LONG", R"(name="a" count="4")"},
  };
  for (const Typed& t : statements) {
    ExpectAccepted(t, {t.type});
    std::vector<std::string> spellings = Padded(t.type);
    spellings.insert(spellings.end(), {OtherCase(t.type), "Foo", ""});
    ExpectRefused(t, spellings);
  }
}

// The comparison's type may be left out, and then compares an integer; an empty one is no type
// either. A type written is one keyword as written, never a number or a list.
TEST(TypeAttributeTest, ComparisonTypeIsOneKeywordOrNone) {
  const Typed compare{"COMPARE_CONST", "FLOAT", R"(op1="a" value="1.5" code="EQU" result="r")"};
  ExpectAccepted(compare, {"FLOAT", "INT", "LONG", "BOOL", "STRING"});
  const Lines integer{"37@P name=a dop=r w=20,0,0,1 v=1/1.5/1"};
  EXPECT_EQ(Brief(WalkXml(Xml(compare, ""))), integer);
  EXPECT_EQ(Brief(WalkXml(R"(<COMPARE_CONST op1="a" value="1.5" code="EQU" result="r"/>)")),
            integer);
  std::vector<std::string> spellings = Padded("FLOAT");
  spellings.insert(spellings.end(), {"float", "Float", "DOUBLE", "2", "INT|FLOAT", " "});
  ExpectRefused(compare, spellings);
}

// Where the type may also name a variable (or, for DEVICE, any device a library serves), a
// word that is no keyword keeps that meaning; the keyword with blanks around is refused all the
// same.
TEST(TypeAttributeTest, AKeywordWithBlanksIsNoNameEither) {
  const Typed statements[] = {
      {"ARRAY_GET", "INT", R"(name="a" index="1" var="v")"},
      {"ARRAY_SET", "FLOAT", R"(name="a" index="1" value="2")"},
      {"WORD_INJ_ERROR", "SKIP_BIT", R"(obj="CMD1" offset="0" bit="1" duration="1")"},
  };
  for (const Typed& t : statements) {
    ExpectAccepted(t, {t.type, OtherCase(t.type), "Foo"});
    ExpectRefused(t, Padded(t.type));
  }
  // DEVICE classifies its own four names; a blank around another name changes nothing. A
  // refused HANDLE context still closes its handle block, as any refused type naming HANDLE
  // first does.
  const Typed device{"DEVICE", "HANDLE", R"(handle="h")"};
  ExpectAccepted(device, {"HANDLE", "handle", "Foo", "Monitor ", " Printer"});
  ExpectRefused(device, Padded("HANDLE"), {"69@P name= dop= w= v=0/0/0"});
  ExpectRefused(device, {" Display", "Tester ", "PROCESSOR|"});
}

// A criteria set names the device it is for: none or "Tester" for the tester, "HANDLE" for the
// handle. Another spelling is refused rather than sending the set to the tester without a word;
// the element's closing record still follows, for the device that stood before.
TEST(TypeAttributeTest, ACriteriaSetIsForTheTesterOrTheHandle) {
  const Typed sets[] = {
      {"CRIT", "HANDLE", R"(handle="h")"},
      {"CRIT_TEMPL", "HANDLE", R"(handle="h")"},
  };
  for (const Typed& t : sets) {
    ExpectAccepted(t, {"HANDLE", "Tester", ""});
    std::vector<std::string> spellings = Padded("HANDLE");
    spellings.insert(spellings.end(), {"handle", "tester", "Tester ", "Foo"});
    ExpectRefused(t, spellings,
                  {std::string(t.element) == "CRIT" ? "56@T name= dop= w= v=0/0/0"
                                                    : "70@T name= dop= w=1 v=0/0/0"});
  }
}

}  // namespace
}  // namespace quillor
