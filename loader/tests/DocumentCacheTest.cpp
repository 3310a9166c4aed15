// Parsed files kept across translations: reused only while the file holds the very bytes they
// were parsed from.
#include "core/DocumentCache.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <string>

#include "LoaderTestSupport.h"
#include "core/CommandsSet.h"
#include "kplatform/MessageBox.h"

namespace quillor {
namespace {

namespace fs = std::filesystem;

std::string Plan(const std::string& id, const std::string& body) {
  return "<D><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST><UNDERTEST a=\"x\" id=\"" + id +
         "\">" + body +
         "</UNDERTEST></SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></D>";
}

// The names of the records between the test's four opening and five closing records.
std::vector<std::string> BodyNames(const RecordList& all) {
  std::vector<std::string> names;
  for (std::size_t i = 4; i + 5 < all.size(); ++i) names.push_back(all[i].name);
  return names;
}

class DocumentCacheTest : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  platform::ScriptedPresenter boxes_;
  CommandsSet set_;
};

TEST_F(DocumentCacheTest, AnUnchangedFileIsParsedOnceForAllItsTests) {
  const std::string path =
      folder_.Write("t.diz", Plan("A", "<EXIT name=\"a\"/>") + "\n" + Plan("B", ""));
  const std::size_t before = TheDocumentCache().Parses();
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(set_.Find("A", path));
    EXPECT_EQ(BodyNames(set_.Records()), std::vector<std::string>{"a"});
    EXPECT_FALSE(set_.Find("none", path));
  }
  EXPECT_EQ(TheDocumentCache().Parses() - before, 1u);
}

// The file is rewritten between two tests with the same size and its old modification time:
// only its bytes tell, and the second test gets the new commands.
TEST_F(DocumentCacheTest, AFileChangedBetweenTwoTestsGivesItsNewCommands) {
  const std::string path = folder_.Write("t.diz", Plan("A", "<EXIT name=\"one\"/>"));
  ASSERT_TRUE(set_.Find("A", path));
  EXPECT_EQ(BodyNames(set_.Records()), std::vector<std::string>{"one"});
  const fs::file_time_type written = fs::last_write_time(path);
  const auto size = fs::file_size(path);
  folder_.Write("t.diz", Plan("A", "<EXIT name=\"two\"/>"));
  fs::last_write_time(path, written);
  ASSERT_EQ(fs::file_size(path), size);
  ASSERT_TRUE(set_.Find("A", path));
  EXPECT_EQ(BodyNames(set_.Records()), std::vector<std::string>{"two"});

  // Broken, then gone: each refused as a file that does not load, never the kept tree.
  folder_.Write("t.diz", "<D><TESTGROUP></D>");
  EXPECT_FALSE(set_.Find("A", path));
  folder_.Write("t.diz", Plan("A", "<EXIT name=\"three\"/>"));
  ASSERT_TRUE(set_.Find("A", path));
  EXPECT_EQ(BodyNames(set_.Records()), std::vector<std::string>{"three"});
  fs::remove(path);
  EXPECT_FALSE(set_.Find("A", path));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(DocumentCacheTest, AMacroFileChangedBetweenTwoTestsGivesItsNewBody) {
  const std::string path =
      folder_.Write("plan/t.diz", Plan("A", "<LOAD_MACRO file=\"m.xml\" name=\"M\"/>"));
  folder_.Write("plan/m.xml", "<LIB><MACRO name=\"M\"><EXIT name=\"old\"/></MACRO></LIB>");
  ASSERT_TRUE(set_.Find("A", path));
  EXPECT_EQ(BodyNames(set_.Records()), std::vector<std::string>{"old"});
  folder_.Write("plan/m.xml", "<LIB><MACRO name=\"M\"><EXIT name=\"new\"/></MACRO></LIB>");
  ASSERT_TRUE(set_.Find("A", path));
  EXPECT_EQ(BodyNames(set_.Records()), std::vector<std::string>{"new"});
}

TEST_F(DocumentCacheTest, KeepsTheMostRecentlyUsedFilesWithinItsBounds) {
  std::string paths[3];
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    paths[i] = folder_.Write("f" + n + ".xml", "<R n=\"" + n + "\"/>");
  }
  struct Case {
    const char* what;
    std::size_t entries;
    std::size_t textBytes;
    std::size_t parses;  // after loading 0, 1, 0, 2, 1, 0
  };
  const Case cases[] = {
      {"all three fit", 8, 1 << 20, 3},
      // 0, 1, 0 hit, 2 drops 1, 1 drops 0, 0
      {"two entries", 2, 1 << 20, 5},
      // each text is larger than the bound: only the newest is kept
      {"one text's bytes", 8, 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentCache cache(c.entries, c.textBytes);
    for (const int i : {0, 1, 0, 2, 1, 0}) {
      const auto doc = cache.Load(paths[i]);
      ASSERT_NE(doc, nullptr);
      EXPECT_STREQ(doc->RootElement()->Attribute("n"), std::to_string(i).c_str());
    }
    EXPECT_EQ(cache.Parses(), c.parses);
  }
}

}  // namespace
}  // namespace quillor
