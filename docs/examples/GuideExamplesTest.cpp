// The guide to the test language against its examples and the program: every XML block of the
// guide is a run of lines of the example it names, every example is quoted and listed, and
// every example gives, with kestrin-run on the benches it names, the verdicts, exit status and
// log lines it says it must give, and the verdict of a group its tests make together.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ToolOutput.h"
#include "ToolProcess.h"
#include "kplatform/Text.h"

namespace {

namespace fs = std::filesystem;
using tools_testing::Lines;
using tools_testing::ReadAll;
using tools_testing::RunTool;
using tools_testing::ToolResult;

const fs::path kDocs = GUIDE_DOCS_DIR;
const fs::path kBin = GUIDE_BIN_DIR;
const fs::path kDemoFolder = GUIDE_DEMO_FOLDER;
constexpr const char* kGuides[] = {"TEST-LANGUAGE.md", "TEST-LANGUAGE-STATEMENTS.md",
                                   "TEST-LANGUAGE-MESSAGE-STATEMENTS.md",
                                   "TEST-LANGUAGE-RUN-TEXTS.md", "TEST-LANGUAGE-VERDICTS.md"};

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

// The example files as CMakeLists.txt lists them ("a.diz,b.xml").
std::vector<std::string> ListedExamples() {
  std::vector<std::string> names;
  std::istringstream in(GUIDE_EXAMPLES);
  for (std::string name; std::getline(in, name, ',');) names.push_back(name);
  return names;
}

bool IsTestFile(const std::string& name) { return fs::path(name).extension() == ".diz"; }

// An example as the guide reads it: Windows-1251 turned into UTF-8.
std::string ExampleText(const std::string& name) {
  return platform::Cp1251ToUtf8(ReadAll(kDocs / "examples" / name));
}

// ---------------------------------------------------------------------------------------------
// The guide's quotes.

struct Quote {
  std::string guide;
  int line = 0;         // of the opening fence, from 1
  std::string example;  // as named after "examples/"; empty when the block names none
  std::vector<std::string> lines;
};

const std::regex kExampleMark(R"(^<!-- example: examples/(\S+) -->$)");

std::vector<Quote> QuotesOf(const std::string& guide) {
  const std::vector<std::string> lines = Lines(ReadAll(kDocs / guide));
  std::vector<Quote> quotes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("```xml", 0) != 0) continue;
    Quote q;
    q.guide = guide;
    q.line = static_cast<int>(i) + 1;
    std::smatch m;
    if (i > 0 && std::regex_match(lines[i - 1], m, kExampleMark)) q.example = m[1];
    std::size_t j = i + 1;
    for (; j < lines.size() && lines[j].rfind("```", 0) != 0; ++j) q.lines.push_back(lines[j]);
    quotes.push_back(q);
    i = j;
  }
  return quotes;
}

// Whether the lines stand one after the other somewhere in the text's lines.
bool IsRunOf(const std::vector<std::string>& run, const std::vector<std::string>& text) {
  if (run.empty()) return false;
  return std::search(text.begin(), text.end(), run.begin(), run.end()) != text.end();
}

TEST(GuideQuotes, EveryXmlBlockIsARunOfLinesOfTheExampleItNames) {
  const std::vector<std::string> listed = ListedExamples();
  for (const char* guide : kGuides) {
    // A guide renamed or moved would otherwise hold no block and pass unseen.
    EXPECT_TRUE(fs::is_regular_file(kDocs / guide)) << guide << " is missing";
    std::size_t blocks = 0;
    for (const Quote& q : QuotesOf(guide)) {
      ++blocks;
      SCOPED_TRACE(q.guide + ":" + std::to_string(q.line));
      ASSERT_FALSE(q.example.empty())
          << "an XML block must follow a line <!-- example: examples/FILE --> naming its example";
      ASSERT_NE(std::find(listed.begin(), listed.end(), q.example), listed.end())
          << q.example << " is no example of docs/examples/CMakeLists.txt";
      EXPECT_TRUE(IsRunOf(q.lines, Lines(ExampleText(q.example))))
          << "the block is no longer a run of lines of " << q.example;
    }
    EXPECT_GT(blocks, 0u) << guide << " quotes no example";
  }
}

TEST(GuideQuotes, EveryListedExampleIsQuotedAndEveryFileIsListed) {
  std::set<std::string> quoted;
  for (const char* guide : kGuides)
    for (const Quote& q : QuotesOf(guide)) quoted.insert(q.example);
  const std::vector<std::string> listed = ListedExamples();
  for (const std::string& name : listed)
    EXPECT_TRUE(quoted.count(name)) << name << " is quoted nowhere";
  // An example left out of the list would be neither quoted nor run.
  for (const auto& entry : fs::directory_iterator(kDocs / "examples")) {
    const std::string name = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    if (ext != ".diz" && ext != ".xml") continue;
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end())
        << name << " is missing from the list in docs/examples/CMakeLists.txt";
  }
}

