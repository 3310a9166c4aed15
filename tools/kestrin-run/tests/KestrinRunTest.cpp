// kestrin-run as the engineer runs it: the built program in a fresh copy of the demo working
// folder, on the compliant bench or a faulty one, with the operator's answers from a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ToolOutput.h"
#include "ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using tools_testing::DemoFolder;
using tools_testing::LinesStarting;
using tools_testing::ReadAll;
using tools_testing::RunTool;
using tools_testing::ToolResult;
using tools_testing::U8;
using tools_testing::WriteAll;

// A test node of answers.diz, as the program writes one, for the demo project's tree.
std::string AnswerNode(const std::string& guid, const std::string& name) {
  return "<NODE type=\"undertest\" GUID=\"" + guid + "\" name=\"" + name +
         "\" filename=\"answers.diz\" type_of_test=\"PROTOCOL\" type_of_tm=\"RT\" "
         "execution=\"yes\">\n<RESULT chA=\"?\" chB=\"?\" str_A=\"\" str_B=\"\" begin_chA=\"?\" "
         "begin_chB=\"?\" begin_str_A=\"\" begin_str_B=\"\" />\n</NODE>\n";
}

class KestrinRun : public testing::Test {
 protected:
  KestrinRun() : folder_("kestrin-run-test", KESTRIN_DEMO_FOLDER) {}

  ToolResult Run(const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return RunTool(KESTRIN_RUN, args, folder_.path(), env);
  }

  // The tests of answers.diz under the demo's operator group, and an answers file.
  void AddAnswerTests() {
    AddBeforeTheOperatorGroup(AnswerNode("ASK-NO", "Say no") + AnswerNode("ASK-VALUE", "Enter") +
                              AnswerNode("ASK-SKIP", "Skip") + AnswerNode("DIVIDE", "Divide"));
  }
  // Two tests of answers.diz, FIRST and SECOND, in a group PAIR of their own.
  void AddPair(const std::string& first, const std::string& firstName, const std::string& second,
               const std::string& secondName) {
    AddBeforeTheOperatorGroup(
        "<NODE type=\"hierarchy\" GUID=\"PAIR\" name=\"Pair\" filename=\"\" "
        "type_of_test=\"PROTOCOL\" type_of_tm=\"RT\" execution=\"yes\">\n<RESULT "
        "chA=\"?\" chB=\"?\" str_A=\"\" str_B=\"\" begin_chA=\"?\" begin_chB=\"?\" "
        "begin_str_A=\"\" begin_str_B=\"\" />\n" +
        AnswerNode(first, firstName) + AnswerNode(second, secondName) + "</NODE>\n");
  }
  void AddBeforeTheOperatorGroup(const std::string& nodes) {
    fs::copy_file(fs::path(KESTRIN_RUN_DATA) / "answers.diz",
                  folder_ / "TOTAL/TESTPLANS/answers.diz");
    std::string project = ReadAll(folder_ / "demo.xprj");
    const std::size_t at = project.find("<NODE type=\"undertest\" GUID=\"DEMO-1\"");
    ASSERT_NE(at, std::string::npos);
    project.insert(at, nodes);
    WriteAll(folder_ / "demo.xprj", project);
  }
  std::string Answers(const std::string& lines) {
    WriteAll(folder_ / "answers.txt", lines);
    return (folder_ / "answers.txt").string();
  }

  DemoFolder folder_;
};

TEST_F(KestrinRun, AGroupPassesOnTheCompliantBenchAndLeavesTheProjectAsItWas) {
  const std::string before = ReadAll(folder_ / "demo.xprj");
  const ToolResult r = Run({"--node", "5.2.1"});
  EXPECT_EQ(r.exit, 0) << r.err;
  const std::vector<std::string> lines = LinesStarting(r.out, "5.2.1.");
  // Every test of the group, once, in tree order, both channels on its line.
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines.front(),
            U8(u8"5.2.1.1.1\t5.2.1.1.1 Ответ на командные слова\tA: Норма\tB: Норма"));
  for (const std::string& line : lines)
    EXPECT_NE(line.find(U8(u8"\tA: Норма\tB: Норма")), std::string::npos) << line;
  ASSERT_EQ(LinesStarting(r.out, U8(u8"Итого:")).size(), 1u) << r.out;
  EXPECT_NE(r.out.find(U8(u8"норма 14, исключено 0, сбой 0,")), std::string::npos) << r.out;
  // Without --save the project file is never written.
  EXPECT_EQ(ReadAll(folder_ / "demo.xprj"), before);
  // The journal of the run is appended to the folder's Logger.txt, whole, as the program does.
  const std::string journal = ReadAll(folder_ / "Logger.txt");
  EXPECT_EQ(journal.rfind(" - " + std::string(75, '-'), 0), 0u) << journal;
  EXPECT_NE(journal.find(" - Канал Б : 5.2.1.4 Замещение достоверной команды"), std::string::npos);
  EXPECT_NE(journal.find("\nКонец ведения журнала : "), std::string::npos);
}

