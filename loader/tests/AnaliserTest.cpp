/*
 * Checks the core of the analyser: how command words are packed, which records a walk over a piece
 * of XML yields, and how device, handle and folder state shape them. Most tests pass XML to
 * WalkXml and compare the resulting records by index, so the order and number of records are part
 * of what is fixed. Others call the static emitters directly. An analyser handed to WalkXml lets a
 * test set the context beforehand.
 */
#include <gtest/gtest.h>

#include <set>

#include "LoaderTestSupport.h"
#include "core/AnaliserRT.h"
#include "core/StatementTable.h"

namespace quillor {
namespace {

using test::WalkXml;
using test::Words;

// The text is compared exactly, including the two trailing spaces.
std::string Unknown(const std::string& name) { return "Неизвестный тэг - <" + name + ">  "; }

// The command number fills the top byte, 0x14 the next one and the device code the low half:
// command 3 for device 0x010A gives 0x0314010A, and 100 becomes 0x64.
TEST(AnaliserTest, PacksCommandWords) {
  EXPECT_EQ(AnaliserRT::PackCommand(kshared::PROCESSOR, 3), 0x0314010Au);
  EXPECT_EQ(AnaliserRT::PackCommand(kshared::Tester, 10), 0x0A140101u);
  EXPECT_EQ(AnaliserRT::PackCommand(kshared::PROCESSOR, 100), 0x6414010Au);
  EXPECT_EQ(AnaliserRT::PackCommand(kshared::HANDLE, 254), 0xFE140109u);
}

TEST(AnaliserTest, UnknownElementGivesOneErrorAndItsChildrenAreWalked) {
  const RecordList list = WalkXml(R"(<ZZZ a="1"><BREAK/></ZZZ>)");
  // ASSERT rather than EXPECT, since the lines below index the list and must not run when it is
  // shorter.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].command, 0x6414010Au);
  EXPECT_EQ(list[0].name, Unknown("ZZZ"));
  EXPECT_EQ(list[0].tag, "") << "an error record is a fresh record";
  EXPECT_EQ(list[0].buff.Count(), 0);
  EXPECT_EQ(list[1].name, "BREAK");
}

TEST(AnaliserTest, NamesAreCaseSensitive) {
  const RecordList list = WalkXml(R"(<step GUID="S" name="N"/>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, Unknown("step"));
}

// The set merges equal names, so 85 counts distinct ones; adding an element to the language means
// raising it.
TEST(AnaliserTest, TheTableHoldsEveryElementNameOnce) {
  std::set<std::string> names;
  for (const StatementEntry& e : AllStatements()) names.insert(e.name);
  EXPECT_EQ(names.size(), 85u);
  ASSERT_NE(FindStatement("MESSAGE"), nullptr);
  EXPECT_NE(FindStatement("MESSAGE")->open, nullptr);
  EXPECT_EQ(FindStatement("ZZZ"), nullptr);
}

// Every element of the language is translated: none falls back to the unknown-element record
// that a row without an opening handler would give.
TEST(AnaliserTest, EveryElementOfTheLanguageHasATranslation) {
  for (const StatementEntry& e : AllStatements()) EXPECT_NE(e.open, nullptr) << e.name;
}

// 0x28 in the top byte is command 40. The argument 2 appears as 4 in the third word.
TEST(AnaliserTest, InsertVariableRecord) {
  RecordList list;
  AnaliserRT::EmitInsertVariable(list, "N", kshared::PROCESSOR, 2);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(Words(list[0]), (std::vector<unsigned>{0x3314, 0x010A, 0x0004}));
  EXPECT_EQ(list[0].command, 0x2814010Au);
  EXPECT_EQ(list[0].tag, "insert variable");
  EXPECT_EQ(list[0].name, "N");
}

TEST(AnaliserTest, AttributeErrorText) {
  EXPECT_EQ(AnaliserRT::AttributeErrorText("IF", "var", ""), "Тэг <IF>, атрибут \"var\"=\"\".   ");
  // The attribute is absent here, yet the message equals the one for an empty value.
  const RecordList list = WalkXml(R"(<IF><EXIT name="E"/></IF>)");
  ASSERT_EQ(list.size(), 2u) << "refused, the IF opens no block, so no block end follows";
  EXPECT_EQ(list[0].name, "Тэг <IF>, атрибут \"var\"=\"\".   ");
  EXPECT_EQ(list[1].command, 0x3714010Au) << "the children of a failed statement are translated";
}

// The type must be exactly "HANDLE"; a list that contains it is refused. A refusal leaves the
// record list untouched, so callers can go by the return value alone.
TEST(AnaliserTest, HandleSelectionNeedsTypeHandleAndAName) {
  RecordList list;
  EXPECT_FALSE(AnaliserRT::EmitSelectHandle("Tester", "H1", list));
  EXPECT_FALSE(AnaliserRT::EmitSelectHandle("HANDLE", "", list));
  EXPECT_FALSE(AnaliserRT::EmitSelectHandle("HANDLE|Tester", "H1", list));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(AnaliserRT::EmitSelectHandle("HANDLE", "H1", list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].command, 0x4414010Au);
  EXPECT_EQ(list[0].name, "H1");
  EXPECT_EQ(list[0].tag, "");
}

// With a handle named, closing the step first selects that handle (0x44) and then emits command
// 0x0B for device 0x0109.
TEST(AnaliserTest, StepClosesThroughTheDeviceContext) {
  AnaliserRT analyser;
  analyser.deviceType = "HANDLE";
  analyser.handleName = "H1";
  RecordList list = WalkXml(R"(<STEP GUID="S" name="N"/>)", &analyser);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[3].command, 0x4414010Au);
  EXPECT_EQ(list[3].name, "H1");
  EXPECT_EQ(list[3].tag, "");
  EXPECT_EQ(list[4].command, 0x0B140109u);
  EXPECT_EQ(list[4].tag, "/STEP");

  // The same analyser is used again with deviceType still "HANDLE". Without a name the selection
  // record disappears, leaving four records, and the closing goes to device 0x0101.
  analyser.handleName.clear();
  list = WalkXml(R"(<STEP GUID="S" name="N"/>)", &analyser);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3].command, 0x0B140101u);
}

