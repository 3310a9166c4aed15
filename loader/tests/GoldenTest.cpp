// Whole translations of the DIZ files in golden/ compared, record by record, with the dumps
// checked in beside them. After a deliberate change of the translation, rewrite the dumps with
//   KESTRIN_REGEN_GOLDEN=1 ctest --test-dir <build> -R Golden
// and review the difference before committing it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

#include "RecordDump.h"
#include "core/CommandsSet.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Path.h"

namespace quillor {
namespace {

struct GoldenCase {
  const char* file;  // below golden/
  const char* test;
  const char* dump;  // below golden/, the expected lines
};

// The case's name in test listings, where its bytes (addresses among them) would stand.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.dump; }

const GoldenCase kCases[] = {
    {"minimal.diz", "G1", "minimal-G1.dump"},
    {"minimal.diz", "G2", "minimal-G2.dump"},
    {"blocks.diz", "B1", "blocks-B1.dump"},
    {"errors.diz", "E1", "errors-E1.dump"},
    {"search.diz", "DUP", "search-DUP.dump"},
    {"search.diz", "SECOND", "search-SECOND.dump"},
    {"search.diz", "SHALLOW", "search-SHALLOW.dump"},
    {"search.diz", "FIRSTONLY", "search-FIRSTONLY.dump"},
    {"search.diz", "none", "search-none.dump"},
    {"macros.diz", "M1", "macros-M1.dump"},
    {"statements.diz", "S1", "statements-S1.dump"},
    {"limits.diz", "H1", "limits-H1.dump"},
    {"broken.diz", "X", "broken-X.dump"},
    {"console.diz", "C1", "console-C1.dump"},
    {"console.diz", "C2", "console-C2.dump"},
    {"data.diz", "D1", "data-D1.dump"},
    {"data.diz", "D2", "data-D2.dump"},
    {"messages.diz", "MS1", "messages-MS1.dump"},
    {"messages.diz", "MS2", "messages-MS2.dump"},
    {"msgwords.diz", "W1", "msgwords-W1.dump"},
    {"msgwords.diz", "W2", "msgwords-W2.dump"},
    {"msgwords.diz", "W3", "msgwords-W3.dump"},
    {"testerctl.diz", "K1", "testerctl-K1.dump"},
    {"testerctl.diz", "K2", "testerctl-K2.dump"},
    {"criteria.diz", "R1", "criteria-R1.dump"},
    {"criteria.diz", "R2", "criteria-R2.dump"},
    {"testerall.diz", "A1", "testerall-A1.dump"},
    {"results.diz", "R1", "results-R1.dump"},
    {"results.diz", "T1", "results-T1.dump"},
};

std::string Translate(const GoldenCase& c) {
  platform::ScriptedPresenter boxes;
  CommandsSet set;
  const bool found = set.Find(c.test, std::string(QUILLOR_GOLDEN_DIR) + "/" + c.file);
  std::string out = found ? dump::Lines(set.Records()) : "FindCommandsSet: false\n";
  for (const auto& box : boxes.Shown()) out += "box: " + dump::Quoted(box.text) + "\n";
  return out;
}

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, TranslationMatchesTheDump) {
  const GoldenCase& c = GetParam();
  const std::string path = std::string(QUILLOR_GOLDEN_DIR) + "/" + c.dump;
  const std::string actual = Translate(c);
  const char* regen = std::getenv("KESTRIN_REGEN_GOLDEN");
  if (regen && *regen && std::string(regen) != "0") {
    std::string why;
    ASSERT_TRUE(platform::WriteFileAtomic(path, actual, &why)) << why;
    return;
  }
  std::string expected;
  ASSERT_TRUE(platform::ReadFile(path, &expected)) << "no golden dump " << path;
  // Line by line, so that a failure names the first record that differs.
  std::istringstream want(expected), got(actual);
  std::string w, g;
  for (int line = 0;; ++line) {
    const bool hasW = static_cast<bool>(std::getline(want, w));
    const bool hasG = static_cast<bool>(std::getline(got, g));
    if (!hasW && !hasG) break;
    ASSERT_EQ(hasW ? w : "(end)", hasG ? g : "(end)") << c.dump << " line " << line + 1;
  }
}

std::string CaseName(const ::testing::TestParamInfo<GoldenCase>& param) {
  std::string name = param.param.dump;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// A test that uses every message-word, tester-control and criteria statement: nothing in it
// is refused, and each of those statements gave at least one record of its own.
TEST(GoldenTest, EveryTesterStatementTranslatesCleanly) {
  platform::ScriptedPresenter boxes;
  CommandsSet set;
  ASSERT_TRUE(set.Find("A1", std::string(QUILLOR_GOLDEN_DIR) + "/testerall.diz"));
  std::set<std::string> tags;
  for (const kshared::CommandRecord& r : set.Records()) {
    EXPECT_NE(r.command >> 24, kshared::kLoaderErrorNumber) << r.name;
    tags.insert(r.tag);
  }
  for (const char* name :
       {"GET_MESSAGE", "COPY",         "WORD_INJ_ERROR", "WORD_CHANGE", "FLAGS",
        "CONFIG",      "SEND",         "LOAD_FRAME",     "START",       "WAIT",
        "RESET",       "MESSAGE_TERM", "CRIT",           "CRIT_TEMPL",  "CONFIG_CRIT",
        "TEMPLATE_WM", "RECORDS",      "ALTER",          "ALTER_CC",    "AUTHO",
        "REC"}) {
    EXPECT_TRUE(tags.count(name)) << name;
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Dumps, GoldenTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace quillor