TEST_F(KestrinRun, OnAFaultyBenchExactlyTheTestsItsFileNamesFail) {
  // The bench file says which tests its terminal fails, on both channels.
  const std::string bench = ReadAll(folder_ / "benches/no-bcr.ini");
  const std::string mark = "; must fail:";
  const std::size_t at = bench.find(mark);
  ASSERT_NE(at, std::string::npos);
  std::istringstream names(bench.substr(at + mark.size(), bench.find('\n', at) - at - mark.size()));
  std::set<std::string> mustFail;
  for (std::string id; names >> id;) mustFail.insert(id);
  ASSERT_FALSE(mustFail.empty());

  const ToolResult r = Run({"--node", "5.2"}, {{"KESTRIN_BENCH", "benches/no-bcr.ini"}});
  EXPECT_EQ(r.exit, 1) << r.err;
  const std::vector<std::string> lines = LinesStarting(r.out, "5.2.");
  ASSERT_EQ(lines.size(), 23u) << r.out;
  std::set<std::string> failed;
  for (const std::string& line : lines) {
    const std::string id = line.substr(0, line.find('\t'));
    const bool fails = line.find(U8(u8"\tA: Сбой\tB: Сбой")) != std::string::npos;
    EXPECT_TRUE(fails || line.find(U8(u8"\tA: Норма\tB: Норма")) != std::string::npos) << line;
    if (fails) failed.insert(id);
  }
  EXPECT_EQ(failed, mustFail);
}

// Answers that the test judges: ASK-NO passes when its yes/no box is answered no, ASK-VALUE
// when its value entry gets a number from 5 to 10, ASK-SKIP when its entry is skipped.
TEST_F(KestrinRun, TheAnswersFileAnswersTheTestsRequests) {
  ASSERT_NO_FATAL_FAILURE(AddAnswerTests());
  struct Case {
    const char* node;
    const char* answers;
    int exit;
    const char8_t* verdict;
    const char8_t* told;  // on stderr
  };
  const Case cases[] = {
      {"ASK-NO", "box NO\n", 0, u8"A: Норма", u8"[YES/NO]: ответ NO (строка 1 файла ответов"},
      {"ASK-NO", "# a comment, then a blank line\n\n  box YES  \n", 1, u8"A: Сбой",
       u8"ответ YES (строка 3 файла ответов"},
      // The value's DEBUG line shows what the test holds.
      {"ASK-VALUE", "value 7\n", 0, u8"A: Норма", u8"DEBUG \"Entered V = 7\""},
      {"ASK-VALUE", "value 10,5\n", 0, u8"A: Норма", u8"DEBUG \"Entered V = 10\""},
      {"ASK-VALUE", "value 11\n", 1, u8"A: Сбой", u8"DEBUG \"Entered V = 11\""},
      {"ASK-SKIP", "exclude\n", 0, u8"A: Норма", u8"[value/exclude/cancel]: ответ (строка 1"},
      {"ASK-SKIP", "value 3\n", 1, u8"A: Сбой", u8"[value/exclude/cancel]: ответ (строка 1"},
      // Cancelled by the operator: the engine ends the test, which gives no verdict.
      {"ASK-SKIP", "cancel\n", 2, u8"A: -", u8"Тест прерван пользователем!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " / " + c.answers);
    const ToolResult r =
        Run({"--node", c.node, "--channels", "A", "--answers", Answers(c.answers)});
    EXPECT_EQ(r.exit, c.exit) << r.err;
    const std::vector<std::string> lines = LinesStarting(r.out, std::string(c.node) + "\t");
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0].substr(lines[0].rfind('\t') + 1), U8(c.verdict)) << r.err;
    EXPECT_EQ(lines[0].find("B:"), std::string::npos) << "channel B was not asked";
    EXPECT_NE(r.err.find(U8(c.told)), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(U8(u8"отказ")), std::string::npos) << r.err;
  }
}

