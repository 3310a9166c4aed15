#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>

#include "LoaderTestSupport.h"
#include "core/AnaliserRT.h"
#include "core/CommandsSet.h"

namespace quillor {
namespace {

using test::TempFolder;

std::string WrapTest(const std::string& body) {
  return "<DIZ><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST>"
         "<UNDERTEST name=\"T\" GUID=\"G\">" +
         body + "</UNDERTEST></SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></DIZ>";
}

// The records between the test's four opening and five closing records.
RecordList Body(const RecordList& all) {
  if (all.size() < 9) return {};
  return RecordList(all.begin() + 4, all.end() - 5);
}

class MacroTest : public ::testing::Test {
 protected:
  RecordList Translate(const std::string& body, const std::string& file = "plan/t.diz") {
    const std::string path = folder_.Write(file, WrapTest(body));
    CommandsSet set;
    EXPECT_TRUE(set.Find("G", path));
    return Body(set.Records());
  }
  TempFolder folder_;
};

TEST_F(MacroTest, MacroBodyStandsInPlaceOfTheStatement) {
  folder_.Write(
      "plan/m.xml",
      R"(<LIB><MACRO name="A"><EXIT name="a"/></MACRO><MACRO name="B"><BREAK/></MACRO></LIB>)");
  const RecordList list =
      Translate(R"(<LOAD_MACRO file="m.xml" name="B"><EXIT name="child"/></LOAD_MACRO>)");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "BREAK");
  EXPECT_EQ(list[1].name, "child") << "the statement's own children follow the macro";
}

TEST_F(MacroTest, MissingFileOrMacroGivesAnAttributeError) {
  folder_.Write("plan/m.xml", R"(<LIB><MACRO name="A"><BREAK/></MACRO></LIB>)");
  RecordList list = Translate(R"(<LOAD_MACRO file="none.xml" name="A"/><EXIT name="after"/>)");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, AnaliserRT::AttributeErrorText("LOAD_MACRO", "file", "none.xml"));
  EXPECT_EQ(list[1].name, "after");
  list = Translate(R"(<LOAD_MACRO file="m.xml" name="Z"/>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, AnaliserRT::AttributeErrorText("LOAD_MACRO", "name", "Z"));
  list = Translate(R"(<LOAD_MACRO name="Z"/>)");
  EXPECT_EQ(list[0].name, AnaliserRT::AttributeErrorText("LOAD_MACRO", "file", ""));
}

TEST_F(MacroTest, MacroFilesStayInsideTheTestPlanTree) {
  folder_.Write("plans/m.xml", R"(<LIB><MACRO name="A"><BREAK/></MACRO></LIB>)");
  folder_.Write("outside.xml", R"(<LIB><MACRO name="A"><BREAK/></MACRO></LIB>)");
  // The program joins the test-plan folder and the node's file name with "//".
  const std::string path = folder_.Path() + "//plans//sub/t.diz";
  const auto translate = [&](const std::string& body) {
    folder_.Write("plans/sub/t.diz", WrapTest(body));
    CommandsSet set;
    EXPECT_TRUE(set.Find("G", path));
    return Body(set.Records());
  };
  EXPECT_EQ(translate(R"(<LOAD_MACRO file="../m.xml" name="A"/>)")[0].name, "BREAK");
  for (const std::string file :
       {"../../outside.xml", "/etc/passwd", "..\\..\\outside.xml", "C:\\m.xml"}) {
    const RecordList list = translate(R"(<LOAD_MACRO file=")" + file + R"(" name="A"/>)");
    ASSERT_EQ(list.size(), 1u) << file;
    EXPECT_EQ(list[0].command, 0x6414010Au) << file;
    EXPECT_EQ(list[0].name.rfind(AnaliserRT::AttributeErrorText("LOAD_MACRO", "file", file), 0), 0u)
        << file;
  }
}

TEST_F(MacroTest, NestedMacrosAreLookedUpBesideTheTest) {
  folder_.Write("plan/a.xml",
                R"(<LIB><MACRO name="A"><LOAD_MACRO file="b.xml" name="B"/></MACRO></LIB>)");
  folder_.Write("plan/b.xml", R"(<LIB><MACRO name="B"><EXIT name="b"/></MACRO></LIB>)");
  const RecordList list = Translate(R"(<LOAD_MACRO file="a.xml" name="A"/>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "b");
}

TEST_F(MacroTest, MacroThatLoadsItselfIsRefused) {
  folder_.Write(
      "plan/r.xml",
      R"(<LIB><MACRO name="Self"><BREAK/><LOAD_MACRO file="./r.xml" name="Self"/></MACRO>)"
      R"(<MACRO name="P"><LOAD_MACRO file="r.xml" name="Q"/></MACRO>)"
      R"(<MACRO name="Q"><LOAD_MACRO file="sub/../r.xml" name="P"/></MACRO></LIB>)");
  RecordList list = Translate(R"(<LOAD_MACRO file="r.xml" name="Self"/>)");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "BREAK");
  EXPECT_EQ(list[1].name, "Макрос загружает сам себя - Self из файла - ./r.xml");
  list = Translate(R"(<LOAD_MACRO file="r.xml" name="P"/>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Макрос загружает сам себя - P из файла - sub/../r.xml");
}

TEST_F(MacroTest, NestingDeeperThanTheLimitIsRefused) {
  // M0 loads M1 loads M2 ... each a different macro, so only the depth limit stops them.
  std::string lib = "<LIB>";
  for (std::size_t i = 0; i <= kMaxMacroDepth + 2; ++i) {
    lib += "<MACRO name=\"M" + std::to_string(i) + "\"><LOAD_MACRO file=\"d.xml\" name=\"M" +
           std::to_string(i + 1) + "\"/></MACRO>";
  }
  folder_.Write("plan/d.xml", lib + "</LIB>");
  const RecordList list = Translate(R"(<LOAD_MACRO file="d.xml" name="M0"/>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Слишком глубокая вложенность макросов - M" +
                              std::to_string(kMaxMacroDepth) + " из файла - d.xml");
}

TEST_F(MacroTest, EachMacroFileIsReadOncePerTranslation) {
  // F0 loads F1 twice, F1 loads F2 twice ...: 2^6 BREAKs from 63 loads of one file, and a
  // missing file asked for twice.
  std::string lib = "<LIB>";
  for (int i = 0; i < 6; ++i) {
    const std::string next = "<LOAD_MACRO file=\"f.xml\" name=\"F" + std::to_string(i + 1) + "\"/>";
    lib += "<MACRO name=\"F" + std::to_string(i) + "\">" + next + next + "</MACRO>";
  }
  folder_.Write("plan/f.xml", lib + "<MACRO name=\"F6\"><BREAK/></MACRO></LIB>");
  const std::string path = folder_.Write(
      "plan/t.diz",
      WrapTest(R"(<LOAD_MACRO file="f.xml" name="F0"/><LOAD_MACRO file="./f.xml" name="F6"/>)"
               R"(<LOAD_MACRO file="none.xml" name="A"/><LOAD_MACRO file="none.xml" name="A"/>)"));
  std::size_t filesRead = 0;
  CommandsSet set;
  ASSERT_TRUE(
      set.Find("G", path, [&](AnaliserRT& analyser, RecordList& list, const TiXmlElement& test) {
        analyser.Walk(list, test);
        filesRead = analyser.Scope().filesRead;
      }));
  const RecordList list = Body(set.Records());
  ASSERT_EQ(list.size(), 64u + 1u + 2u);
  for (std::size_t i = 0; i < 65; ++i) EXPECT_EQ(list[i].name, "BREAK") << i;
  EXPECT_EQ(list[65].name, AnaliserRT::AttributeErrorText("LOAD_MACRO", "file", "none.xml"));
  EXPECT_EQ(list[66].name, list[65].name);
  EXPECT_EQ(filesRead, 2u);
}

// A small file whose macros load each other ten times over produces 1000 BREAKs; past the
// translation's bound on records or on bytes, what the outermost load produced is dropped and
// one error naming the macro file stands in its place, the test's own records kept around it.
TEST_F(MacroTest, WhatMacrosProduceIsBoundedInRecordsAndBytes) {
  std::string lib = "<LIB>";
  for (int i = 0; i < 2; ++i) {
    std::string body;
    for (int k = 0; k < 10; ++k)
      body += "<LOAD_MACRO file=\"x.xml\" name=\"X" + std::to_string(i + 1) + "\"/>";
    lib += "<MACRO name=\"X" + std::to_string(i) + "\">" + body + "</MACRO>";
  }
  lib += "<MACRO name=\"X2\">" + std::string(10 * 8, ' ') + "</MACRO>";
  std::string tenBreaks;
  for (int k = 0; k < 10; ++k) tenBreaks += "<BREAK/>";
  lib.replace(lib.find(std::string(80, ' ')), 80, tenBreaks);
  folder_.Write("plan/x.xml", lib + "</LIB>");
  const std::string path = folder_.Write(
      "plan/t.diz", WrapTest(R"(<EXIT name="before"/><LOAD_MACRO file="x.xml" name="X0"/>)"
                             R"(<LOAD_MACRO file="x.xml" name="X2"/><EXIT name="after"/>)"));
  const std::size_t recordBytes = sizeof(kshared::CommandRecord);
  const std::string refusal =
      "Макрос X2 из файла x.xml даёт слишком много записей: допустимо не более ";
  struct Case {
    const char* label;
    std::size_t records;
    std::size_t bytes;
    std::size_t breaks;  // BREAKs kept, of 1000 from the first load and 10 from the second
    bool refused;
  };
  const Case cases[] = {
      {"within both", 2000, 4000 * recordBytes, 1010, false},
      {"past the records", 999, 4000 * recordBytes, 0, true},
      {"past the bytes", 2000, 500 * recordBytes, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CommandsSet set;
    ASSERT_TRUE(
        set.Find("G", path, [&](AnaliserRT& analyser, RecordList& list, const TiXmlElement& test) {
          analyser.Scope().maxRecords = c.records;
          analyser.Scope().maxBytes = c.bytes;
          analyser.Walk(list, test);
        }));
    const RecordList list = Body(set.Records());
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().name, "before");
    EXPECT_EQ(list.back().name, "after");
    const auto breaks =
        std::count_if(list.begin(), list.end(),
                      [](const kshared::CommandRecord& r) { return r.name == "BREAK"; });
    EXPECT_EQ(static_cast<std::size_t>(breaks), c.breaks);
    const auto errors = std::count_if(
        list.begin(), list.end(),
        [&](const kshared::CommandRecord& r) { return r.name.rfind(refusal, 0) == 0; });
    EXPECT_EQ(errors, c.refused ? 1 : 0);
    // The second load, of the ten BREAKs alone, is refused too once the bound was passed.
    EXPECT_EQ(list.size(), c.refused ? 3u : 1002u + 10u);
  }
}

TEST_F(MacroTest, ALinkInTheTreeLeadingOutOfItIsRefused) {
  folder_.Write("outside/m.xml", R"(<LIB><MACRO name="A"><BREAK/></MACRO></LIB>)");
  folder_.Write("plan/inside/m.xml", R"(<LIB><MACRO name="A"><EXIT name="in"/></MACRO></LIB>)");
  const std::string root = folder_.Path();
  std::filesystem::create_symlink(root + "/outside/m.xml", root + "/plan/out.xml");
  std::filesystem::create_symlink(root + "/outside", root + "/plan/out");
  std::filesystem::create_symlink(root + "/plan/inside/m.xml", root + "/plan/in.xml");
  for (const std::string file : {"out.xml", "out/m.xml"}) {
    const RecordList list = Translate(R"(<LOAD_MACRO file=")" + file + R"(" name="A"/>)");
    ASSERT_EQ(list.size(), 1u) << file;
    EXPECT_EQ(list[0].name.rfind(AnaliserRT::AttributeErrorText("LOAD_MACRO", "file", file), 0), 0u)
        << file;
  }
  const RecordList list = Translate(R"(<LOAD_MACRO file="in.xml" name="A"/>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "in") << "a link that stays in the tree is followed";
}

// An ELSE pairs only with an IF it stands right after in its own block: a LOAD_MACRO between
// them, or the edge of the macro's body, parts them, and the ELSE is refused. Within the macro's
// body the pair stands as anywhere.
TEST_F(MacroTest, AMacroLoadPartsAnElseFromAnIf) {
  folder_.Write("plan/m.xml", R"(<LIB><MACRO name="EndsWithIf"><IF var="N"/></MACRO>)"
                              R"(<MACRO name="StartsWithElse"><ELSE/></MACRO>)"
                              R"(<MACRO name="Both"><IF var="N"/><ELSE/></MACRO></LIB>)");
  const std::string refusal = "Тэг <ELSE> не следует сразу за тэгом <IF>.   ";
  const struct {
    const char* body;
    std::vector<unsigned> numbers;  // the records' command numbers
    bool refused;                   // the last is the ELSE's error
  } cases[] = {
      {R"(<LOAD_MACRO file="m.xml" name="EndsWithIf"/><ELSE/>)", {16, 19, 100}, true},
      {R"(<IF var="N"/><LOAD_MACRO file="m.xml" name="StartsWithElse"/>)", {16, 19, 100}, true},
      // The load between them is a statement, whatever its macro ends with.
      {R"(<IF var="N"/><LOAD_MACRO file="m.xml" name="EndsWithIf"/><ELSE/>)",
       {16, 19, 16, 19, 100},
       true},
      {R"(<LOAD_MACRO file="m.xml" name="Both"/>)", {16, 19, 34, 19}, false},
  };
  for (const auto& c : cases) {
    const RecordList list = Translate(c.body);
    std::vector<unsigned> numbers;
    for (const kshared::CommandRecord& r : list) numbers.push_back(r.command >> 24);
    EXPECT_EQ(numbers, c.numbers) << c.body;
    ASSERT_FALSE(list.empty()) << c.body;
    EXPECT_EQ(list.back().name, c.refused ? refusal : std::string()) << c.body;
  }
}

// A BREAK a macro brings into a loop the loader refused is never reached, as one written there
// is not: it is dropped, so the test is built and stops at the loop's error. Kept, it stood
// outside every loop and the test was not built at all, or it left a loop around the refused one.
// A loop of the macro's own decides for a BREAK inside it, and a taken loop around the load
// keeps its BREAK.
TEST_F(MacroTest, ABreakAMacroBringsIntoARefusedLoopIsDropped) {
  folder_.Write("plan/m.xml", R"(<LIB><MACRO name="B"><BREAK/></MACRO>)"
                              R"(<MACRO name="ViaB"><LOAD_MACRO file="m.xml" name="B"/></MACRO>)"
                              R"(<MACRO name="OwnLoop"><WHILE var="N"><BREAK/></WHILE></MACRO>)"
                              R"(<MACRO name="Refused"><WHILE var=""><BREAK/></WHILE></MACRO>)"
                              R"(<MACRO name="InRefused"><WHILE var="">)"
                              R"(<LOAD_MACRO file="m.xml" name="OwnLoop"/></WHILE></MACRO></LIB>)");
  const struct {
    const char* body;
    std::vector<unsigned> numbers;  // the records' command numbers
  } cases[] = {
      {R"(<WHILE var=""><LOAD_MACRO file="m.xml" name="B"/></WHILE>)", {100}},
      {R"(<CYCLE_UNDER var="I" begin="0" end="1" step="0"><LOAD_MACRO file="m.xml" name="B"/>)"
       R"(</CYCLE_UNDER>)",
       {100}},
      {R"(<WHILE var="N"><WHILE var=""><LOAD_MACRO file="m.xml" name="B"/></WHILE></WHILE>)",
       {21, 100, 19}},
      {R"(<WHILE var=""><IF var="N"><LOAD_MACRO file="m.xml" name="ViaB"/></IF></WHILE>)",
       {100, 16, 19}},
      {R"(<WHILE var=""><LOAD_MACRO file="m.xml" name="OwnLoop"/></WHILE>)", {100, 21, 38, 19}},
      {R"(<WHILE var="N"><LOAD_MACRO file="m.xml" name="B"/></WHILE>)", {21, 38, 19}},
      {R"(<WHILE var="N"><IF var=""><LOAD_MACRO file="m.xml" name="ViaB"/></IF></WHILE>)",
       {21, 100, 38, 19}},
      {R"(<WHILE var="N"><LOAD_MACRO file="m.xml" name="Refused"/></WHILE>)", {21, 100, 19}},
      {R"(<WHILE var="N"><LOAD_MACRO file="m.xml" name="InRefused"/></WHILE>)",
       {21, 100, 21, 38, 19, 19}},
      {R"(<LOAD_MACRO file="m.xml" name="B"/>)", {38}},
  };
  for (const auto& c : cases) {
    const RecordList list = Translate(c.body);
    std::vector<unsigned> numbers;
    for (const kshared::CommandRecord& r : list) numbers.push_back(r.command >> 24);
    EXPECT_EQ(numbers, c.numbers) << c.body;
  }
}

TEST_F(MacroTest, MacroSeesItsOwnDeviceContextAndGuid) {
  folder_.Write("plan/w.xml", R"(<LIB><MACRO name="W"><WHILE var="TRUE"/></MACRO></LIB>)");
  const RecordList list = Translate(R"(<LOAD_MACRO file="w.xml" name="W"/><WHILE var="TRUE"/>)");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "_0") << "the macro's analyser starts with no GUID";
  EXPECT_EQ(list[2].name, "G_0");
}

}  // namespace
}  // namespace quillor
