// A mirrored USB adapter whose update stream is applied on the reader thread while two callers
// write, flush and read through the same mirror. Also run under ThreadSanitizer (label tsan).
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "UsbFixture.h"

namespace zevl2::testing {
namespace {

using MirrorThreadsTest = UsbBench;

TEST_F(MirrorThreadsTest, ReaderThreadAndTwoCallersShareTheMirror) {
  ASSERT_TRUE(StartUsb(UsbSection("KU3201")));
  AdapterHandle* h = OpenAdapter(kFirstUsb);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(SetMode(h, 1), kOk);
  ASSERT_EQ(SetRegisterBits(h, BitCode(7, 0x8000), 1), kOk);
  ASSERT_EQ(EnableMirror(h), kOk);
  HostMirror* m = GetMirrorRecord(h);
  ASSERT_NE(m, nullptr);
  const std::uint32_t mode = SetMirrorOption(kApplyAtOnce);
  ASSERT_EQ(StartUpdateStream(h), kOk);

  constexpr int kRounds = 60;
  constexpr std::uint16_t kWriterArea = 0x0800, kReaderArea = 0x0A00, kBoardArea = 0x0C00;
  constexpr std::uint16_t kWords = 64;
  std::atomic<bool> stop{false};
  // The board changes an area of its own, which comes back as update packets.
  std::thread board([&] {
    for (std::uint16_t k = 1; !stop.load(); ++k) {
      for (std::uint16_t i = 0; i < kWords; ++i) {
        UsbBoard(0).WriteRam(kBoardArea + i, static_cast<std::uint16_t>(k + i));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::atomic<int> writerFailures{0}, readerFailures{0};
  std::thread writer([&] {
    std::vector<std::uint16_t> words(kWords), back(kWords);
    for (int r = 0; r < kRounds; ++r) {
      for (std::uint16_t i = 0; i < kWords; ++i) words[i] = static_cast<std::uint16_t>(r * 100 + i);
      if (WriteRamBlock(h, kWriterArea, words.data(), kWords) != kOk) ++writerFailures;
      if (FlushMirrorWrites(h) != kOk) ++writerFailures;
      // The adapter echoes host writes as update packets too: an echo of an earlier round may
      // still be on its way, so only the answer is checked here and the words at the end.
      if (ReadRamBlock(h, kWriterArea, back.data(), kWords) != kOk) ++writerFailures;
    }
  });
  std::thread reader([&] {
    std::vector<std::uint16_t> back(kWords);
    for (int r = 0; r < kRounds; ++r) {
      if (QueueMirrorRangeRead(h, kReaderArea, kWords) != kOk) ++readerFailures;
      if (FlushMirrorReads(h) != kOk) ++readerFailures;
      if (ReadRamBlock(h, kReaderArea, back.data(), kWords) != kOk) ++readerFailures;
      UsbPollUpdates(m);
    }
  });
  writer.join();
  reader.join();
  stop = true;
  board.join();
  EXPECT_EQ(writerFailures.load(), 0);
  EXPECT_EQ(readerFailures.load(), 0);
  // Every change of the board reaches the copy, and the writer's last round the board and the
  // copy.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool equal = false;
  while (!equal && std::chrono::steady_clock::now() < end) {
    while (UsbPollUpdates(m)) {
    }
    MirrorLockGuard guard(m->lock);
    equal = true;
    for (const std::uint16_t area : {kBoardArea, kWriterArea}) {
      for (std::uint16_t i = 0; i < kWords; ++i) {
        equal = equal && m->cache[area + i] == UsbBoard(0).ReadRam(area + i);
      }
    }
    guard.Leave();
    if (!equal) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(equal);
  for (std::uint16_t i = 0; i < kWords; ++i) {
    EXPECT_EQ(UsbBoard(0).ReadRam(kWriterArea + i), (kRounds - 1) * 100 + i) << i;
  }
  EXPECT_EQ(StopUpdateStream(h), kOk);
  SetMirrorOption(mode);
  CloseAdapter(h);
}

}  // namespace
}  // namespace zevl2::testing
