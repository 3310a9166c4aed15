// The console statements: operator messages and entries, the measurement with its limits,
// debug values, event lines, button checks and the progress bar, and DEVICE's context.
#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "core/AnaliserRT.h"

namespace quillor {
namespace {

using test::WalkXml;
using test::Words;
using W = std::vector<unsigned>;

// Walks small XML fragments with WalkXml and checks the records that come back: command word, name
// fields, buffer words, value and tag. The top byte of a command word is the command number, so
// 0x45 is 69. A test that needs the context a DEVICE leaves behind passes in its own AnaliserRT
// and reads its fields after the walk. Expected error texts are built by AnaliserRT itself, so the
// tests pin which element, attribute and value are named, not the wording.
std::string AttrError(const char* element, const char* attribute, const char* value) {
  return AnaliserRT::AttributeErrorText(element, attribute, value);
}

// The top byte 0x64 is 100. A refused attribute yields a record with this word, and the error text
// travels in its name.
constexpr unsigned kError = 0x6414010A;  // command 100 to PROCESSOR

// Without var_return the message is one record of command 1. With it a second record of command 10
// follows, and its name is the variable instead of the description.
TEST(ConsoleStatementsTest, DisplayMessageAndItsReturnRecord) {
  RecordList list = WalkXml(
      R"(<DEVICE type="Display" direction="OUT" type_mess="YES_NO" description="Ready?"/>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].command, 0x0114030Au);
  EXPECT_EQ(list[0].name, "Ready?");
  // W{4} is a vector holding the single word 4, since braces pick the initializer list; W(4) would
  // be four zero words.
  EXPECT_EQ(Words(list[0]), W{4});
  EXPECT_EQ(list[0].tag, "DEVICE");

  list = WalkXml(
      R"(<DEVICE type="Display" direction="OUT" type_mess="YES_NO" description="Ready?" var_return="R"/>)");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].command, 0x0A14030Au);
  EXPECT_EQ(list[1].name, "R");
  EXPECT_EQ(Words(list[1]), W{4}) << "the working record keeps the box type";

