// A bus-controller board running a command stack of 512 messages of 32 data words against a
// remote-terminal board on the same simulated cable, and the entries read back through the
// library: simulated bus time against wall time.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <chrono>
#include <string>
#include <vector>

#include "kshared/MessageFormats.h"
#include "zevl2/Zevl2.h"

namespace {

struct Boards {
  zevl2::AdapterHandle* bc = nullptr;
  zevl2::AdapterHandle* rt = nullptr;
  zevl2::RamBlock* stack = nullptr;
  zevl2::RamBlock* rtStack = nullptr;
};

constexpr int kMessages = 512;

// Board 0 the bus controller, board 1 a terminal at address 5, both on one cable.
Boards* OpenBoards() {
  static Boards* boards = []() -> Boards* {
    const std::string board = std::string(kbenchsupport::kTesterBoard) + "bus = cable\n";
    const int count =
        kbenchsupport::BuildBench("ramobjects-bench", board + board + "rt_address = 5\n");
    if (count < 2 || zevl2::RegisterBackend(&zevl2::GetPciNtBackend) != zevl2::kOk) return nullptr;
    auto* b = new Boards;
    b->bc = zevl2::OpenAdapter(0);
    b->rt = zevl2::OpenAdapter(1);
    if (!b->bc || !b->rt || zevl2::SetMode(b->bc, 1) != zevl2::kOk ||
        zevl2::SetMode(b->rt, 2) != zevl2::kOk)
      return nullptr;
    // The largest stacks: 512 entries, 2048 words.
    zevl2::SetRegisterBits(b->bc, zevl2::BitCode(7, 0x6000), 1);
    zevl2::SetRegisterBits(b->rt, zevl2::BitCode(7, 0x6000), 1);
    b->rtStack = zevl2::CreateRtCommandStack(b->rt);
    if (!b->rtStack || zevl2::ActivateRtCommandStack(b->rtStack, 0) != zevl2::kOk) return nullptr;
    for (std::uint8_t sa = 1; sa <= 2; ++sa) {
      zevl2::RamBlock* block = zevl2::CreateRtDataBlock(b->rt, zevl2::kRtSingle, 0);
      if (!block ||
          zevl2::MapRtSubaddress(b->rt, sa, sa == 1 ? zevl2::kRtReceive : zevl2::kRtTransmit, block,
                                 0) != zevl2::kOk)
        return nullptr;
    }
    b->stack = zevl2::CreateCommandStack(b->bc, 1000, kMessages);
    if (!b->stack) return nullptr;
    for (int i = 0; i < kMessages; ++i) {
      zevl2::MessageDescription d{};
      d.format = i % 2 ? kshared::message_format::kRtToBc : kshared::message_format::kBcToRt;
      d.commandWord1 = i % 2 ? 0x2C40 : 0x2820;  // 32 words to subaddress 1, from subaddress 2
      d.dataCount = 32;
      zevl2::RamBlock* m = zevl2::CreateBcMessageBlock(b->bc, &d);
      if (!m || zevl2::AddMessageToStack(b->stack, m, 0) != zevl2::kOk) return nullptr;
    }
    if (zevl2::ActivateCommandStack(b->stack, 0) != zevl2::kOk) return nullptr;
    return b;
  }();
  return boards;
}

void BM_StackOf512MessagesBetweenTwoBoards(benchmark::State& state) {
  Boards* b = OpenBoards();
  if (!b) {
    state.SkipWithError("no simulated bench");
    return;
  }
  double wallSeconds = 0, busSeconds = 0;
  int failures = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    zevl2::RestartCommandStack(b->stack);
    zevl2::WriteCommandRegister(b->bc, 2);
    zevl2::MessageDescription out{};
    std::uint16_t previous = 0;
    for (std::uint32_t i = 0; i < kMessages; ++i) {
      failures += zevl2::ReadBcStackEntry(b->stack, i, &out) != zevl2::kOk ||
                  (out.reserved[1] & zevl2::kBcErrorFlag) != 0;
      // Time tags count microseconds in 16 bits; one message is far shorter than their wrap.
      if (i > 0) busSeconds += static_cast<std::uint16_t>(out.reserved[2] - previous) * 1e-6;
      previous = out.reserved[2];
    }
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["failed_messages"] = failures / n;
  state.counters["bus_ms"] = busSeconds / n * 1e3;
  state.counters["bus_per_wall"] = wallSeconds > 0 ? busSeconds / wallSeconds : 0;
}
BENCHMARK(BM_StackOf512MessagesBetweenTwoBoards)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
