/*
 * Checks how ValueParser sorts attribute text into empty, number, keyword, keyword list, variable
 * name or unrecognised, and which numbers and tokens it leaves behind. A test fills the name table
 * with Load, ClearAndAdd or AddName, calls Parse or ParseExact, and then reads the results. These
 * results are state of the parser and survive a text that sets no new ones, so several tests parse
 * "7" first and take a remaining 7 as proof that nothing was written. ParseInt and ScanFloat are
 * checked directly, without a parser object. The last test pins sizes, order and values of the
 * shared keyword sets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "values/Keywords.h"
#include "values/ValueParser.h"

namespace quillor {
namespace {

// One text with what the parser must hold after it. An intResult of 7 mostly means that the
// earlier value was kept, and empty tokens are expected for numbers as well as for empty text.
struct ParseCase {
  const char* text;
  ValueClass cls;
  std::int32_t intResult;
  std::vector<std::string> tokens;
};

// With the address keywords loaded and the int result 7 beforehand.
TEST(ValueParserTest, ClassifiesAgainstTheAddressKeywords) {
  // The int result of a list is the value of its last match, so TM|BROAD gives 31 and not a
  // combination. Reading stops at the first unknown word: TM|XX keeps 170 and the token TM, while
  // XX|TM is taken as a name at once. A number must start with a digit, which makes -5 a name.
  // Just the small 0x starts a hexadecimal number; 0X1F is read as the 0 before the X.
  const ParseCase cases[] = {
      {"", ValueClass::Empty, 7, {}},
      {"TM", ValueClass::Keyword, 170, {"TM"}},
      {"TM|BROAD", ValueClass::KeywordList, 31, {"TM", "BROAD"}},
      {" TM | BROAD ", ValueClass::KeywordList, 31, {"TM", "BROAD"}},
      {"TM BROAD", ValueClass::KeywordList, 31, {"TM", "BROAD"}},
      {"TM|XX", ValueClass::Unrecognised, 170, {"TM"}},
      {"XX|TM", ValueClass::VariableName, 7, {"XX"}},
      {"|", ValueClass::Unrecognised, 7, {}},
      {"TM,BROAD", ValueClass::VariableName, 7, {"TM,BROAD"}},
      {"tm", ValueClass::VariableName, 7, {"tm"}},
      {"-5", ValueClass::VariableName, 7, {"-5"}},
      {"0x1F", ValueClass::Number, 31, {}},
      {"0X1F", ValueClass::Number, 0, {}},
      {"7abc", ValueClass::Number, 7, {}},
      {"12,", ValueClass::Number, 12, {}},
  };
  for (const ParseCase& c : cases) {
    ValueParser p;
    p.Load(keywords::Address);
    p.Parse("7");
    EXPECT_EQ(p.Parse(c.text), c.cls) << c.text;
    EXPECT_EQ(p.IntValue(), c.intResult) << c.text;
    EXPECT_EQ(p.Tokens(), c.tokens) << c.text;
  }
}

// The exact reading takes a keyword only as the whole text; every other text classifies as
// Parse has it (numbers, names and lists keep their trimming).
TEST(ValueParserTest, ExactReadingTakesAKeywordOnlyAsWritten) {
  // A padded keyword changes its class but still sets the int result and the token, as "BROAD "
  // does with 31. Code that uses the exact reading must therefore test the class before it uses
  // the value.
  const ParseCase cases[] = {
      {"BROAD", ValueClass::Keyword, 31, {"BROAD"}},
      {"BROAD ", ValueClass::Unrecognised, 31, {"BROAD"}},
      {" BROAD", ValueClass::Unrecognised, 31, {"BROAD"}},
      {"BROAD|", ValueClass::Unrecognised, 31, {"BROAD"}},
      {"broad", ValueClass::VariableName, 7, {"broad"}},
      {" XX ", ValueClass::VariableName, 7, {"XX"}},
      {" TM | BROAD", ValueClass::KeywordList, 31, {"TM", "BROAD"}},
      {"12 ", ValueClass::Number, 12, {}},
      {"", ValueClass::Empty, 7, {}},
  };
  for (const ParseCase& c : cases) {
    ValueParser p;
    p.Load(keywords::Address);
    p.Parse("7");
    EXPECT_EQ(p.ParseExact(c.text), c.cls) << c.text;
    EXPECT_EQ(p.IntValue(), c.intResult) << c.text;
    EXPECT_EQ(p.Tokens(), c.tokens) << c.text;
  }
}

TEST(ValueParserTest, OrOfNamesCombinesEveryMatchingEntry) {
  ValueParser p;
  p.Load(keywords::Address);
  p.Parse("TM|BROAD");
  // 170 is 0xAA and 31 is 0x1F, which together give 0xBF, or 191. IntValue would give just 31 for
  // the same text.
  EXPECT_EQ(p.OrOfNames(), 191);
  p.Parse("12");
  EXPECT_EQ(p.OrOfNames(), 0) << "a number lists no token";
  // A name twice in the table: the first entry in a lookup, both in the OR.
  p.ClearAndAdd("A", 1);
  p.AddName("A", 4);
  EXPECT_EQ(p.Parse("A"), ValueClass::Keyword);
  EXPECT_EQ(p.IntValue(), 1);
  EXPECT_EQ(p.OrOfNames(), 5);
}

// A loaded set stands first in the table, the names added behind it after; a name matches
// only whole, and Tokenize and a new load drop the set.
TEST(ValueParserTest, ALoadedSetAndTheNamesAddedBehindItLookUpInOrder) {
  // AB stands before A, so a lookup that accepted a mere prefix would find 2 for the text A
  // instead of 1.
  static constexpr Keyword kSet[] = {{"AB", 2}, {"A", 1}};
  struct Case {
    // A string_view keeps the length, so a case can end in a null character. Such a text is longer
    // than the keyword and must not match it, which a plain C string could not express.
    std::string_view text;
    ValueClass cls;
    std::int32_t intResult;
    std::int32_t orOfNames;
  };
  const Case cases[] = {
      {"A", ValueClass::Keyword, 1, 5},  // the set's A before the added A
      {"C", ValueClass::Keyword, 8, 8},  // an added name behind the set
      {"AB|C", ValueClass::KeywordList, 8, 10},
      {"ABC", ValueClass::VariableName, 7, 0},
      {"B", ValueClass::VariableName, 7, 0},
      {std::string_view("A\0", 2), ValueClass::VariableName, 7, 0},
      {std::string_view("AB\0", 3), ValueClass::VariableName, 7, 0},
  };
  for (const Case& c : cases) {
    ValueParser p;
    // The comma must not outlast the load that follows: AB|C still has to split at the bar, giving
    // 8 as the last value and 2 with 8, or 10, as the combination.
    p.SetDelimiter(",");
    p.Load(kSet);
    p.AddName("A", 4);
    p.AddName("C", 8);
    p.Parse("7");
    EXPECT_EQ(p.Parse(c.text), c.cls) << c.text;
    EXPECT_EQ(p.IntValue(), c.intResult) << c.text;
    EXPECT_EQ(p.OrOfNames(), c.orOfNames) << c.text;
  }
  // A single parser is used from here on, since these steps check what one call removes from the
  // table that an earlier call filled.
  ValueParser p;
  p.Load(kSet);
  p.Tokenize("x");
  EXPECT_EQ(p.Parse("A"), ValueClass::VariableName) << "Tokenize empties the table";
  p.Load(kSet);
  p.Load(keywords::Boolean);
  EXPECT_EQ(p.Parse("A"), ValueClass::VariableName) << "a new load replaces the set";
  EXPECT_EQ(p.Parse("TRUE"), ValueClass::Keyword);
}

TEST(ValueParserTest, NumbersReadAsTheScansReadThem) {
  // The same parser serves the whole test, and the order of the calls matters: the hexadecimal
  // case expects the 250 left by the number before it.
  ValueParser p;
  EXPECT_EQ(p.Parse("1.5"), ValueClass::Number);
  // One text sets both results, each by its own scan: the integer scan stops at the point and the
  // float scan reads on.
  EXPECT_EQ(p.IntValue(), 1);
  EXPECT_FLOAT_EQ(p.FloatValue(), 1.5f);
  p.Parse("12ms");
  EXPECT_EQ(p.IntValue(), 12);
  EXPECT_FLOAT_EQ(p.FloatValue(), 12.0f);
  p.Parse("2.5e2x");
  EXPECT_FLOAT_EQ(p.FloatValue(), 250.0f);
  p.Parse("0x10");  // a hexadecimal number leaves the float result alone
  EXPECT_EQ(p.IntValue(), 16);
  EXPECT_FLOAT_EQ(p.FloatValue(), 250.0f);
  p.Parse("0X1F");
  EXPECT_EQ(p.IntValue(), 0);
  EXPECT_FLOAT_EQ(p.FloatValue(), 0.0f) << "no hexadecimal float behind a capital X";
  // A number too large for a float becomes infinity and is still classified and stored without an
  // error.
  p.Parse("1e999");
  EXPECT_TRUE(std::isinf(p.FloatValue()));
  // Too small for a double is zero, not infinity, whatever the sign of the number.
  p.Parse("1e-999");
  EXPECT_EQ(p.FloatValue(), 0.0f);
  EXPECT_EQ(numbers::ScanFloat("-1e-999"), 0.0f);
  // std::isinf holds for both signs, and minus zero equals zero, so these checks pin the size of
  // the result but not its sign.
  EXPECT_TRUE(std::isinf(numbers::ScanFloat("-1e+999")));
  EXPECT_FLOAT_EQ(numbers::ScanFloat("25e-1"), 2.5f);
}

// Values beyond 32 bits saturate as they do where long has 32 bits, whatever its width here.
TEST(ValueParserTest, NumbersClampToThirtyTwoBits) {
  ValueParser p;
  p.Parse("99999999999");
  EXPECT_EQ(p.IntValue(), std::numeric_limits<std::int32_t>::max());
  // Parse reads hexadecimal text as an unsigned 32-bit number and keeps its bits, so 0xFFFFFFFF is
  // -1, and a longer number stops at the same pattern. ParseInt with kind 1 is signed instead and
  // stops at the largest int, as FFFFFFFFF shows below.
  p.Parse("0xFFFFFFFF");
  EXPECT_EQ(p.IntValue(), -1);
  p.Parse("0x123456789");
  EXPECT_EQ(p.IntValue(), -1);
  EXPECT_EQ(ValueParser::ParseInt("FFFFFFFFF", 1), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ValueParser::ParseInt("-80000000", 1), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ValueParser::ParseInt("-FFFFFFFFF", 1), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ValueParser::ParseInt("-99999999999", 0), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ValueParser::ParseInt("2147483647", 0), 2147483647);
  // Exactly at the ends: one past the largest int saturates, the most negative one is exact.
  EXPECT_EQ(ValueParser::ParseInt("2147483648", 0), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ValueParser::ParseInt("80000000", 1), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ValueParser::ParseInt("7FFFFFFF", 1), 2147483647);
  EXPECT_EQ(ValueParser::ParseInt("-2147483648", 0), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ValueParser::ParseInt("-2147483647", 0), -2147483647);
  EXPECT_EQ(ValueParser::ParseInt("-2147483649", 0), std::numeric_limits<std::int32_t>::min());
  // Forty binary ones are far beyond 31 bits, so the limit holds for kind 2 as well.
  EXPECT_EQ(ValueParser::ParseInt(std::string(40, '1'), 2),
            std::numeric_limits<std::int32_t>::max());
}

// Kind 0 reads decimal, 1 hexadecimal and 2 binary; the other kinds tried, 3 and -1, give 0.
// Reading stops at the first character that is no digit of the radix, so binary 102 is read as 10,
// which is 2. Blanks, a minus sign and either 0x or 0X may come before hexadecimal digits, more
// than Parse allows.
TEST(ValueParserTest, ParseIntByRadixKind) {
  struct Case {
    const char* text;
    int kind;
    std::int32_t value;
  } const cases[] = {
      {"1A", 1, 26}, {"0x1A", 1, 26}, {" -0X1a", 1, -26}, {"0xg", 1, 0},
      {"101", 2, 5}, {"102", 2, 2},   {"12,", 0, 12},     {"  -42z", 0, -42},
      {"abc", 0, 0}, {"12", 3, 0},    {"12", -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueParser::ParseInt(c.text, c.kind), c.value) << c.text;
}

TEST(ValueParserTest, StartStateAndResetKeepResults) {
  ValueParser p;
  EXPECT_EQ(p.Parse("Counter"), ValueClass::VariableName);
  EXPECT_EQ(p.IntValue(), -1) << "a fresh parser reports -1";
  p.Load(keywords::Boolean);
  p.Parse("TRUE");
  p.Reset();
  EXPECT_EQ(p.IntValue(), 1);
  EXPECT_EQ(p.FirstToken(), "TRUE") << "Reset leaves the token list";
  EXPECT_EQ(p.Parse("TRUE"), ValueClass::VariableName) << "but empties the table";
  // Numbers are recognised without any name in the table.
  EXPECT_EQ(p.Parse("12"), ValueClass::Number);
}

TEST(ValueParserTest, TokenCursorAndDelimiter) {
  ValueParser p;
  EXPECT_EQ(p.RewindTokens(), "");
  // SetDelimiter returns the set it replaces, here the starting bar and blank. With the comma
  // alone in force, a blank is ordinary text, which is why " 3" keeps its blank below.
  EXPECT_EQ(p.SetDelimiter(","), "| ");
  EXPECT_TRUE(p.Tokenize("1,,2, 3,"));
  EXPECT_EQ(p.Tokens(), (std::vector<std::string>{"1", "2", " 3"}));
  // RewindTokens itself returns the first token, so a loop starts with it and goes on with
  // NextToken until the text is empty. Empty pieces are dropped when splitting, as between the two
  // commas, so an empty result can mark the end.
  EXPECT_EQ(p.RewindTokens(), "1");
  EXPECT_EQ(p.NextToken(), "2");
  EXPECT_EQ(p.NextToken(), " 3");
  EXPECT_EQ(p.NextToken(), "");
  // Text made of delimiters alone yields no token, and the return value says so.
  EXPECT_FALSE(p.Tokenize(",,"));
  p.ClearAndAdd("A", 1);
  p.AddName("B", 2);
  EXPECT_EQ(p.Parse("A B"), ValueClass::KeywordList) << "the start delimiter is back";
  EXPECT_EQ(p.RewindTokens(), "A");
  EXPECT_EQ(p.NextToken(), "B");
  EXPECT_EQ(p.NextToken(), "");
}

// Sizes and positions are pinned because an inserted or moved entry would shift what an index such
// as RequestIs[3] finds. The same name may carry different values in different sets: LONG is 1 for
// declarations and 3 in ValueType, and STAT1 is 4 as a mask but 3 as a selector, so the set loaded
// decides the result.
TEST(KeywordsTest, SetsKeepTheirOrderAndVariants) {
  ValueParser p;
  p.Load(keywords::MessageClass);
  p.Parse("ALL|PROHIBITED");
  EXPECT_EQ(p.FirstToken(), "ALL");
  EXPECT_EQ(p.Tokens().size(), 1u) << "the step set has no PROHIBITED";
  p.Load(keywords::MessageClassExtended);
  EXPECT_EQ(p.Parse("ALL|PROHIBITED"), ValueClass::KeywordList);
  // 1023 has bits 0 to 9 set, one more than the 511 that ALL gives in the config of a step.
  EXPECT_EQ(p.OrOfNames(), 1023);
  EXPECT_EQ(keywords::MessageClass.size(), 10u);
  EXPECT_EQ(keywords::ModeCode.size(), 15u);
  EXPECT_EQ(keywords::ModeCodeResolved.back().value, 254);
  EXPECT_STREQ(keywords::RequestIs[3].name, "B");
  EXPECT_EQ(keywords::Operation.size(), 15u);
  EXPECT_EQ(keywords::WordSelectorCopy.size(), 16u);
  p.Load(keywords::ValueTypeDecl);
  p.Parse("LONG");
  EXPECT_EQ(p.IntValue(), 1);
  p.Load(keywords::ValueType);
  p.Parse("LONG");
  EXPECT_EQ(p.IntValue(), 3);
  p.Load(keywords::WordMask);
  p.Parse("STAT1");
  EXPECT_EQ(p.IntValue(), 4);
  p.Load(keywords::WordSelector);
  p.Parse("STAT1");
  EXPECT_EQ(p.IntValue(), 3);
}

}  // namespace
}  // namespace quillor
