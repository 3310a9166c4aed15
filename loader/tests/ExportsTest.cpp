// The library as the program sees it: loaded at run time, reached through its five exports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "LoaderTestSupport.h"
#include "core/CommandsSet.h"
#include "kplatform/DynamicLibrary.h"
#include "kplatform/MessageBox.h"
#include "quillor/Exports.h"

namespace quillor {
namespace {

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = platform::LoadLibrary(std::string(QUILLOR_LIBRARY_DIR) + "\\Quillor.dll");
    ASSERT_NE(module_, nullptr) << platform::LastLoadMessage();
    find_ = platform::GetProc<FindCommandsSetFn>(module_, "FindCommandsSet");
    next_ = platform::GetProc<GetCommandFn>(module_, "GetCommand");
    release_ = platform::GetProc<ReleaseCommandsSetFn>(module_, "ReleaseCommandsSet");
    ASSERT_TRUE(find_ && next_ && release_);
  }
  void TearDown() override {
    if (module_) platform::FreeLibrary(module_);
  }

  platform::ModuleHandle module_ = nullptr;
  FindCommandsSetFn find_ = nullptr;
  GetCommandFn next_ = nullptr;
  ReleaseCommandsSetFn release_ = nullptr;
};

TEST_F(ExportsTest, DescriptionAndIdentity) {
  const auto describe =
      platform::GetProc<GetLibraryDescriptionFn>(module_, "GetLibraryDescription");
  ASSERT_NE(describe, nullptr);
  EXPECT_STREQ(describe(), "Библиотека загрузчика (парсера) DIZ файлов.");
  EXPECT_NE(platform::GetProcAddress(module_, "GetPassword"), nullptr);
  EXPECT_EQ(platform::GetProcAddress(module_, "_ZN7quillor14TheCommandsSetEv"), nullptr)
      << "nothing but the exports is visible";
}

TEST_F(ExportsTest, CursorWalksTheSetAndStopsAtItsEnd) {
  platform::ScriptedPresenter boxes;
  EXPECT_TRUE(release_());
  EXPECT_EQ(next_(), nullptr);
  test::TempFolder folder;
  const std::string path =
      folder.Write("t.diz",
                   "<D><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST>"
                   "<UNDERTEST a=\"x\" id=\"ID\"/><UNDERTEST a=\"x\" id=\"ID\"><BREAK/></UNDERTEST>"
                   "</SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></D>");
  ASSERT_TRUE(find_("ID", path));
  std::vector<std::uint32_t> commands;
  for (const kshared::CommandRecord* r = next_(); r; r = next_()) commands.push_back(r->command);
  EXPECT_EQ(commands.size(), 9u) << "the first test of the id wins";
  EXPECT_EQ(next_(), nullptr) << "the cursor stays at the end";
  EXPECT_TRUE(release_());
  EXPECT_EQ(next_(), nullptr);

  ASSERT_TRUE(find_("ID", path));
  EXPECT_FALSE(find_("none", path)) << "a missing test";
  EXPECT_EQ(next_(), nullptr) << "a false answer leaves the set empty";
  EXPECT_FALSE(find_("ID", folder.Path() + "/missing.diz"));
  EXPECT_FALSE(find_("ID", folder.Write("bad.diz", "<D><TESTGROUP></D>")));
  EXPECT_EQ(boxes.Count(), 0u) << "files that do not load show no box";
}

// A DIZ file saved as UTF-8 names its tests in UTF-8: the file is read as Windows-1251, so
// the program's (Windows-1251) test id finds its test; another encoding is not read at all.
TEST_F(ExportsTest, DizFilesAreReadInTheEncodingTheyDeclare) {
  platform::ScriptedPresenter boxes;
  test::TempFolder folder;
  const std::string body =
      "<D><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST><UNDERTEST a=\"x\" "
      "id=\"\xD0\xA2\xD0\x95\xD0\xA1\xD0\xA2\"/></SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH>"
      "</TESTGROUP></D>";  // id "ТЕСТ" in UTF-8
  struct Case {
    const char* declaration;
    bool found;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true},
      {"\xEF\xBB\xBF", true},  // a byte-order mark alone
      {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?>", false},
      {"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>", false},  // taken at its word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration);
    EXPECT_EQ(find_("ТЕСТ", folder.Write("utf8.diz", c.declaration + body)), c.found);
    EXPECT_TRUE(release_());
  }
}

}  // namespace
}  // namespace quillor

