// Interpreter speed on a long counting loop without devices, and on a loop of arithmetic and
// array statements translated by the loader (goal: at least 10 million steps a second); what
// RunNode costs per test
// node around a short test (loader translation, program build, worker start, wait, join),
// with the wait that wakes at the worker's end and with the plain 30 ms polling; and how many
// bus messages the interpreter composes and sends a second.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "BenchSizes.h"
#include "core/AnaliserRT.h"
#include "kengine/Register.h"
#include "kengine/TotalManager.h"
#include "kshared/CommandRecord.h"
#include "kxml/Xml.h"

namespace fs = std::filesystem;

namespace {

kshared::CommandRecord Own(unsigned number, const std::string& name = {}) {
  kshared::CommandRecord r;
  r.command = kshared::CommandWord::Make(number, kshared::PROCESSOR).Raw();
  r.name = name;
  return r;
}

// CYCLE_UNDER J from 0 to 0 around nothing: one block that runs once, ahead of the loop, so
// that the program holds earlier blocks that a jump's look-up must not have to walk past.
std::vector<kshared::CommandRecord> EarlierBlock() {
  kshared::CommandRecord cycle = Own(32, "J");
  for (int i = 0; i < 6; ++i) cycle.buff.At(i) = 0;
  cycle.VALUE.Int = 1;
  return {cycle, Own(19)};
}

// CYCLE_UNDER I from 0 to passes - 1 around a STEP and an IF on I: five records per pass.
std::vector<kshared::CommandRecord> LoopProgram(int passes) {
  kshared::CommandRecord cycle = Own(32, "I");
  const auto end = static_cast<std::uint32_t>(passes - 1);
  cycle.buff.At(0) = 0;
  cycle.buff.At(1) = 0;
  cycle.buff.At(2) = 0;
  cycle.buff.At(3) = static_cast<std::uint16_t>(end >> 16);
  cycle.buff.At(4) = static_cast<std::uint16_t>(end & 0xFFFF);
  cycle.buff.At(5) = 0;
  cycle.VALUE.Int = 1;
  kshared::CommandRecord test = Own(16, "I");
  test.buff.At(0) = 1;
  test.buff.At(1) = 22;  // LS
  test.buff.At(2) = 0;
  test.buff.At(3) = 0;
  test.buff.At(4) = 0;
  return {cycle, Own(3, "Шаг"), test, Own(19), Own(19)};
}

// range(0) passes of the loop behind range(1) earlier blocks.
void BM_InterpreterSteps(benchmark::State& state) {
  kengine::Register& reg = kengine::Register::Instance();
  reg.ReplaceProject(std::make_unique<kengine::Project>());
  std::vector<kshared::CommandRecord> program;
  for (std::int64_t b = 0; b < state.range(1); ++b) {
    for (auto& r : EarlierBlock()) program.push_back(r);
  }
  for (auto& r : LoopProgram(static_cast<int>(state.range(0)))) program.push_back(r);
  kengine::Processor& p = reg.processor;
  std::int64_t steps = 0;
  for (auto _ : state) {
    p.Reset();
    p.GetOrder().Build(program);
    while (!p.IsStopped()) {
      p.Clock();
      ++steps;
    }
  }
  p.Reset();
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  reg.ReplaceProject(nullptr);
}

// Eleven steps a pass: the cycle, an index K = I AND 15, two operations on S, the element
// A[K] = S and V = A[K] (three and two steps with their insert variables), the block end.
constexpr int kStepsPerPass = 11;
constexpr int kDataLoopSteps = 1'000'000;

std::vector<kshared::CommandRecord> DataLoopProgram() {
  const int passes = kDataLoopSteps / kStepsPerPass;
  const std::string xml =
      R"(<BODY><VARIABLE_DECL type="INT" var="S"/><VARIABLE_DECL type="INT" var="V"/>
         <VARIABLE_DECL type="INT" var="K"/><ARRAY_DECL type="INT" name="A" count="16"/>
         <CYCLE_UNDER var="I" begin="0" end=")" +
      std::to_string(passes - 1) +
      R"(" step="1" step_decrement="NO">
           <CAST op1="K" op2="I"/><VARIABLE_OP op1="K" code="AND" value="15"/>
           <VARIABLE_OP op1="S" code="PLUS" value="3"/><VARIABLE_OP2 op1="S" code="XOR" op2="I"/>
           <ARRAY_SET type="INT" name="A" index="K" value="S"/>
           <ARRAY_GET type="INT" name="A" index="K" var="V"/>
         </CYCLE_UNDER></BODY>)";
  TiXmlDocument doc;
  std::vector<kshared::CommandRecord> program;
  if (!kxml::Parse(doc, xml, nullptr) || !doc.RootElement()) return program;
  quillor::AnaliserRT analyser;
  quillor::RecordList list;
  for (const TiXmlElement* e = doc.RootElement()->FirstChildElement(); e;
       e = e->NextSiblingElement()) {
    analyser.Walk(list, *e);
  }
  program.assign(list.begin(), list.end());
  return program;
}

void BM_VariableAndArrayLoop(benchmark::State& state) {
  kengine::Register& reg = kengine::Register::Instance();
  reg.ReplaceProject(std::make_unique<kengine::Project>());
  reg.journal.SetMode(true);
  const auto program = DataLoopProgram();
  kengine::Processor& p = reg.processor;
  std::int64_t steps = 0;
  int lastPass = 0;
  for (auto _ : state) {
    p.Reset();
    p.GetOrder().Build(program);
    while (!p.IsStopped()) {
      p.Clock();
      ++steps;
      // The program's end clears the variables: read the last value before it.
      if (p.GetOrder().GetCounter() + 1 == program.size()) p.Variables().GetInt("V", lastPass);
    }
  }
  p.Reset();
  reg.journal.SetMode(false);
  if (lastPass == 0) state.SkipWithError("the loop did not run");
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  reg.ReplaceProject(nullptr);
}
BENCHMARK(BM_VariableAndArrayLoop)->Unit(benchmark::kMillisecond);