// The first word of the type decides: "HANDLE|XX" closes despite its unknown second word, while
// "Tester|HANDLE" does not. 0x45 is the closing command looked for.
TEST(AnaliserTest, DeviceClosingForAHandleType) {
  const struct {
    const char* type;
    bool closes;
  } cases[] = {{"HANDLE", true},  {"HANDLE|Tester", true},  {"HANDLE|XX", true},
               {"Tester", false}, {"Tester|HANDLE", false}, {"", false},
               {"HANDLEX", false}};
  for (const auto& c : cases) {
    // The element's own type sets the context its end reads.
    const RecordList list = WalkXml(std::string("<DEVICE type=\"") + c.type + "\"/>");
    // back() on an empty list is undefined, hence the test for emptiness first.
    const bool closed = !list.empty() && list.back().command == 0x4514010Au;
    EXPECT_EQ(closed, c.closes) << c.type;
  }
}

// The codes match the low halves of packed commands, for example 266 is 0x010A and 257 is 0x0101.
// HANDLE, lists and an empty type give 0. Asking for a label twice yields the suffix 0 both times,
// so MakeLabel itself advances no counter.
TEST(AnaliserTest, DeviceCodeAndLabel) {
  AnaliserRT analyser;
  EXPECT_EQ(analyser.MakeLabel(), "_0");
  analyser.currentGuid = "G";
  EXPECT_EQ(analyser.MakeLabel(), "G_0");
  const struct {
    const char* type;
    unsigned code;
  } cases[] = {{"Display", 778}, {"Tester", 257}, {"PROCESSOR", 266},
               {"Monitor", 260}, {"HANDLE", 0},   {"Tester|Monitor", 0},
               {"", 0}};
  for (const auto& c : cases) {
    analyser.deviceType = c.type;
    EXPECT_EQ(analyser.GetDeviceCode(), c.code) << c.type;
  }
}

// The folder is the path up to its last "/". The root ends behind "TESTPLANS//" where the path
// contains that part, as in the first case, which drops "sub/"; otherwise root and folder are
// equal.
TEST(AnaliserTest, BaseDirectoryAndMacroTreeRoot) {
  const struct {
    const char* path;
    const char* folder;
    const char* root;
  } cases[] = {
      {"/w//TOTAL//TESTPLANS//sub/t.diz", "/w//TOTAL//TESTPLANS//sub/", "/w//TOTAL//TESTPLANS//"},
      {"/w//TOTAL//TESTPLANS//t.diz", "/w//TOTAL//TESTPLANS//", "/w//TOTAL//TESTPLANS//"},
      {"plans/t.diz", "plans/", "plans/"},
      // Only "/" separates: a path without one is the folder whole.
      {"t.diz", "t.diz", "t.diz"},
      {"C:\\plans\\t.diz", "C:\\plans\\t.diz", "C:\\plans\\t.diz"},
      {"plans\\sub/t.diz", "plans\\sub/", "plans\\sub/"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // A fresh analyser for each case keeps one path from influencing the next.
    AnaliserRT analyser;
    analyser.SetBaseDirectory(c.path);
    EXPECT_EQ(analyser.TestFolder(), c.folder) << c.path;
    EXPECT_EQ(analyser.Scope().root, c.root) << c.path;
  }
}

}  // namespace
}  // namespace quillor