// The engine's own question (divide by zero: end the test?) takes a box answer too; the test
// counts as not run, as the engine reported an error in it, whichever way it went on.
TEST_F(KestrinRun, TheEnginesOwnQuestionsTakeBoxAnswers) {
  ASSERT_NO_FATAL_FAILURE(AddAnswerTests());
  struct Case {
    const char* answers;
    const char8_t* verdict;
    const char8_t* told;
  };
  const Case cases[] = {
      // Going on, the test runs to its end and judges the undivided number.
      {"box NO\n", u8"A: Норма", u8"[YES/NO]: ответ NO"},
      {"box YES\n", u8"A: -", u8"[YES/NO]: ответ YES"},
      {"", u8"A: -", u8"отказ: DIVIDE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    const ToolResult r =
        Run({"--node", "DIVIDE", "--channels", "A", "--answers", Answers(c.answers)});
    EXPECT_EQ(r.exit, 2) << r.err;
    const std::vector<std::string> lines = LinesStarting(r.out, "DIVIDE\t");
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0].substr(lines[0].rfind('\t') + 1), U8(c.verdict)) << r.err;
    EXPECT_NE(r.err.find(U8(u8"деление на ноль! Завершить текущий тест?")), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(U8(c.told)), std::string::npos) << r.err;
  }
}

// A request the answers do not cover ends its test, which counts as not run: the message
// names the test and the request.
TEST_F(KestrinRun, ARequestTheAnswersDoNotCoverIsRefused) {
  ASSERT_NO_FATAL_FAILURE(AddAnswerTests());
  struct Case {
    const char* node;
    const char* answers;  // null: no answers file
    const char8_t* request;
    const char8_t* why;
  };
  const Case cases[] = {
      {"ASK-NO", nullptr, u8"сообщение \"Answer no?\" [YES/NO]", u8"ответов больше нет"},
      {"ASK-NO", "box OK\n", u8"сообщение \"Answer no?\" [YES/NO]",
       u8"(строка 1 файла ответов: \"box OK\") к нему не подходит"},
      {"ASK-NO", "value 3\n", u8"сообщение \"Answer no?\"", u8"\"value 3\") к нему не подходит"},
      {"ASK-VALUE", "box YES\n", u8"ввод значения \"A number from 5 to 10\"",
       u8"к нему не подходит"},
      // The entry offers no exclusion: its test names no cancel variable.
      {"ASK-VALUE", "exclude\n", u8"ввод значения \"A number from 5 to 10\" [value/cancel]",
       u8"\"exclude\") к нему не подходит"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " / " + (c.answers ? c.answers : "(no answers)"));
    std::vector<std::string> args = {"--node", c.node};
    if (c.answers) args.insert(args.end(), {"--answers", Answers(c.answers)});
    const ToolResult r = Run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    const std::size_t refused = r.err.find(U8(u8"kestrin-run: отказ: ") + c.node);
    ASSERT_NE(refused, std::string::npos) << r.err;
    const std::string message = r.err.substr(refused, r.err.find('\n', refused) - refused);
    EXPECT_NE(message.find(U8(c.request)), std::string::npos) << message;
    EXPECT_NE(message.find(U8(c.why)), std::string::npos) << message;
    // Each channel's run of the test is refused and ends without a verdict.
    const std::vector<std::string> lines = LinesStarting(r.out, std::string(c.node) + "\t");
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_NE(lines[0].find("\tA: -\tB: -"), std::string::npos) << lines[0];
  }
}

