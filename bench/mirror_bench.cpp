// Applying the update packets of a 64K-word RAM change to a host mirror's copy, against a plain
// copy of the same words. The adapter's RAM window carries 4096 words, so the change is sixteen
// rounds of RAM updates of 62 words over it; once applied straight from the packets and once
// through the ring the reader thread fills and the poller drains. Aim: within five times the
// plain copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "zevl2/Zevl2.h"

namespace {

constexpr std::uint32_t kRamWords = 0x1000;
constexpr std::uint32_t kChangeWords = 0x10000;
constexpr std::uint32_t kWordsPerPacket = 62;

// The packets of the change, back to back as they come off the link.
std::vector<std::uint8_t> ChangePackets() {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t done = 0; done < kChangeWords;) {
    const std::uint32_t at = done % kRamWords;
    const std::uint32_t n = std::min({kWordsPerPacket, kRamWords - at, kChangeWords - done});
    const auto address = static_cast<std::uint16_t>(0x1000 + at);
    bytes.push_back(0xA5);
    bytes.push_back(static_cast<std::uint8_t>((done == 0 ? 0xC0 : 0x40) | n));
    bytes.push_back(static_cast<std::uint8_t>(address));
    bytes.push_back(static_cast<std::uint8_t>(address >> 8));
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto w = static_cast<std::uint16_t>(done + i);
      bytes.push_back(static_cast<std::uint8_t>(w));
      bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    done += n;
  }
  return bytes;
}

struct Copy {
  Copy() : cache(kRamWords, 0) {
    handle.tag = zevl2::kHandleTag;
    handle.mode = 1;
    mirror.handle = &handle;
    mirror.cache = cache.data();
    mirror.ramWords = kRamWords;
    mirror.lock = &lock;
  }
  std::vector<std::uint16_t> cache;
  zevl2::AdapterHandle handle{};
  zevl2::MirrorLock lock;
  zevl2::HostMirror mirror{};
};

void PlainCopy(benchmark::State& state) {
  std::vector<std::uint16_t> source(kChangeWords), target(kRamWords);
  for (std::uint32_t i = 0; i < kChangeWords; ++i) source[i] = static_cast<std::uint16_t>(i);
  for (auto _ : state) {
    for (std::uint32_t done = 0; done < kChangeWords; done += kRamWords) {
      std::memcpy(target.data(), source.data() + done, kRamWords * sizeof(std::uint16_t));
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * kChangeWords);
}

void ApplyPackets(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = ChangePackets();
  Copy c;
  for (auto _ : state) {
    for (std::size_t at = 0; at < bytes.size();) {
      const auto length = static_cast<std::uint32_t>(4 + 2 * (bytes[at + 1] & 0x3F));
      zevl2::UsbApplyUpdate(&c.mirror, bytes.data() + at, length);
      at += length;
    }
    benchmark::DoNotOptimize(c.cache.data());
  }
  state.SetItemsProcessed(state.iterations() * kChangeWords);
  if (c.cache[kRamWords - 1] != static_cast<std::uint16_t>(kChangeWords - 1)) {
    state.SkipWithError("the copy does not hold the last round");
  }
}

void ApplyThroughRing(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = ChangePackets();
  Copy c;
  c.mirror.updateRing = zevl2::CreateUpdateRing();
  if (!c.mirror.updateRing) {
    state.SkipWithError("no ring");
    return;
  }
  for (auto _ : state) {
    for (std::size_t at = 0; at < bytes.size();) {
      const auto length = static_cast<std::uint32_t>(4 + 2 * (bytes[at + 1] & 0x3F));
      zevl2::UpdateRingWrite(c.mirror.updateRing, bytes.data() + at, length);
      at += length;
    }
    while (zevl2::UsbPollUpdates(&c.mirror)) {
    }
    benchmark::DoNotOptimize(c.cache.data());
  }
  state.SetItemsProcessed(state.iterations() * kChangeWords);
  zevl2::FreeUpdateRing(c.mirror.updateRing);
  c.mirror.updateRing = nullptr;
}

BENCHMARK(PlainCopy);
BENCHMARK(ApplyPackets);
BENCHMARK(ApplyThroughRing);

}  // namespace

BENCHMARK_MAIN();