// ---------------------------------------------------------------------------------------------
// What each example says it gives.

struct Expectation {
  std::string test;
  std::string bench;
  std::string verdicts;  // "A: Норма; B: Сбой", as the runner's line gives them
  int exitStatus = 0;
};

struct LogLine {
  std::string test;
  std::string bench;
  bool errorLog = true;  // else the protocol log
  std::string text;
};

// "must group T1, T2 on BENCH: A: ...; B: ...": the tests, added in this order as the last
// children of the demo's root group, each run on the bench and saved, give that group this
// verdict. The demo's own children before them have not run, which leaves the verdict to them.
struct GroupClaim {
  std::vector<std::string> tests;
  std::string bench;
  std::string verdicts;
};

struct ExampleClaims {
  std::vector<Expectation> gives;
  std::vector<LogLine> logs;
  std::vector<GroupClaim> groups;
  std::map<std::string, std::vector<std::string>> answers;  // test -> answer lines
};

std::vector<std::string> SplitList(const std::string& text, char separator = ';') {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    const auto first = part.find_first_not_of(' ');
    if (first != std::string::npos) parts.push_back(TrimRight(part.substr(first)));
  }
  return parts;
}

ExampleClaims ClaimsOf(const std::string& text) {
  static const std::regex give(R"(^<!-- must give (\S+) on (\S+): (.*?)(?:; exit (\d))? -->$)");
  static const std::regex log(R"(^<!-- must (log|show) (\S+) on (\S+): (.*) -->$)");
  static const std::regex answers(R"(^<!-- answers (\S+): (.*) -->$)");
  static const std::regex group(R"(^<!-- must group (.+?) on (\S+): (.*) -->$)");
  ExampleClaims claims;
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (std::regex_match(line, m, give)) {
      const std::string verdicts = m[3];
      // A failed test makes the run's status 1 unless the example names another. (Narrow
      // literals are Windows-1251 here; the texts compared are UTF-8.)
      static const std::string failed = platform::Cp1251ToUtf8("Сбой");
      const bool fault = verdicts.find(failed) != std::string::npos;
      const int status = m[4].matched ? std::stoi(m[4]) : (fault ? 1 : 0);
      claims.gives.push_back({m[1], m[2], verdicts, status});
    } else if (std::regex_match(line, m, log)) {
      claims.logs.push_back({m[2], m[3], m[1] == "log", TrimRight(m[4])});
    } else if (std::regex_match(line, m, answers)) {
      claims.answers[m[1]] = SplitList(m[2]);
    } else if (std::regex_match(line, m, group)) {
      claims.groups.push_back({SplitList(m[1], ','), m[2], m[3]});
    }
  }
  return claims;
}

// An attribute of the test's UNDERTEST element.
std::string TestAttribute(const std::string& text, const std::string& test,
                          const std::string& name) {
  const std::regex element("<UNDERTEST [^>]*GUID=\"" + test + "\"[^>]*>");
  std::smatch m;
  if (!std::regex_search(text, m, element)) return {};
  const std::string tag = m[0];
  const std::regex attribute(" " + name + "=\"([^\"]*)\"");
  return std::regex_search(tag, m, attribute) ? std::string(m[1]) : std::string();
}

// The verdicts of a node's line, "A: ...; B: ...": of the runner's ("GUID\tname\tA: ...\tB: ...",
// the verdicts from field 2) or of "kestrin-project list" ("  GUID\tname\tfile\tA: ...", from 3).
std::string VerdictsOf(const std::string& output, const std::string& node, std::size_t first = 2) {
  for (const std::string& line : Lines(output)) {
    if (line.rfind(node + "\t", 0) != 0) continue;
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
    std::string verdicts;
    for (std::size_t i = first; i < fields.size(); ++i)
      verdicts += (i > first ? "; " : "") + fields[i];
    return verdicts;
  }
  return "(no line for " + node + ")";
}

bool LogHasLine(const fs::path& log, const std::string& text) {
  for (const std::string& line : Lines(platform::Cp1251ToUtf8(ReadAll(log))))
    if (TrimRight(line) == text) return true;
  return false;
}

