// Translation of a DIZ test of 20,000 statements, next to TinyXML's bare parse of the same file.
// The translation should cost less than the parse: BM_WalkOnly against BM_TinyXmlParse.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <filesystem>
#include <string>

#include "core/AnaliserRT.h"
#include "core/AnalysCommand.h"
#include "core/CommandsSet.h"
#include "kplatform/Path.h"
#include "kxml/Xml.h"

namespace {

constexpr int kStatements = 20000;

// Steps of 20 statements each (the STEP counted), covering blocks, loops, insert variables,
// handle selection and an unknown element.
std::string MakeDiz() {
  std::string body;
  int count = 0;
  for (int step = 0; count < kStatements; ++step) {
    const std::string n = std::to_string(step);
    body += "<STEP GUID=\"S" + n + "\" name=\"Шаг " + n + "\" config=\"VALID|LEGAL|BROADCAST\">\n";
    body += " <CYCLE_UNDER var=\"I\" begin=\"N\" end=\"100\" step=\"1\">\n";
    body += "  <IF var=\"I\" code=\"GREQ\" value=\"Limit\"><BREAK/></IF>\n";
    body +=
        "  <ELSE><WHILE var=\"TRUE\"><TIMER name=\"TIMER1\" command=\"WAIT\" value=\"MS\"/>"
        "<BREAK/></WHILE></ELSE>\n";
    body += " </CYCLE_UNDER>\n";
    body += " <IF var=\"X\" code=\"EQU\" value=\"100000\"><EXIT name=\"Выход\"/></IF>\n";
    body += " <TIMER name=\"TIMER3\" command=\"GET\" value=\"T\"/>\n";
    body += " <PRAGMA param=\"ERROR_REDECLARE\" value=\"ON\"/>\n";
    body += " <STEP_LOG active=\"ON\"/>\n";
    body += " <EXECUTE name=\"report.sh\" param=\"-q\" result=\"Rc\"/>\n";
    body +=
        " <BUILTINSTRUCTION type=\"HANDLE\" handle=\"H1\" name=\"I\" code=\"7\" word1=\"STAT2\""
        " word2=\"V\"/>\n";
    body += " <WHILE var=\"Flag\"><IF var=\"Y\" code=\"LS\" value=\"5\"/></WHILE>\n";
    body += " <CYCLE_UNDER var=\"J\" begin=\"0\" end=\"E\" step=\"S\" step_decrement=\"YES\"/>\n";
    body += " <ZZZ/>\n";
    body += "</STEP>\n";
    count += 20;
  }
  return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<DIZ><TESTGROUP><TESTPARAGRAPH>"
         "<TESTSUBGROUP><TEST><SUBTEST>\n<UNDERTEST name=\"Нагрузка\" GUID=\"BENCH\">\n" +
         body +
         "</UNDERTEST>\n</SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></DIZ>\n";
}

const std::string& DizPath() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "kestrin-loader-bench.diz").string();
    std::string why;
    if (!platform::WriteFileAtomic(p, MakeDiz(), &why)) throw std::runtime_error(why);
    return p;
  }();
  return path;
}

void BM_TinyXmlParse(benchmark::State& state) {
  for (auto _ : state) {
    TiXmlDocument doc;
    benchmark::DoNotOptimize(kxml::LoadFile(doc, DizPath(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * kStatements);
}
BENCHMARK(BM_TinyXmlParse)->Unit(benchmark::kMillisecond);

// The analyser's walk over the parsed test: the translation proper.
void BM_WalkOnly(benchmark::State& state) {
  TiXmlDocument doc;
  if (!kxml::LoadFile(doc, DizPath(), nullptr)) {
    state.SkipWithError("no DIZ file");
    return;
  }
  quillor::AnalysCommand finder;
  const TiXmlElement* test = finder.FindTest(doc, "BENCH");
  std::size_t records = 0;
  for (auto _ : state) {
    quillor::AnaliserRT analyser;
    quillor::RecordList list;
    analyser.Walk(list, *test);
    records = list.size();
    benchmark::DoNotOptimize(&list);
  }
  state.counters["records"] = static_cast<double>(records);
  state.SetItemsProcessed(state.iterations() * kStatements);
}
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond);

// What the program pays per test: load, parse, find and translate.
void BM_FindCommandsSet(benchmark::State& state) {
  quillor::CommandsSet set;
  for (auto _ : state) benchmark::DoNotOptimize(set.Find("BENCH", DizPath()));
  state.SetItemsProcessed(state.iterations() * kStatements);
}
BENCHMARK(BM_FindCommandsSet)->Unit(benchmark::kMillisecond);

// A test whose macros load each other with a fan-out of two, 10 levels deep (2,047 loads),
// from a macro file of about 1 MB: the file's read and parse should be paid once, not per load.
void BM_MacroFanOut(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / "kestrin-loader-bench-macros";
  std::filesystem::create_directories(folder);
  std::string lib = "<LIB>";
  for (int i = 0; i < 10; ++i) {
    const std::string next =
        "<LOAD_MACRO file=\"fan.xml\" name=\"F" + std::to_string(i + 1) + "\"/>";
    lib += "<MACRO name=\"F" + std::to_string(i) + "\">" + next + next + "</MACRO>";
  }
  lib += "<MACRO name=\"F10\"><BREAK/></MACRO>";
  // Bulk: macros never loaded, as a real library holds many.
  for (int i = 0; lib.size() < (1u << 20); ++i) {
    lib += "<MACRO name=\"Unused" + std::to_string(i) +
           "\"><IF var=\"X\" code=\"EQU\" value=\"1\"><BREAK/></IF></MACRO>\n";
  }
  lib += "</LIB>";
  std::string why;
  const std::string test =
      "<DIZ><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST>"
      "<UNDERTEST name=\"Fan\" GUID=\"FAN\"><LOAD_MACRO file=\"fan.xml\" "
      "name=\"F0\"/></UNDERTEST></SUBTEST></TEST></TESTSUBGROUP>"
      "</TESTPARAGRAPH></TESTGROUP></DIZ>";
  if (!platform::WriteFileAtomic((folder / "fan.xml").string(), lib, &why) ||
      !platform::WriteFileAtomic((folder / "fan.diz").string(), test, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  quillor::CommandsSet set;
  for (auto _ : state) benchmark::DoNotOptimize(set.Find("FAN", (folder / "fan.diz").string()));
  state.counters["records"] = static_cast<double>(set.Records().size());
}
BENCHMARK(BM_MacroFanOut)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
