// A frame of 1,000 bus messages compiled, run on the simulated bench and read back: simulated
// bus time against wall time. The simulation should run at least 100 times faster than the bus.
#include <benchmark/benchmark.h>

#include "BenchSizes.h"
#include "BenchSupport.h"

#include <chrono>
#include <string>

#include "kbench/ProtocolTester.h"
#include "kshared/MessageFormats.h"
#include "zevl2/Frames.h"
#include "zevl2/Zevl2.h"

namespace {

// One protocol-tester board with a compliant terminal at address 1, opened in tester mode.
zevl2::AdapterHandle* OpenBench() {
  static zevl2::AdapterHandle* h = [] {
    const int boards = kbenchsupport::BuildBench(
        "frames-bench", std::string(kbenchsupport::kTesterBoard) + "[terminal]\naddress = 1\n");
    if (boards <= 0 || zevl2::RegisterBackend(&zevl2::GetPciNtBackend) != zevl2::kOk)
      return static_cast<zevl2::AdapterHandle*>(nullptr);
    zevl2::AdapterHandle* a = zevl2::OpenAdapter(0);
    if (a && zevl2::InitTesterMode(a, 0, 1) != zevl2::kOk) a = nullptr;
    return a;
  }();
  return h;
}

// Messages to the terminal and back from it, alternating, with `words` data words each.
zevl2::FrameList* BuildFrame(zevl2::AdapterHandle* h, int messages, int words) {
  zevl2::FrameList* frame = zevl2::CreateFrame(h);
  std::uint16_t data[32];
  for (int i = 0; i < 32; ++i) data[i] = static_cast<std::uint16_t>(0x0200 | i);
  for (int i = 0; i < messages; ++i) {
    zevl2::MessageDescription d;
    const bool toTerminal = i % 2 == 0;
    namespace fmt = kshared::message_format;
    zevl2::MakeMessageDescription(
        &d, toTerminal ? fmt::kBcToRt : fmt::kRtToBc, 1, 2, 0, 0, static_cast<std::uint8_t>(words),
        data, toTerminal ? 0xFFFF : 0x0800, toTerminal ? 0x0800 : 0xFFFF, 0x40, 0);
    zevl2::FrameMessage* m = zevl2::CreateMessage(h, &d);
    zevl2::AppendToFrame(frame, m);
    zevl2::DestroyMessage(m);
  }
  return frame;
}

// range(0) data words a message, range(1) messages.
void BM_Frame(benchmark::State& state) {
  zevl2::AdapterHandle* h = OpenBench();
  if (!h) {
    state.SkipWithError("no simulated bench");
    return;
  }
  const int words = static_cast<int>(state.range(0));
  const int messages = static_cast<int>(state.range(1));
  zevl2::FrameList* frame = BuildFrame(h, messages, words);
  const auto tester = kbench::TesterOfBoard(0);
  double busSeconds = 0, wallSeconds = 0;
  int failures = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    zevl2::CompileFrame(frame, 3000);
    zevl2::WriteCommandRegister(h, 2);
    zevl2::WaitFrameDone(h);
    for (int i = 0; i < messages; ++i)
      failures += zevl2::GetMessageResult(frame, i, nullptr, nullptr, nullptr, 0) != 0;
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (tester) busSeconds += static_cast<double>(tester->LastRun().busTicks) / 24e6;
  }
  zevl2::DestroyFrame(frame);
  const double n = static_cast<double>(state.iterations());
  state.counters["bus_ms"] = busSeconds / n * 1e3;
  state.counters["bus_per_wall"] = wallSeconds > 0 ? busSeconds / wallSeconds : 0;
  state.counters["failed_messages"] = failures / n;
}

// The same run without compile and read-back: the simulated bus alone.
void BM_RunOnly(benchmark::State& state) {
  zevl2::AdapterHandle* h = OpenBench();
  if (!h) {
    state.SkipWithError("no simulated bench");
    return;
  }
  zevl2::FrameList* frame = BuildFrame(h, 1000, 32);
  zevl2::CompileFrame(frame, 3000);
  const auto tester = kbench::TesterOfBoard(0);
  double busSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    zevl2::WriteCommandRegister(h, 2);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (tester) busSeconds += static_cast<double>(tester->LastRun().busTicks) / 24e6;
  }
  zevl2::DestroyFrame(frame);
  state.counters["bus_per_wall"] = wallSeconds > 0 ? busSeconds / wallSeconds : 0;
}
BENCHMARK(BM_RunOnly)->Unit(benchmark::kMillisecond);

}  // namespace

// --messages=N[,N...] sets the frames' sizes (1,000 messages by default).
int main(int argc, char** argv) {
  for (const auto n : kbenchsizes::Take(argc, argv, "messages", {1000})) {
    for (const int words : {1, 32}) {
      benchmark::RegisterBenchmark("BM_Frame", BM_Frame)
          ->Args({words, n})
          ->ArgNames({"words", "messages"})
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (zevl2::AdapterHandle* h = OpenBench()) zevl2::CloseAdapter(h);
  zevl2::ShutdownBackends();
  return 0;
}