// A copy of the demo working folder with every example beside its test plans, so a test finds
// the macro files beside it, as in a folder of the user's.
void MakeWorkingFolder(const fs::path& folder) {
  fs::remove_all(folder);
  fs::copy(kDemoFolder, folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  for (const std::string& name : ListedExamples())
    fs::copy_file(kDocs / "examples" / name, folder / "TOTAL/TESTPLANS" / name);
}

ToolResult AddTest(const fs::path& folder, const std::string& file, const std::string& test) {
  return RunTool((kBin / "kestrin-project").string(),
                 {"add", "--under", "DEMO", "--file", file, "--id", test, "--name", test}, folder);
}

// kestrin-run on one node and bench, with the example's answers for the test when it has any.
ToolResult RunTest(const fs::path& folder, const ExampleClaims& claims, const std::string& test,
                   const std::string& bench, bool save) {
  std::vector<std::string> args = {"--node", test};
  if (save) args.emplace_back("--save");
  const auto answers = claims.answers.find(test);
  if (answers != claims.answers.end()) {
    std::ofstream(folder / "answers.txt") << [&] {
      std::string all;
      for (const std::string& a : answers->second) all += a + "\n";
      return all;
    }();
    args.insert(args.end(), {"--answers", "answers.txt"});
  }
  return RunTool((kBin / "kestrin-run").string(), args, folder,
                 {{"KESTRIN_BENCH", "benches/" + bench}});
}

class ExamplesRun : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kestrin-guide-" + fs::path(GetParam()).stem().string() +
                                           "-" + std::to_string(::getpid()));
    MakeWorkingFolder(folder_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_P(ExamplesRun, GivesWhatItSaysOnEveryBenchItNames) {
  const std::string file = GetParam();
  const std::string text = ExampleText(file);
  const ExampleClaims claims = ClaimsOf(text);
  ASSERT_FALSE(claims.gives.empty()) << file << " says nowhere what it must give";

  // Each test named: on the compliant bench and on at least one faulty one; and in the project.
  std::vector<std::string> tests;
  for (const Expectation& e : claims.gives)
    if (std::find(tests.begin(), tests.end(), e.test) == tests.end()) tests.push_back(e.test);
  for (const std::string& test : tests) {
    SCOPED_TRACE(test);
    std::set<std::string> benches;
    for (const Expectation& e : claims.gives)
      if (e.test == test) benches.insert(e.bench);
    EXPECT_TRUE(benches.count("compliant.ini")) << "no line for the compliant bench";
    EXPECT_GE(benches.size(), 2u) << "no line for a faulty bench";
    const ToolResult added = AddTest(folder_, file, test);
    ASSERT_EQ(added.exit, 0) << added.err;
  }

  for (const Expectation& e : claims.gives) {
    SCOPED_TRACE(e.test + " on " + e.bench);
    const ToolResult o = RunTest(folder_, claims, e.test, e.bench, false);
    const std::string got = VerdictsOf(o.out, e.test);
    EXPECT_EQ(got, e.verdicts) << "got:  " << got << "\nwant: " << e.verdicts << "\n" << o.err;
    EXPECT_EQ(o.exit, e.exitStatus) << o.out << o.err;
    // The logs of channel A as this run left them.
    for (const LogLine& l : claims.logs) {
      if (l.test != e.test || l.bench != e.bench) continue;
      const std::string name = TestAttribute(text, e.test, l.errorLog ? "errors" : "fileout");
      const fs::path log = folder_ / "TOTAL" / (l.errorLog ? "REPORTS" : "WORK") / "A" / name;
      EXPECT_TRUE(LogHasLine(log, l.text)) << log << " has no line \"" << l.text << "\"";
    }
  }
  // Each group in a folder of its own, its tests added in the order the claim names them.
  for (std::size_t i = 0; i < claims.groups.size(); ++i) {
    const GroupClaim& g = claims.groups[i];
    SCOPED_TRACE("the tests of group claim " + std::to_string(i + 1) + " on " + g.bench);
    const fs::path folder = folder_ / ("group-" + std::to_string(i + 1));
    MakeWorkingFolder(folder);
    for (const std::string& test : g.tests) {
      // A test the example holds to nothing else would not be known to run as it says.
      EXPECT_TRUE(std::find(tests.begin(), tests.end(), test) != tests.end())
          << test << ": no line \"must give\" for it";
      const ToolResult added = AddTest(folder, file, test);
      ASSERT_EQ(added.exit, 0) << added.err;
    }
    for (const std::string& test : g.tests) {
      const ToolResult o = RunTest(folder, claims, test, g.bench, true);
      ASSERT_NE(VerdictsOf(o.out, test).rfind("(no line", 0), 0u) << test << "\n" << o.out << o.err;
    }
    const ToolResult listed = RunTool((kBin / "kestrin-project").string(), {"list"}, folder);
    ASSERT_EQ(listed.exit, 0) << listed.err;
    const std::string got = VerdictsOf(listed.out, "DEMO", 3);
    EXPECT_EQ(got, g.verdicts) << "got:  " << got << "\nwant: " << g.verdicts;
  }
  // Every log line belongs to a run the example names.
  for (const LogLine& l : claims.logs) {
    const bool run =
        std::any_of(claims.gives.begin(), claims.gives.end(),
                    [&](const Expectation& e) { return e.test == l.test && e.bench == l.bench; });
    EXPECT_TRUE(run) << "\"" << l.text << "\": no run of " << l.test << " on " << l.bench;
  }
}

std::vector<std::string> TestFiles() {
  std::vector<std::string> names;
  for (const std::string& name : ListedExamples())
    if (IsTestFile(name)) names.push_back(name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplesRun, ::testing::ValuesIn(TestFiles()),
                         [](const auto& example) {
                           std::string n = fs::path(example.param).stem().string();
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
