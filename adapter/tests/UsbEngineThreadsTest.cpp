// Three callers share one adapter's request engine with its reader thread: every chain gets
// its own replies, whatever the others do. Also run under ThreadSanitizer (label tsan).
#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "UsbFixture.h"

namespace zevl2::testing {
namespace {

using UsbEngineThreadsTest = UsbBench;

// Far longer than any chain here takes, yet a bound: a chain that never goes out fails its
// caller by name instead of holding the test until its time limit.
constexpr std::uint32_t kChainWaitMs = 10000;

struct Packet {
  UsbRequest request;
  std::uint8_t send[kUsbMaxPacket];
  std::uint8_t reply[kUsbMaxPacket];
  std::uint16_t words[kUsbMaxWords];
};

// One chain of `count` packets over the caller's own RAM area: writes of a pattern, or reads.
std::vector<std::unique_ptr<Packet>> MakeChain(std::uint8_t kind, std::uint16_t base, int count,
                                               std::uint16_t pattern) {
  std::vector<std::unique_ptr<Packet>> chain;
  for (int k = 0; k < count; ++k) {
    auto p = std::make_unique<Packet>();
    for (int w = 0; w < kUsbMaxWords; ++w) {
      p->words[w] = static_cast<std::uint16_t>(pattern + k * kUsbMaxWords + w);
    }
    UsbBuildRequest(&p->request, kind,
                    static_cast<std::uint16_t>(kUsbRamBase + base + k * kUsbMaxWords), kUsbMaxWords,
                    p->words, p->reply, p->send);
    if (!chain.empty()) chain.back()->request.next = &p->request;
    chain.push_back(std::move(p));
  }
  return chain;
}

TEST_F(UsbEngineThreadsTest, ThreeCallersGetTheirOwnReplies) {
  ASSERT_TRUE(StartUsb(UsbSection("A1")));
  AdapterHandle* h = OpenAdapter(kFirstUsb);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  const std::int32_t adapter = h->localIndex;
  constexpr int kCallers = 3;
  constexpr int kRounds = 60;
  constexpr int kArea = 0x500;  // words per caller; five packets fit
  std::array<int, kCallers> failures{};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      const auto base = static_cast<std::uint16_t>(c * kArea);
      for (int round = 0; round < kRounds; ++round) {
        const int packets = 1 + (round + c) % 5;
        const auto pattern = static_cast<std::uint16_t>(c * 0x4000 + round * 0x100);
        auto write = MakeChain(kUsbWrite, base, packets, pattern);
        if (UsbTransact(adapter, &write.front()->request, kChainWaitMs) != kOk) ++failures[c];
        for (const auto& p : write) failures[c] += p->request.result != kOk;
        auto read = MakeChain(kUsbRead, base, packets, 0);
        if (UsbTransact(adapter, &read.front()->request, kChainWaitMs) != kOk) ++failures[c];
        for (int k = 0; k < packets; ++k) {
          const UsbRequest& r = read[k]->request;
          if (r.result != kOk) {
            ++failures[c];
            continue;
          }
          std::uint16_t words[kUsbMaxWords];
          UsbCopyReplyWords(&r, words);
          for (int w = 0; w < kUsbMaxWords; ++w) {
            failures[c] += words[w] != static_cast<std::uint16_t>(pattern + k * kUsbMaxWords + w);
          }
        }
        if (failures[c] != 0) break;  // one failed round says it; the rest would wait again
      }
    });
  }
  for (std::thread& t : callers) t.join();
  for (int c = 0; c < kCallers; ++c) EXPECT_EQ(failures[c], 0) << "caller " << c;
  UsbLinkCounters counters{};
  ASSERT_EQ(UsbGetLinkCounters(h, &counters), kOk);
  EXPECT_EQ(counters.unmatchedReplies, 0u);
  EXPECT_EQ(CloseAdapter(h), kOk);
}

}  // namespace
}  // namespace zevl2::testing