// A working folder with the loader, the fake tester library, the test plan and the project.
class Bench {
 public:
  Bench() {
    path_ = fs::temp_directory_path() / ("kestrin-engine-bench-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_ / "TOTAL/DEVLIB");
    fs::create_directories(path_ / "TOTAL/LOADER");
    fs::create_directories(path_ / "TOTAL/TESTPLANS");
    fs::create_symlink(fs::path(KENGINE_BIN_DIR) / "Quillor.so", path_ / "TOTAL/LOADER/Quillor.so");
    fs::create_symlink(fs::path(KENGINE_BIN_DIR) / "FakeTester.so",
                       path_ / "TOTAL/DEVLIB/FakeTester.so");
    fs::copy_file(fs::path(KENGINE_RUN_DATA) / "run.diz", path_ / "TOTAL/TESTPLANS/run.diz");
    fs::copy_file(fs::path(KENGINE_RUN_DATA) / "run.xprj", path_ / "run.xprj");
  }
  ~Bench() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string Folder() const { return path_.string(); }
  std::string Project() const { return (path_ / "run.xprj").string(); }

 private:
  fs::path path_;
};

void BM_RunNodeOverhead(benchmark::State& state) {
  Bench bench;
  kengine::TotalManager manager;
  manager.SetWorkFolder(bench.Folder());
  manager.SetConsoleOutput([](kshared::CommandRecord*) { return 1; });
  manager.SetPollOnly(state.range(0) != 0);
  if (manager.LoadProject(bench.Project()) != kengine::LoadCode::kLoaded) {
    state.SkipWithError("the bench project does not load");
    return;
  }
  kengine::Register& reg = kengine::Register::Instance();
  reg.journal.SetMode(true);  // the journal's lines are not what is measured
  kengine::NodeTree* node = reg.GetProject()->tree.FindById("T1");
  for (auto _ : state) {
    if (manager.RunNode(node) != kengine::RunAnswer::kDone) {
      state.SkipWithError("the node did not run");
      break;
    }
  }
  reg.journal.SetMode(false);
  reg.devices.Clear();
  reg.ReplaceProject(nullptr);
}
BENCHMARK(BM_RunNodeOverhead)->ArgName("poll_only")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Bus messages composed and sent per second: a loop around one message whose address,
// subaddress, word count, status words and data the terminal configuration resolves, each
// ending in one message record to the fake tester.
constexpr int kMessages = 10'000;

void BM_ComposedMessages(benchmark::State& state) {
  Bench bench;
  kengine::TotalManager manager;
  manager.SetWorkFolder(bench.Folder());
  manager.SetConsoleOutput([](kshared::CommandRecord*) { return 1; });
  if (manager.LoadProject(bench.Project()) != kengine::LoadCode::kLoaded) {
    state.SkipWithError("the bench project does not load");
    return;
  }
  kengine::Register& reg = kengine::Register::Instance();
  reg.journal.SetMode(true);
  kengine::Configuration& c = reg.GetProject()->configuration;
  for (int wc = 1; wc <= 8; ++wc) c.SetWordCount(false, false, c.rtrtSubaddress, wc, 1);
  const std::string xml = R"(<BODY><CYCLE_UNDER var="I" begin="1" end=")" +
                          std::to_string(kMessages) +
                          R"(" step="1" step_decrement="NO">
           <MESSAGE name_mess="M" type_mess="BCtoRT" adress1="TM" role="BC" config="ALL">
             <DATA autofill="YES"/>
           </MESSAGE>
         </CYCLE_UNDER></BODY>)";
  TiXmlDocument doc;
  quillor::RecordList list;
  quillor::AnaliserRT analyser;
  if (kxml::Parse(doc, xml, nullptr) && doc.RootElement()) {
    analyser.Walk(list, *doc.RootElement()->FirstChildElement());
  }
  const std::vector<kshared::CommandRecord> program(list.begin(), list.end());
  kengine::Processor& p = reg.processor;
  if (!p.Initial()) {
    state.SkipWithError("no tester");
    return;
  }
  std::int64_t messages = 0;
  for (auto _ : state) {
    p.Reset();
    p.GetOrder().Build(program);
    while (!p.IsStopped()) p.Clock();
    messages += kMessages;
  }
  p.Reset();
  state.counters["messages/s"] =
      benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
  reg.journal.SetMode(false);
  reg.devices.Clear();
  reg.ReplaceProject(nullptr);
}
BENCHMARK(BM_ComposedMessages)->Unit(benchmark::kMillisecond);

}  // namespace

// --passes=N[,N...] and --blocks=N[,N...] set the counting loop's sizes.
int main(int argc, char** argv) {
  const auto passes = kbenchsizes::Take(argc, argv, "passes", {100000});
  const auto blocks = kbenchsizes::Take(argc, argv, "blocks", {0, 100, 1000});
  for (const auto n : passes) {
    for (const auto b : blocks) {
      benchmark::RegisterBenchmark("BM_InterpreterSteps", BM_InterpreterSteps)
          ->Args({n, b})
          ->ArgNames({"passes", "blocks"})
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