  // The codes equal the Windows message box styles, so their order must stay. YES_NO, code 4, is
  // covered above. These fragments have no description, which shows that the message does not
  // require one.
  const struct {
    const char* type;
    unsigned code;
  } boxes[] = {{"OK", 0},
               {"OK_CANCEL", 1},
               {"ABORT_RETRY_IGNORE", 2},
               {"YES_NO_CANCEL", 3},
               {"RETRY_CANCEL", 5}};
  for (const auto& b : boxes) {
    list = WalkXml(std::string(R"(<DEVICE type="Display" direction="OUT" type_mess=")") + b.type +
                   "\"/>");
    ASSERT_EQ(list.size(), 1u) << b.type;
    EXPECT_EQ(Words(list[0]), W{b.code}) << b.type;
  }
}

// The expected word is 2 for FLOAT and 1 for the other types and for a missing type_var. The table
// holds the whole attribute text, so its empty row leaves the attribute out instead of passing an
// empty value.
TEST(ConsoleStatementsTest, DisplayEntryAsksForARealOnlyForFloatExactly) {
  const struct {
    const char* typeVar;
    unsigned word;
  } cases[] = {{R"(type_var="FLOAT")", 2},
               {R"(type_var="INT")", 1},
               {R"(type_var="LONG")", 1},
               {R"(type_var="BOOL")", 1},
               {"", 1}};
  for (const auto& c : cases) {
    const RecordList list = WalkXml(
        std::string(
            R"(<DEVICE type="Display" direction="IN" description="U?" var="U" cancel="Skip" )") +
        c.typeVar + "/>");
    ASSERT_EQ(list.size(), 1u) << c.typeVar;
    EXPECT_EQ(list[0].command, 0x0714030Au);
    EXPECT_EQ(list[0].name, "U?");
    EXPECT_EQ(list[0].dop_name, "U");
    EXPECT_EQ(list[0].text3, "Skip");
    EXPECT_EQ(Words(list[0]), W{c.word}) << c.typeVar;
  }
}

// The opening DEVICE writes nothing but stores type and handle, which the nested STEP then uses:
// record 3 (command 68) names H1 just before the step's end in record 4. Both fields still hold
// their values after the closing record 69, so a later statement walked with the same analyser
// would see them.
TEST(ConsoleStatementsTest, DeviceContextOutlivesTheElement) {
  AnaliserRT analyser;
  RecordList list =
      WalkXml(R"(<DEVICE type="HANDLE" handle="H1"><STEP GUID="S" name="N"/></DEVICE>)", &analyser);
  ASSERT_EQ(list.size(), 6u) << "nothing at the opening, the step, its end through H1, 69";
  EXPECT_EQ(list[3].command, 0x4414010Au);
  EXPECT_EQ(list[3].name, "H1");
  EXPECT_EQ(list[4].command, 0x0B140109u);
  EXPECT_EQ(list[5].command, 0x4514010Au);
  EXPECT_EQ(list[5].tag, "/DEVICE");
  EXPECT_EQ(analyser.deviceType, "HANDLE");
  EXPECT_EQ(analyser.handleName, "H1");

  // Other devices, numbers and names only set the context; a refused type sets it too.
  for (const char* type : {"Tester", "PROCESSOR", "Monitor", "12", "", "Tester|Display"}) {
    // A fresh analyser for each type, so the fields checked below cannot be left over from the
    // previous round.
    AnaliserRT other;
    // direction and type_mess would complete a Display message. An empty list therefore shows that
    // they are not acted on for these devices.
    list = WalkXml(std::string("<DEVICE type=\"") + type +
                       "\" handle=\"H\" direction=\"OUT\" type_mess=\"OK\"/>",
                   &other);
    EXPECT_EQ(other.deviceType, type);
    EXPECT_EQ(other.handleName, "H");
    // An empty type and a list are refused, while an unlisted name or a number such as 12 passes
    // without a record.
    const bool refused =
        std::string(type).empty() || std::string(type).find('|') != std::string::npos;
    ASSERT_EQ(list.size(), refused ? 1u : 0u) << type;
    if (refused) {
      EXPECT_EQ(list[0].name, AttrError("DEVICE", "type", type));
    }
  }
}

// The first record carries min in VALUE and the second max, and both repeat the same two words:
// the type code (INT 1, FLOAT 2, STRING 4) and a mask of the limits that are numbers, bit 0 for
// min and bit 1 for max. The second record also keeps both limits as text, min in dop_name and max
// in text3.
TEST(ConsoleStatementsTest, HandleRecordsCarryTheLimitsOfTheirNumberKind) {
  RecordList list = WalkXml(
      R"(<HANDLE result="N" unit="pcs" min="1" max="-5" type_var="INT" description="Count"/>)");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].command, 0x0814030Au);
  EXPECT_EQ(list[0].name, "N");
  EXPECT_EQ(list[0].dop_name, "pcs");
  // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
  // Here min 1 sets bit 0 and max -5 leaves bit 1 clear, giving 0x0001.
  EXPECT_EQ(Words(list[0]), (W{1, 0x0001})) << "a negative limit is not a number";
  EXPECT_EQ(list[0].VALUE.Int, 1);
  EXPECT_EQ(list[0].VALUE.Float, 0.0f);
  EXPECT_EQ(list[1].command, 0x0914030Au);
  EXPECT_EQ(list[1].name, "Count");
  EXPECT_EQ(list[1].dop_name, "1");
  EXPECT_EQ(list[1].text3, "-5");
  EXPECT_EQ(Words(list[1]), (W{1, 0x0001}));
  EXPECT_EQ(list[1].VALUE.Int, -5) << "its value travels all the same";

  // With FLOAT both limits count, 1 + 2 = 0x0003, and VALUE.Float is filled while VALUE.Int stays
  // 0; with INT above it is the other way round.
  list = WalkXml(R"(<HANDLE result="U" min="0.5" max="2.5" type_var="FLOAT"/>)");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Words(list[0]), (W{2, 0x0003}));
  EXPECT_EQ(list[0].VALUE.Float, 0.5f);
  EXPECT_EQ(list[0].VALUE.Int, 0);
  EXPECT_EQ(list[1].VALUE.Float, 2.5f);
  EXPECT_EQ(list[1].dop_name, "0.5");

  // String limits set no mask bit and leave the value at zero, so the texts in dop_name and text3
  // are what carries them.
  list = WalkXml(R"(<HANDLE result="S" min="low" max="high" type_var="STRING"/>)");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Words(list[1]), (W{4, 0}));
  EXPECT_EQ(list[1].dop_name, "low");
  EXPECT_EQ(list[1].text3, "high");
  EXPECT_EQ(list[1].VALUE.Float, 0.0f);

  list = WalkXml(R"(<HANDLE result="M" max="3.5" type_var="FLOAT"/>)");
  EXPECT_EQ(Words(list[0]), (W{2, 0x0002}));
}

