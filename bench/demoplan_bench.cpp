// The demo's protocol test plan run whole on both channels on the compliant bench through the
// loader, the engine and the device library: the simulated bus time its frames take against
// the wall time of the run. The simulation should run at least 100 times faster than the bus.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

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

void BM_DemoPlanBothChannels(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("kestrin-demoplan-bench-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "TOTAL/LOADER");
  fs::create_directories(folder / "TOTAL/DEVLIB");
  fs::copy(fs::path(DEMO_SOURCE_DIR) / "TOTAL/TESTPLANS", folder / "TOTAL/TESTPLANS");
  fs::copy_file(fs::path(DEMO_SOURCE_DIR) / "demo.xprj", folder / "demo.xprj");
  fs::create_symlink(fs::path(DEMO_BIN_DIR) / "Quillor.so", folder / "TOTAL/LOADER/Quillor.so");
  fs::create_symlink(fs::path(DEMO_BIN_DIR) / "veskdevices.so", folder / "TOTAL/DEVLIB/veskdevices.so");
  const fs::path bench = fs::path(DEMO_SOURCE_DIR) / "benches/compliant.ini";
  platform::ScriptedPresenter boxes;
  if (KestrinBenchReload(bench.c_str()) < 1 || ::chdir(folder.c_str()) != 0) {
    state.SkipWithError("no simulated bench");
    return;
  }
  {
    kengine::TotalManager manager;
    manager.SetWorkFolder(folder.string());
    manager.SetConsoleOutput([](kshared::CommandRecord*) { return 1; });
    if (manager.LoadProject((folder / "demo.xprj").string()) != kengine::LoadCode::kLoaded) {
      state.SkipWithError("the demo project does not load");
      return;
    }
    kengine::Project* project = kengine::Register::Instance().GetProject();
    std::vector<kengine::NodeTree*> tests;
    if (kengine::NodeTree* protocol = project->tree.FindById("5.2")) Undertests(protocol, tests);
    const auto tester = kbench::TesterOfBoard(0);
    double busSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
      const auto ticks0 = tester ? tester->TotalBusTicks() : 0;
      const auto t0 = std::chrono::steady_clock::now();
      for (const bool channelA : {true, false}) {
        project->configuration.currentChannel = channelA;
        manager.BeginRun();
        for (kengine::NodeTree* t : tests) manager.RunNode(t);
      }
      wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      // Every frame of every test: a test of the plan runs many.
      if (tester) busSeconds += static_cast<double>(tester->TotalBusTicks() - ticks0) / 24e6;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tests"] = static_cast<double>(tests.size() * 2);
    state.counters["bus_ms"] = busSeconds / n * 1e3;
    state.counters["bus_per_wall"] = wallSeconds > 0 ? busSeconds / wallSeconds : 0;
  }
  kengine::Register& reg = kengine::Register::Instance();
  reg.devices.Clear();
  reg.processor.Reset();
  reg.ReplaceProject(nullptr);
  reg.SetWorkFolder("");
  if (::chdir("/") != 0) state.SkipWithError("cannot leave the work folder");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}
BENCHMARK(BM_DemoPlanBothChannels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