// What keeps a run from being done is told in words, with exit status 2.
TEST_F(KestrinRun, WhatCannotRunIsToldClearly) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void(const fs::path&)> spoil;  // of the folder, before the run
    std::vector<std::string> told;               // on stderr, UTF-8
  };
  const std::string missing = (folder_.path().parent_path() / "no-such-folder").string();
  const Case cases[] = {
      {"unknown GUID",
       {"--node", "NO-SUCH-TEST"},
       nullptr,
       {U8(u8"Тест не найден!"), "GUID = NO-SUCH-TEST"}},
      {"missing project",
       {"--node", "DEMO"},
       [](const fs::path& f) { fs::remove(f / "demo.xprj"); },
       {U8(u8"Файл отсутствует, поврежден"), "demo.xprj", U8(u8"журнал: ERROR: ")}},
      {"no loader",
       {"--node", "DEMO"},
       [](const fs::path& f) { fs::remove(f / "TOTAL/LOADER/Quillor.so"); },
       {U8(u8"Ошибка инициализации модуля загрузки тестов!"), U8(u8"журнал: ERROR: ")}},
      {"missing settings",
       {"--node", "DEMO"},
       [](const fs::path& f) { fs::remove(f / "vodarozuvu.ini"); },
       {U8(u8"Ошибка при загрузке установочного файла"), "vodarozuvu.ini"}},
      {"missing folder",
       {"--folder", missing, "--node", "DEMO"},
       nullptr,
       {U8(u8"не удалось перейти в рабочую папку ") + missing}},
      {"bench file with mistakes",
       {"--node", "DEMO-1"},
       [](const fs::path& f) { WriteAll(f / "bench.ini", "[board]\nkind = 3\nno_such_key = 1\n"); },
       {U8(u8"в файле стенда есть ошибки"), "no_such_key"}},
      {"bad answers file",
       {"--node", "DEMO-1", "--answers", "answers.txt"},
       [](const fs::path& f) { WriteAll(f / "answers.txt", "box OK\nbox MAYBE\n"); },
       {U8(u8"answers.txt, строка 2")}},
      {"no node", {"--channels", "A"}, nullptr, {"--node GUID is required", "usage:"}},
      {"bad channels", {"--node", "DEMO", "--channels", "C"}, nullptr, {"--channels takes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoFolder folder("kestrin-run-bad", KESTRIN_DEMO_FOLDER);
    if (c.spoil) c.spoil(folder.path());
    const ToolResult r = RunTool(KESTRIN_RUN, c.args, folder.path());
    EXPECT_EQ(r.exit, 2) << r.err;
    for (const std::string& text : c.told) EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    EXPECT_EQ(LinesStarting(r.out, U8(u8"Итого:")).size(), 0u) << r.out;
  }
}

TEST_F(KestrinRun, SaveWritesTheVerdictsIntoTheProjectFile) {
  const std::string before = ReadAll(folder_ / "demo.xprj");
  // The whole tree, the demo's operator tests answered on both channels.
  const ToolResult r = Run({"--node", "DEMO", "--save", "--answers",
                            Answers("box OK\nbox YES\nbox OK\n"
                                    "box OK\nbox YES\nbox OK\n")},
                           {{"KESTRIN_BENCH", "benches/no-bcr.ini"}});
  EXPECT_EQ(r.exit, 1) << r.err;
  const std::string after = ReadAll(folder_ / "demo.xprj");
  const auto resultOf = [&after](const std::string& guid) {
    const std::size_t node = after.find("GUID=\"" + guid + "\"");
    if (node == std::string::npos) return std::string("no node ") + guid;
    const std::size_t result = after.find("<RESULT ", node);
    return after.substr(result, after.find(" str_A", result) - result);
  };
  EXPECT_EQ(resultOf("5.2.1.2"), "<RESULT chA=\"ERROR\" chB=\"ERROR\"");
  EXPECT_EQ(resultOf("5.2.1.1.1"), "<RESULT chA=\"OK\" chB=\"OK\"");
  EXPECT_EQ(resultOf("DEMO-1"), "<RESULT chA=\"?\" chB=\"?\"") << "judges nothing";
  // The groups take the verdicts of their tests, as the window's tree gives them theirs.
  EXPECT_EQ(resultOf("5.2.1"), "<RESULT chA=\"ERROR\" chB=\"ERROR\"");
  EXPECT_EQ(resultOf("DEMO"), "<RESULT chA=\"ERROR\" chB=\"ERROR\"");
  EXPECT_NE(after, before);

  // A file that cannot be written is told, and the run fails.
  ASSERT_EQ(::chmod((folder_ / "demo.xprj").c_str(), 0444), 0);
  const ToolResult readOnly = Run({"--node", "5.2.1.1.1", "--save"});
  EXPECT_EQ(readOnly.exit, 2) << readOnly.err;
  EXPECT_NE(readOnly.err.find(U8(u8"Ошибка при сохранении файла проекта.")), std::string::npos)
      << readOnly.err;
  EXPECT_EQ(ReadAll(folder_ / "demo.xprj"), after);
}

// An answers file saved with Windows line ends reads as one with plain ones; a word with more
// after it than it takes is a mistake of the file, named by its line.
TEST_F(KestrinRun, AnswersLinesAreReadAsWrittenAndExtrasRefused) {
  ASSERT_NO_FATAL_FAILURE(AddAnswerTests());
  const ToolResult crlf =
      Run({"--node", "ASK-NO", "--channels", "A", "--answers", Answers("# no\r\nbox NO\r\n")});
  EXPECT_EQ(crlf.exit, 0) << crlf.err;
  EXPECT_NE(crlf.err.find(U8(u8"ответ NO (строка 2 файла ответов")), std::string::npos) << crlf.err;
  for (const char* extra : {"exclude now\n", "cancel all\n"}) {
    SCOPED_TRACE(extra);
    const ToolResult r =
        Run({"--node", "ASK-SKIP", "--channels", "A", "--answers", Answers(extra)});
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find(U8(u8"answers.txt, строка 1")), std::string::npos) << r.err;
  }
}

