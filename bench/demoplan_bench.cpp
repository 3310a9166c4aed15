// The demo's protocol test plan run whole on both channels on the compliant bench through the
// loader, the engine and the device library: the simulated bus time its frames take against
// the wall time of the run (the simulation should run at least 100 times faster than the bus),
// and the memory the process keeps as it runs the plan again and again.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "BenchSizes.h"
#include "kbench/ProtocolTester.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kengine/TotalManager.h"
#include "kplatform/MessageBox.h"

extern "C" int KestrinBenchReload(const char* benchFile);

namespace {

namespace fs = std::filesystem;

void Undertests(kengine::NodeTree* node, std::vector<kengine::NodeTree*>& out) {
  if (node->level == kengine::NodeTree::kUndertest) out.push_back(node);
  for (auto& child : node->children) Undertests(&child, out);
}

// The demo folder copied for the run with the built libraries linked in, the project loaded
// and the plan's tests found; everything is let go again at the end.
class DemoPlan {
 public:
  explicit DemoPlan(benchmark::State& state)
      : folder_(fs::temp_directory_path() /
                ("kestrin-demoplan-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "TOTAL/LOADER");
    fs::create_directories(folder_ / "TOTAL/DEVLIB");
    fs::copy(fs::path(DEMO_SOURCE_DIR) / "TOTAL/TESTPLANS", folder_ / "TOTAL/TESTPLANS");
    fs::copy_file(fs::path(DEMO_SOURCE_DIR) / "demo.xprj", folder_ / "demo.xprj");
    fs::create_symlink(fs::path(DEMO_BIN_DIR) / "Quillor.so", folder_ / "TOTAL/LOADER/Quillor.so");
    fs::create_symlink(fs::path(DEMO_BIN_DIR) / "veskdevices.so",
                       folder_ / "TOTAL/DEVLIB/veskdevices.so");
    const fs::path bench = fs::path(DEMO_SOURCE_DIR) / "benches/compliant.ini";
    if (KestrinBenchReload(bench.c_str()) < 1 || ::chdir(folder_.c_str()) != 0) {
      state.SkipWithError("no simulated bench");
      return;
    }
    manager_ = std::make_unique<kengine::TotalManager>();
    manager_->SetWorkFolder(folder_.string());
    manager_->SetConsoleOutput([](kshared::CommandRecord*) { return 1; });
    if (manager_->LoadProject((folder_ / "demo.xprj").string()) != kengine::LoadCode::kLoaded) {
      state.SkipWithError("the demo project does not load");
      return;
    }
    project_ = kengine::Register::Instance().GetProject();
    if (kengine::NodeTree* protocol = project_->tree.FindById("5.2")) Undertests(protocol, tests_);
    if (tests_.empty()) state.SkipWithError("the demo project has no protocol tests");
    tester_ = kbench::TesterOfBoard(0);
  }

  ~DemoPlan() {
    manager_.reset();
    kengine::Register& reg = kengine::Register::Instance();
    reg.devices.Clear();
    reg.processor.Reset();
    reg.ReplaceProject(nullptr);
    reg.SetWorkFolder("");
    if (::chdir("/") != 0) std::perror("cannot leave the work folder");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  bool Ready() const { return project_ != nullptr && !tests_.empty(); }
  std::size_t Tests() const { return tests_.size(); }

  // Every test of the plan on channel A, then on channel B; answers the simulated bus time
  // of every frame the tests ran, in seconds (a test of the plan runs many).
  double Run() {
    const auto ticks0 = tester_ ? tester_->TotalBusTicks() : 0;
    for (const bool channelA : {true, false}) {
      project_->configuration.currentChannel = channelA;
      manager_->BeginRun();
      for (kengine::NodeTree* t : tests_) manager_->RunNode(t);
    }
    return tester_ ? static_cast<double>(tester_->TotalBusTicks() - ticks0) / 24e6 : 0;
  }

 private:
  platform::ScriptedPresenter boxes_;
  fs::path folder_;
  std::unique_ptr<kengine::TotalManager> manager_;
  kengine::Project* project_ = nullptr;
  std::vector<kengine::NodeTree*> tests_;
  std::shared_ptr<kbench::ProtocolTester> tester_;
};

void BM_DemoPlanBothChannels(benchmark::State& state) {
  DemoPlan plan(state);
  if (!plan.Ready()) return;
  double busSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    busSeconds += plan.Run();
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["tests"] = static_cast<double>(plan.Tests() * 2);
  state.counters["bus_ms"] = busSeconds / n * 1e3;
  state.counters["bus_per_wall"] = wallSeconds > 0 ? busSeconds / wallSeconds : 0;
}
BENCHMARK(BM_DemoPlanBothChannels)->Unit(benchmark::kMillisecond);

double ResidentMegabytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Heap in use, in the arenas and in blocks of their own.
double HeapMegabytes() {
  const struct mallinfo2 m = ::mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / 1048576.0;
}

// What the journal's entries take of the heap: each entry and the texts that do not fit in
// it (the entries' vector may hold as much again in room for more).
double JournalMegabytes(const kengine::Logbook& journal) {
  constexpr std::size_t kInPlace = 15;  // characters a string keeps without the heap
  std::size_t bytes = 0;
  for (const kengine::LogEntry& e : journal.Entries()) {
    bytes += sizeof e;
    if (e.where.capacity() > kInPlace) bytes += e.where.capacity() + 1;
    if (e.text.capacity() > kInPlace) bytes += e.text.capacity() + 1;
  }
  return static_cast<double>(bytes) / 1048576.0;
}

// The plan run range(0) times in one process, as an operator runs it all day: the resident
// memory and the heap in use after the first run and after the last. With range(1) = 1 the
// journal keeps its entries as it does in the program (it keeps every entry it is given; its
// share is given); with 0 it is told to keep none, so that what else grows with the runs shows:
// memory kept by something that should have let it go.
void BM_DemoPlanResident(benchmark::State& state) {
  const std::int64_t runs = state.range(0);
  const bool journal = state.range(1) != 0;
  kengine::Logbook& log = kengine::Register::Instance().journal;
  for (auto _ : state) {
    DemoPlan plan(state);
    if (!plan.Ready()) return;
    log.SetMode(!journal);
    const std::size_t entries0 = log.Size();
    plan.Run();
    const double resident1 = ResidentMegabytes(), heap1 = HeapMegabytes();
    for (std::int64_t i = 1; i < runs; ++i) plan.Run();
    const double resident = ResidentMegabytes(), heap = HeapMegabytes();
    log.SetMode(false);
    state.counters["rss_first_mb"] = resident1;
    state.counters["rss_mb"] = resident;
    state.counters["heap_first_mb"] = heap1;
    state.counters["heap_mb"] = heap;
    state.counters["heap_growth_per_run_kb"] =
        runs > 1 ? (heap - heap1) * 1024.0 / static_cast<double>(runs - 1) : 0;
    state.counters["journal_entries"] = static_cast<double>(log.Size() - entries0);
    state.counters["journal_mb"] = JournalMegabytes(log);
  }
}

}  // namespace

// --runs=N[,N...] sets how many plan runs the memory benchmark makes in one process.
int main(int argc, char** argv) {
  for (const auto n : kbenchsizes::Take(argc, argv, "runs", {1, 64, 512})) {
    for (const int journal : {0, 1}) {
      benchmark::RegisterBenchmark("BM_DemoPlanResident", BM_DemoPlanResident)
          ->Args({n, journal})
          ->ArgNames({"runs", "journal"})
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