namespace quillor {
namespace {

class CommandsSetFailureTest : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  std::string path_ =
      folder_.Write("t.diz",
                    "<D><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST><UNDERTEST a=\"x\" "
                    "id=\"ID\"/></SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></D>");
  platform::ScriptedPresenter boxes_;
  CommandsSet set_;
};

// A failure half-way leaves a program cut off at some statement with its blocks open: the set
// answers false and holds nothing, so no part of it can run.
TEST_F(CommandsSetFailureTest, ExceptionDuringTranslationHandsOutNothing) {
  ASSERT_TRUE(set_.Find("ID", path_));
  const bool found = set_.Find("ID", path_, [](AnaliserRT&, RecordList& list, const TiXmlElement&) {
    list.emplace_back();
    list.emplace_back();
    throw std::runtime_error("half-way");
  });
  EXPECT_FALSE(found);
  EXPECT_TRUE(set_.Records().empty());
  EXPECT_EQ(set_.Next(), nullptr);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Exception!!!");
  EXPECT_EQ(boxes_.Shown()[0].caption, "Quillor.dll");
  EXPECT_EQ(boxes_.Shown()[0].type, platform::MB_OK | platform::MB_ICONWARNING);
}

TEST_F(CommandsSetFailureTest, EmptyTranslationIsAnAnalyserError) {
  EXPECT_FALSE(set_.Find("ID", path_, [](AnaliserRT&, RecordList&, const TiXmlElement&) {}));
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Analizer error");
  EXPECT_EQ(boxes_.Shown()[0].caption, "dll");
  EXPECT_EQ(boxes_.Shown()[0].type, platform::MB_OK | platform::MB_ICONERROR);
  EXPECT_EQ(set_.Next(), nullptr);
}

}  // namespace
}  // namespace quillor

namespace quillor {
namespace {

// A test file is outside data: elements nested far deeper than any test would exhaust the
// parser's and the analyser's stack, so such a file is refused like one that does not parse.
TEST(CommandsSetNestingTest, FileNestedTooDeepIsRefused) {
  platform::ScriptedPresenter boxes;
  test::TempFolder folder;
  const std::string head =
      "<D><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST><UNDERTEST a=\"x\" id=\"ID\">";
  const std::string tail =
      "</UNDERTEST></SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></D>";
  struct Case {
    int depth;
    bool found;
  };
  for (const Case& c : {Case{100, true}, Case{200000, false}}) {
    std::string text = head;
    // A declaration whose quoted value hides markup from a scan that does not lex as the
    // parser does.
    text.insert(0, "<?xml version='><!--' encoding='</a></a>' ?>");
    for (int i = 0; i < c.depth; ++i) text += "<IF var=\"v\">";
    for (int i = 0; i < c.depth; ++i) text += "</IF>";
    text += tail;
    CommandsSet set;
    EXPECT_EQ(set.Find("ID", folder.Write("deep.diz", text)), c.found) << c.depth;
  }
  // Deep behind a UTF-8 spelling the depth check must see through: a byte-order mark, and "<"
  // written as the overlong C0 BC; and a FIFO in place of the file, which is never waited on.
  struct Hidden {
    const char* label;
    std::string head;
    std::string open;
  };
  const Hidden hidden[] = {
      {"byte-order mark", "\xEF\xBB\xBF", "<IF var=\"v\">"},
      {"overlong", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\xC0\xBCIF var=\"v\">"},
  };
  for (const Hidden& h : hidden) {
    for (int levels : {10000, 100000}) {
      std::string text = h.head + head;
      for (int i = 0; i < levels; ++i) text += h.open;
      text += tail;
      CommandsSet set;
      EXPECT_FALSE(set.Find("ID", folder.Write("hidden.diz", text))) << h.label << " " << levels;
    }
  }
  const std::string fifo = folder.Write("fifo.diz", "");
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  CommandsSet set;
  EXPECT_FALSE(set.Find("ID", fifo));
  EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
}  // namespace quillor