// Answers the run did not take are told, counted from the first one left; none when every
// answer was taken.
TEST_F(KestrinRun, AnswersLeftOverAreToldByCountAndLine) {
  ASSERT_NO_FATAL_FAILURE(AddAnswerTests());
  const ToolResult all =
      Run({"--node", "ASK-NO", "--channels", "A", "--answers", Answers("box NO\n")});
  EXPECT_EQ(all.exit, 0) << all.err;
  EXPECT_EQ(all.err.find(U8(u8"не использовано")), std::string::npos) << all.err;
  const ToolResult left = Run({"--node", "ASK-NO", "--channels", "A", "--answers",
                               Answers("box NO\n# then\nbox YES\nvalue 3\n")});
  EXPECT_EQ(left.exit, 0) << left.err;
  EXPECT_NE(
      left.err.find(U8(u8"не использовано ответов: 2, первый из них в строке 3 файла ответов")),
      std::string::npos)
      << left.err;
}

// An answer that does not fit its request is refused there and stays: the next request takes
// it, and only what no request took is counted as unused. In a group of ASK-NO (a yes/no box)
// and then ASK-VALUE (a value entry), the box meets the value's answer first.
TEST_F(KestrinRun, AnAnswerThatDoesNotFitStaysForTheNextRequest) {
  ASSERT_NO_FATAL_FAILURE(AddPair("ASK-NO", "Say no", "ASK-VALUE", "Enter"));
  struct Case {
    const char* answers;
    const char8_t* left;  // the unused answers' line, "" none
  };
  const Case cases[] = {
      {"value 7\n", u8""},
      {"value 7\nbox NO\n", u8"не использовано ответов: 1, первый из них в строке 2 файла ответов"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    const ToolResult r =
        Run({"--node", "PAIR", "--channels", "A", "--answers", Answers(c.answers)});
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find(U8(u8"kestrin-run: отказ: ASK-NO \"Say no\" (канал А): сообщение "
                            u8"\"Answer no?\" [YES/NO]: следующий ответ (строка 1 файла ответов: "
                            u8"\"value 7\") к нему не подходит")),
              std::string::npos)
        << r.err;
    EXPECT_EQ(LinesStarting(r.out, "ASK-NO\t"), std::vector<std::string>{"ASK-NO\tSay no\tA: -"})
        << r.out;
    // The entry after it took the answer the box refused.
    EXPECT_NE(r.err.find(U8(u8"[value/cancel]: ответ (строка 1 файла ответов: \"value 7\")")),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(U8(u8"DEBUG \"Entered V = 7\"")), std::string::npos) << r.err;
    EXPECT_EQ(LinesStarting(r.out, "ASK-VALUE\t"),
              std::vector<std::string>{U8(u8"ASK-VALUE\tEnter\tA: Норма")})
        << r.out;
    const std::size_t left = r.err.find(U8(u8"не использовано"));
    EXPECT_EQ(left == std::string::npos ? std::string()
                                        : r.err.substr(left, r.err.find('\n', left) - left),
              U8(c.left))
        << r.err;
  }
}

// A test that could not run makes the run's status 2 even where a later test failed: in a
// group of DIVIDE (not run: the engine reported an error) and then ASK-VALUE (failed).
TEST_F(KestrinRun, ATestThatCouldNotRunOutweighsALaterFailure) {
  ASSERT_NO_FATAL_FAILURE(AddPair("DIVIDE", "Divide", "ASK-VALUE", "Enter"));
  const ToolResult r =
      Run({"--node", "PAIR", "--channels", "A", "--answers", Answers("box NO\nvalue 3\n")});
  EXPECT_EQ(r.exit, 2) << r.err;
  const std::vector<std::string> failed = LinesStarting(r.out, "ASK-VALUE\t");
  ASSERT_EQ(failed.size(), 1u) << r.out;
  EXPECT_EQ(failed[0].substr(failed[0].rfind('\t') + 1), U8(u8"A: Сбой")) << r.err;
}

}  // namespace
