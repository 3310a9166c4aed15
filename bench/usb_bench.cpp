// Block reads of 64K words from a simulated USB adapter: through the library's request engine
// (requests of 62 words, batches capped, replies matched on the reader thread) against the
// simulated bridge library's raw transfer of the same request and reply bytes, written at once
// and read back as they come. Both at link speeds of 0 (replies at once: the engine's own cost)
// and 100 per cent (a full-speed link). Aim: the engine adds less than 20 % at full speed.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <string>
#include <thread>
#include <vector>

#include "kbench/UsbLink.h"
#include "kplatform/D2xx.h"
#include "kplatform/DynamicLibrary.h"
#include "zevl2/Zevl2.h"

namespace {

constexpr std::uint32_t kWords = 0x10000;
constexpr std::uint16_t kRamWords = 0x1000;  // the adapter's whole RAM, read 16 times

bool BuildBench() {
  static const bool built = [] {
    return kbenchsupport::BuildBench("usb-bench", "[usb]\nserial = BENCH\nlink_percent = 0\n") > 0;
  }();
  return built;
}

void Skip(benchmark::State& state, const char* why) { state.SkipWithError(why); }

void BM_EngineBlockRead(benchmark::State& state) {
  if (!BuildBench() || zevl2::RegisterBackend(&zevl2::GetUsbBackend) != zevl2::kOk) {
    return Skip(state, "no simulated USB adapter");
  }
  kbench::UsbLinkOf(0)->SetLinkPercent(static_cast<std::uint32_t>(state.range(0)));
  zevl2::AdapterHandle* h = zevl2::OpenAdapter(0);
  if (!h) return Skip(state, "the adapter does not open");
  std::vector<std::uint16_t> words(kRamWords);
  kbench::UsbLinkOf(0)->ClearLinkIdle();
  for (auto _ : state) {
    for (std::uint32_t done = 0; done < kWords; done += kRamWords) {
      if (zevl2::ReadRamBlock(h, 0, words.data(), kRamWords) != zevl2::kOk) {
        zevl2::CloseAdapter(h);
        return Skip(state, "block read failed");
      }
    }
    benchmark::DoNotOptimize(words.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWords * 2);
  // Each batch of requests waits for the replies to the one before: the link then stands idle
  // for the host's round trip (272 batches per 64K words), which is where the engine's time
  // beyond the raw transfer goes. More gaps than batches: the host also fell behind mid-batch.
  const kbench::UsbLink::IdleTime idle = kbench::UsbLinkOf(0)->LinkIdle();
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["idle_gaps"] = static_cast<double>(idle.gaps) / iterations;
  state.counters["idle_us_per_gap"] =
      idle.gaps ? static_cast<double>(idle.total.count()) / static_cast<double>(idle.gaps) : 0.0;
  zevl2::CloseAdapter(h);
  zevl2::ShutdownBackends();
}

// The same request packets written in one go and every reply byte read as it arrives.
void BM_RawTransfer(benchmark::State& state) {
  if (!BuildBench() || !zevl2::LoadD2xx()) return Skip(state, "no simulated bridge library");
  const char* named = std::getenv("KESTRIN_D2XX_LIB");
  platform::ModuleHandle module =
      platform::LoadLibrary(named && *named ? named : platform::d2xx::kLibraryName);
  auto open = platform::GetProc<platform::d2xx::OpenFn>(module, "FT_Open");
  auto close = platform::GetProc<platform::d2xx::CloseFn>(module, "FT_Close");
  auto write = platform::GetProc<platform::d2xx::WriteFn>(module, "FT_Write");
  auto read = platform::GetProc<platform::d2xx::ReadFn>(module, "FT_Read");
  auto queue = platform::GetProc<platform::d2xx::GetQueueStatusFn>(module, "FT_GetQueueStatus");
  platform::d2xx::Handle device = nullptr;
  if (!open || !close || !write || !read || !queue || open(0, &device) != 0) {
    return Skip(state, "the adapter does not open");
  }
  kbench::UsbLinkOf(0)->SetLinkPercent(static_cast<std::uint32_t>(state.range(0)));
  std::vector<std::uint8_t> requests;
  std::uint32_t replyBytes = 0;
  for (std::uint32_t done = 0; done < kWords;) {
    for (std::uint32_t a = 0; a < kRamWords;) {
      const auto n = static_cast<std::uint8_t>(std::min<std::uint32_t>(62, kRamWords - a));
      std::uint8_t send[zevl2::kUsbMaxPacket];
      std::uint8_t reply[zevl2::kUsbMaxPacket];
      zevl2::UsbRequest r;
      zevl2::UsbBuildRequest(&r, zevl2::kUsbRead, static_cast<std::uint16_t>(0x1000 + a), n,
                             nullptr, reply, send);
      requests.insert(requests.end(), send, send + r.sendLength);
      replyBytes += static_cast<std::uint32_t>(r.replyLength);
      a += n;
      done += n;
    }
  }
  std::vector<std::uint8_t> received(replyBytes);
  for (auto _ : state) {
    std::uint32_t written = 0;
    write(device, requests.data(), static_cast<std::uint32_t>(requests.size()), &written);
    std::uint32_t got = 0;
    while (got < replyBytes) {
      std::uint32_t queued = 0;
      if (queue(device, &queued) != 0) break;
      if (queued == 0) {
        std::this_thread::yield();
        continue;
      }
      std::uint32_t n = 0;
      read(device, received.data() + got, std::min(queued, replyBytes - got), &n);
      got += n;
    }
    benchmark::DoNotOptimize(received.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWords * 2);
  close(device);
}

BENCHMARK(BM_EngineBlockRead)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawTransfer)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
