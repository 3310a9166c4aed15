// Load and save of a project with 5,000 test nodes with results, next to TinyXML's own parse
// and print of the same file. What counts is the ratio: the model's share of a load (load
// minus parse) and of a save (save minus parse, print and write) should stay below the XML
// library's own cost.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "BenchSizes.h"

#include "kengine/Project.h"
#include "kplatform/Path.h"
#include "kxml/Xml.h"

namespace {

constexpr int kTestsPerGroup = 99;  // 50 groups with the root: 5,001 nodes

kengine::ResultItem Item(int i, int mark) {
  kengine::ResultItem item;
  item.config = 165;
  item.messageName = "КШ-ОУ ПА" + std::to_string(i % 30 + 1) + " СД32";
  item.messageText = "Приём 32 слов данных";
  item.result = mark;
  item.crit = 3;
  item.total = 10;
  item.errors = mark;
  return item;
}

std::filesystem::path BenchFolder() {
  return std::filesystem::temp_directory_path() /
         ("kestrin_project_bench_" + std::to_string(::getpid()));
}

// Page faults of the whole process (the parse runs on a thread of its own) and its CPU time on
// all threads, for the counters: what a load costs besides the wall time it takes.
struct ProcessUsage {
  double faults = 0;
  double cpuSeconds = 0;
  static ProcessUsage Now() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {static_cast<double>(u.ru_minflt + u.ru_majflt),
            seconds(u.ru_utime) + seconds(u.ru_stime)};
  }
};

// Per iteration: page faults, and CPU time of all threads in milliseconds.
void CountUsage(benchmark::State& state, const ProcessUsage& before) {
  const ProcessUsage after = ProcessUsage::Now();
  const auto rate = benchmark::Counter::kAvgIterations;
  state.counters["faults"] = benchmark::Counter(after.faults - before.faults, rate);
  state.counters["cpu_ms"] = benchmark::Counter((after.cpuSeconds - before.cpuSeconds) * 1e3, rate);
}

// The project file of `groups` groups of 99 tests, made once per size.
const std::string& ProjectPath(int groups) {
  static std::map<int, std::string> paths;
  auto& path = paths[groups];
  if (path.empty())
    path = [groups] {
      const auto dir = BenchFolder();
      std::filesystem::create_directories(dir);
      kengine::Project p;
      p.name = "Проект для замера";
      p.configuration.folders[kengine::Configuration::kTotal] = "TOTAL";
      p.obligatoryDevices.push_back(0x00140101);
      p.libraryMap.AddLibrary(0x00140101, "veskdevices.dll");
      p.tree.level = kengine::NodeTree::kHierarchy;
      p.tree.unitKind = kengine::NodeTree::kRT;
      p.tree.guid = "ROOT";
      p.tree.name = "Испытания";
      for (int g = 0; g < groups; ++g) {
        kengine::NodeTree group;
        group.level = kengine::NodeTree::kHierarchy;
        group.unitKind = kengine::NodeTree::kRT;
        group.kind = kengine::NodeTree::kProtocol;
        group.guid = "G" + std::to_string(g);
        group.name = "Группа испытаний " + std::to_string(g);
        group.enabled = true;
        for (int t = 0; t < kTestsPerGroup; ++t) {
          kengine::NodeTree test;
          test.level = kengine::NodeTree::kUndertest;
          test.unitKind = kengine::NodeTree::kRT;
          test.kind = kengine::NodeTree::kProtocol;
          test.enabled = true;
          test.guid = group.guid + "-T" + std::to_string(t);
          test.name = "Проверка приёма и передачи данных " + std::to_string(t);
          test.fileName = "protocol//test" + std::to_string(g) + ".diz";
          test.result.stateA = kengine::ResultState::Passed;
          test.result.textA = "Норма";
          test.result.stateB = kengine::ResultState::Failed;
          test.result.textB = "Сбой";
          test.result.itemsA = {Item(t, 0), Item(t + 1, 0)};
          test.result.itemsB = {Item(t, 1)};
          group.children.push_back(std::move(test));
        }
        p.tree.children.push_back(std::move(group));
      }
      std::string file = (dir / ("bench" + std::to_string(groups) + ".xprj")).string();
      p.Save(file);
      return file;
    }();
  return path;
}

void BM_ProjectLoad(benchmark::State& state) {
  const std::string& path = ProjectPath(static_cast<int>(state.range(0)));
  const ProcessUsage before = ProcessUsage::Now();
  for (auto _ : state) {
    kengine::Project p;
    p.Load(path);
    benchmark::DoNotOptimize(p.tree.children.size());
  }
  CountUsage(state, before);
  state.counters["file_kB"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
}

void BM_TinyXmlLoadFile(benchmark::State& state) {
  const std::string& path = ProjectPath(static_cast<int>(state.range(0)));
  const ProcessUsage before = ProcessUsage::Now();
  for (auto _ : state) {
    TiXmlDocument doc;
    kxml::LoadFile(doc, path, nullptr);
    benchmark::DoNotOptimize(doc.RootElement());
  }
  CountUsage(state, before);
}

// A save over the existing project file, written from the model and replaced atomically.
void BM_ProjectSave(benchmark::State& state) {
  const std::string& path = ProjectPath(static_cast<int>(state.range(0)));
  const std::string target = path + ".save";
  kengine::Project p;
  p.Load(path);
  p.Save(target);
  for (auto _ : state) benchmark::DoNotOptimize(p.Save(target));
}

// What TinyXML itself costs for the same save: parse, print and the atomic write.
void BM_TinyXmlParsePrintSave(benchmark::State& state) {
  const std::string& path = ProjectPath(static_cast<int>(state.range(0)));
  const std::string target = path + ".tiny";
  for (auto _ : state) {
    TiXmlDocument doc;
    kxml::LoadFile(doc, path, nullptr);
    benchmark::DoNotOptimize(kxml::SaveFile(doc, target, nullptr));
  }
}

void BM_TinyXmlPrint(benchmark::State& state) {
  TiXmlDocument doc;
  kxml::LoadFile(doc, ProjectPath(static_cast<int>(state.range(0))), nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(kxml::Print(doc).size());
}

}  // namespace

// --groups=N[,N...] sets the projects' sizes (groups of 99 tests; 50 by default).
int main(int argc, char** argv) {
  const auto sizes = kbenchsizes::Take(argc, argv, "groups", {50});
  const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
      {"BM_ProjectLoad", BM_ProjectLoad},
      {"BM_TinyXmlLoadFile", BM_TinyXmlLoadFile},
      {"BM_ProjectSave", BM_ProjectSave},
      {"BM_TinyXmlParsePrintSave", BM_TinyXmlParsePrintSave},
      {"BM_TinyXmlPrint", BM_TinyXmlPrint}};
  for (const auto groups : sizes) {
    for (const auto& [name, fn] : benchmarks) {
      benchmark::RegisterBenchmark(name, fn)->Arg(groups)->ArgName("groups")->Unit(
          benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(BenchFolder());
  return 0;
}
