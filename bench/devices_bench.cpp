// The device layer's message commands on the simulated bench: records per second through a
// slot's ExecuteCommand while a frame of 600 messages is built (every tenth with an injected
// error) and loaded, and the random load run of ten such frames; and a frame of 1,000 messages
// run on the bench against its check by criteria and the merging of its results.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <memory>
#include <string>

#include "ResultCompute.h"
#include "kplatform/MessageBox.h"
#include "kshared/CommandRecord.h"
#include "zevl2/Zevl2.h"

namespace {

using kshared::CommandRecord;

// Slot-like use of one protocol-tester board with a compliant terminal at address 1.
devices::ResultCompute* OpenSlot() {
  using Slot = std::unique_ptr<devices::ResultCompute>;
  static Slot slot = []() -> Slot {
    const int boards = kbenchsupport::BuildBench(
        "devices-bench", std::string(kbenchsupport::kTesterBoard) + "[terminal]\naddress = 1\n");
    if (boards <= 0 || zevl2::InitBackends() != zevl2::kOk) return nullptr;
    zevl2::AdapterHandle* h = zevl2::OpenAdapter(0);
    if (h == nullptr) return nullptr;
    auto s = std::make_unique<devices::ResultCompute>();
    s->Open(h, nullptr, nullptr);
    return s;
  }();
  return slot.get();
}

CommandRecord Record(int code) {
  CommandRecord r;
  r.SetCommand(
      kshared::CommandWord::Make(static_cast<std::uint32_t>(code), kshared::Tester, 0).Raw());
  return r;
}

CommandRecord MessageRecord() {
  CommandRecord r = Record(5);
  r.name = "m";
  r.buff.At(2) = 0x0001;      // to terminal 1
  r.buff.At(3) = 2 << 8 | 8;  // subaddress 2, eight words
  r.buff.At(5) = 0xFFFF;
  r.buff.At(6) = 0x0800;
  r.buff.At(7) = 0x4000;
  for (int i = 0; i < 8; ++i) r.buff.At(8 + i) = static_cast<std::uint16_t>(0x100 + i);
  return r;
}

void BM_BuildAndLoadFrameOf600Messages(benchmark::State& state) {
  devices::ResultCompute* slot = OpenSlot();
  if (slot == nullptr) {
    state.SkipWithError("no simulated bench");
    return;
  }
  platform::ScriptedPresenter boxes;
  CommandRecord reset = Record(20);
  CommandRecord load = Record(7);
  CommandRecord inject = Record(60);
  inject.buff.At(1) = 4;
  inject.buff.At(2) = 10;
  const CommandRecord message = MessageRecord();
  std::int64_t records = 0;
  for (auto _ : state) {
    slot->ExecuteCommand(reset);
    for (int i = 0; i < 600; ++i) {
      if (i % 10 == 0) {
        slot->ExecuteCommand(inject);
        ++records;
      }
      CommandRecord m = message;
      slot->ExecuteCommand(m);
    }
    slot->ExecuteCommand(load);
    records += 602;
  }
  state.SetItemsProcessed(records);
  state.counters["boxes"] = static_cast<double>(boxes.Count());
}
BENCHMARK(BM_BuildAndLoadFrameOf600Messages)->Unit(benchmark::kMillisecond);

void BM_RandomLoadRun(benchmark::State& state) {
  devices::ResultCompute* slot = OpenSlot();
  if (slot == nullptr) {
    state.SkipWithError("no simulated bench");
    return;
  }
  platform::ScriptedPresenter boxes;
  CommandRecord reset = Record(20);
  CommandRecord run = Record(254);
  run.dop_name = "code_7_1";
  std::int64_t errors = 0;
  for (auto _ : state) {
    slot->ExecuteCommand(reset);
    CommandRecord m = MessageRecord();
    slot->ExecuteCommand(m);
    slot->ExecuteCommand(run);
    for (const devices::ResultEntry& e : slot->keptResults) errors += e.errors;
    slot->keptResults.clear();
    slot->checkResults.clear();
  }
  state.SetItemsProcessed(state.iterations() * 6000);  // messages built, run and read back
  state.counters["failed_messages"] = static_cast<double>(errors);
}
BENCHMARK(BM_RandomLoadRun)->Unit(benchmark::kMillisecond);

// A frame of 1,000 messages of a hundred names with criteria on the status word and the data, built
// and run once; answers whether it ran.
bool RunCheckedFrame(devices::ResultCompute* slot, std::uint16_t flags = 4) {
  CommandRecord testerMode = Record(3);
  CommandRecord reset = Record(20);
  slot->ExecuteCommand(testerMode);
  slot->ExecuteCommand(reset);
  CommandRecord open = Record(55);
  slot->ExecuteCommand(open);
  CommandRecord config = Record(41);
  config.buff.At(0) = 1;
  slot->ExecuteCommand(config);
  for (int n = 0; n < 100; ++n) {
    CommandRecord autho = Record(45);
    autho.name = "m" + std::to_string(n);
    autho.buff.At(0) = 16 | 8;  // status word 2 and data
    autho.buff.At(1) = flags;   // 4: normal status; 0x40: no answer, which every one fails
    slot->ExecuteCommand(autho);
  }
  CommandRecord endConfig = Record(42);
  slot->ExecuteCommand(endConfig);
  CommandRecord close = Record(56);
  slot->ExecuteCommand(close);
  for (int i = 0; i < 1000; ++i) {
    CommandRecord m = MessageRecord();
    m.name = "m" + std::to_string(i % 100);
    m.buff.At(0) = 1;
    slot->ExecuteCommand(m);
  }
  CommandRecord start = Record(8);
  CommandRecord wait = Record(9);
  wait.buff.At(0) = 0xFFFF;
  return slot->ExecuteCommand(start) && slot->ExecuteCommand(wait) &&
         slot->messageTable.Size() == 1000;
}

// The simulated run of the frame: compiled into the tester program, run and waited for.
void BM_RunFrameOf1000Messages(benchmark::State& state) {
  devices::ResultCompute* slot = OpenSlot();
  platform::ScriptedPresenter boxes;
  if (slot == nullptr || !RunCheckedFrame(slot)) {
    state.SkipWithError("no simulated bench");
    return;
  }
  CommandRecord start = Record(8);
  CommandRecord wait = Record(9);
  wait.buff.At(0) = 0xFFFF;
  for (auto _ : state) {
    slot->ExecuteCommand(start);
    slot->ExecuteCommand(wait);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RunFrameOf1000Messages)->Unit(benchmark::kMillisecond);

// The check of the same frame's answers against the criteria and the merging of its results
// with those of the frame before (200 entries into 100): with criteria that every message
// passes (0), and that every one fails (1), which describes each message in the failure report.
void BM_CheckAndMergeFrameOf1000Messages(benchmark::State& state) {
  devices::ResultCompute* slot = OpenSlot();
  platform::ScriptedPresenter boxes;
  const std::uint16_t flags = state.range(0) == 0 ? 4 : 0x40;
  if (slot == nullptr || !RunCheckedFrame(slot, flags)) {
    state.SkipWithError("no simulated bench");
    return;
  }
  for (auto _ : state) {
    slot->CheckCriteria(true);
    slot->MergeResults();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  slot->checkResults.clear();
  slot->CheckCriteria(false);
  std::int64_t errors = 0;
  for (const devices::ResultEntry& e : slot->checkResults) errors += e.errors;
  state.counters["failed_per_frame"] = static_cast<double>(errors);
  state.counters["merged"] = static_cast<double>(slot->keptResults.size());
}
BENCHMARK(BM_CheckAndMergeFrameOf1000Messages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (devices::ResultCompute* slot = OpenSlot()) slot->Close();
  zevl2::ShutdownBackends();
  return 0;
}