TEST(ConsoleStatementsTest, DebugDescriptionAndButton) {
  RecordList list = WalkXml(R"(<DEBUG var="N" description="Count" hex="YES"/>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].command, 0x0F14030Au);
  EXPECT_EQ(list[0].name, "N");
  EXPECT_EQ(list[0].dop_name, "Count");
  EXPECT_EQ(Words(list[0]), W{1});
  list = WalkXml(R"(<DEBUG hex="NO"/>)");
  ASSERT_EQ(list.size(), 1u) << "no attribute is required";
  EXPECT_EQ(Words(list[0]), W{0});

  // on_display="YES" is what produces a record. An empty element still gives one, holding just the
  // prefix, while a missing attribute or NO gives none.
  list = WalkXml(R"(<DESCRIPTION on_display="YES">Check  the   unit</DESCRIPTION>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].command, 0x1414030Au);
  EXPECT_EQ(list[0].name, "Описание: Check the unit") << "white space condensed";
  list = WalkXml(R"(<DESCRIPTION on_display="YES"/>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Описание: ");
  for (const char* hidden :
       {R"(<DESCRIPTION>x</DESCRIPTION>)", R"(<DESCRIPTION on_display="NO">x</DESCRIPTION>)"}) {
    EXPECT_TRUE(WalkXml(hidden).empty()) << hidden;
  }

  // These are codes of the pushed button, not of the box: OK is 1 here but 0 as a type_mess. They
  // equal the Windows message box results, so the two tables must not be merged.
  const struct {
    const char* button;
    unsigned code;
  } buttons[] = {{"OK", 1},     {"CANCEL", 2}, {"ABORT", 3}, {"RETRY", 4},
                 {"IGNORE", 5}, {"YES", 6},    {"NO", 7}};
  for (const auto& b : buttons) {
    list = WalkXml(std::string(R"(<CHECK_BUTTON_PUSH var="B" value=")") + b.button + "\"/>");
    ASSERT_EQ(list.size(), 1u) << b.button;
    EXPECT_EQ(list[0].command, 0x1014030Au);
    EXPECT_EQ(list[0].name, "B");
    EXPECT_EQ(Words(list[0]), W{b.code}) << b.button;
  }
}

// A text read as a number goes to VALUE.Int with an empty name; other text goes to name with value
// 0. Hexadecimal is read, so 0x10 gives 16, but a sign is not: -3 ends up as the name "-3".
TEST(ConsoleStatementsTest, ProgressTakesANumberOrAVariableName) {
  const struct {
    const char* xml;
    unsigned command;
    const char* name;
    int value;
  } cases[] = {
      {R"(<PROGRESSOR_INIT max="100"/>)", 0x1514030A, "", 100},
      {R"(<PROGRESSOR_INIT max="N"/>)", 0x1514030A, "N", 0},
      {R"(<PROGRESSOR_SET value="0x10"/>)", 0x1614030A, "", 16},
      {R"(<PROGRESSOR_SET value="Step"/>)", 0x1614030A, "Step", 0},
      {R"(<PROGRESSOR_SET value="-3"/>)", 0x1614030A, "-3", 0},
  };
  for (const auto& c : cases) {
    const RecordList list = WalkXml(c.xml);
    ASSERT_EQ(list.size(), 1u) << c.xml;
    EXPECT_EQ(list[0].command, c.command) << c.xml;
    EXPECT_EQ(list[0].name, c.name) << c.xml;
    EXPECT_EQ(list[0].VALUE.Int, c.value) << c.xml;
  }
}

// A missing attribute is reported with an empty value, just like one written empty. Where a
// keyword is expected its code is no substitute: YES has code 6, yet value="6" is refused. The
// single record also shows that nothing is written for the element before its attributes are
// checked.
TEST(ConsoleStatementsTest, AttributeErrorsEndTheElement) {
  const struct {
    const char* xml;
    const char* element;
    const char* attribute;
    const char* value;
  } cases[] = {
      {R"(<DEVICE/>)", "DEVICE", "type", ""},
      {R"(<DEVICE type="Display|Tester"/>)", "DEVICE", "type", "Display|Tester"},
      {R"(<DEVICE type="Display|XX"/>)", "DEVICE", "type", "Display|XX"},
      {R"(<DEVICE type="Display" direction="UP"/>)", "DEVICE", "direction", "UP"},
      {R"(<DEVICE type="Display" direction="IN|OUT" var_return="R"/>)", "DEVICE", "direction",
       "IN|OUT"},
      {R"(<DEVICE type="Display" direction="OUT" var_return="R"/>)", "DEVICE", "type_mess", ""},
      {R"(<DEVICE type="Display" direction="OUT" type_mess="YES_NO|OK"/>)", "DEVICE", "type_mess",
       "YES_NO|OK"},
      {R"(<HANDLE type_var="INT" min="1"/>)", "HANDLE", "result", ""},
      {R"(<HANDLE result="V" type_var="DOUBLE"/>)", "HANDLE", "type_var", "DOUBLE"},
      {R"(<HANDLE result="V" type_var="INT|FLOAT"/>)", "HANDLE", "type_var", "INT|FLOAT"},
      {R"(<CHECK_BUTTON_PUSH value="YES"/>)", "CHECK_BUTTON_PUSH", "var", ""},
      {R"(<CHECK_BUTTON_PUSH var="B" value="YES|NO"/>)", "CHECK_BUTTON_PUSH", "value", "YES|NO"},
      {R"(<CHECK_BUTTON_PUSH var="B" value="6"/>)", "CHECK_BUTTON_PUSH", "value", "6"},
      {R"(<CHECK_BUTTON_PUSH var="B"/>)", "CHECK_BUTTON_PUSH", "value", ""},
      {R"(<PROGRESSOR_INIT/>)", "PROGRESSOR_INIT", "max", ""},
      {R"(<PROGRESSOR_SET value=""/>)", "PROGRESSOR_SET", "value", ""},
  };
  for (const auto& c : cases) {
    const RecordList list = WalkXml(c.xml);
    ASSERT_EQ(list.size(), 1u) << c.xml << ": the error alone, no record of the element";
    EXPECT_EQ(list[0].command, kError) << c.xml;
    EXPECT_EQ(list[0].name, AttrError(c.element, c.attribute, c.value)) << c.xml;
  }
}

}  // namespace
}  // namespace quillor
