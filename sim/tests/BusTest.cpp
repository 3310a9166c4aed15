// The bus on its own: how a word sent meets the words before it on its channel, whether they
// are still in flight or were delivered already.
#include <gtest/gtest.h>

#include <vector>

#include "kbench/Bus.h"

namespace kbench {
namespace {

using wire::BusWord;
using wire::Outgoing;
using wire::Tick;
using wire::WordError;

constexpr Tick kWord = wire::kTicksPerWord;

Outgoing Clean(std::uint16_t value, int channel) {
  Outgoing o;
  o.value = value;
  o.channel = channel;
  return o;
}

struct TwoWords {
  const char* name;
  bool deliverFirst;  // the first word is delivered before the second is sent
  int secondChannel;
  Tick secondStart;
  std::uint16_t secondInjection;
  WordError first;  // as delivered
  WordError second;
  Tick secondEnd;
};

class BusTwoWords : public ::testing::TestWithParam<TwoWords> {};

TEST_P(BusTwoWords, SecondWordMeetsTheFirst) {
  const TwoWords& c = GetParam();
  Bus bus;
  std::vector<BusWord> heard;
  bus.SetObserver([&heard](const BusWord& w) { heard.push_back(w); });
  EXPECT_EQ(bus.Transmit(Bus::kTesterSource, Clean(0x1234, 0), 0), kWord);
  if (c.deliverFirst) bus.DeliverUntil(kWord);
  Outgoing second = Clean(0x5678, c.secondChannel);
  second.injection = c.secondInjection;
  EXPECT_EQ(bus.Transmit(Bus::kTesterSource, second, c.secondStart), c.secondEnd);
  bus.Drain();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].value, 0x1234);
  EXPECT_EQ(heard[0].error, c.first);
  EXPECT_EQ(heard[1].value, 0x5678);
  EXPECT_EQ(heard[1].channel, c.secondChannel);
  EXPECT_EQ(heard[1].start, c.secondStart);
  EXPECT_EQ(heard[1].error, c.second);
  EXPECT_EQ(bus.WordCount(), 2u);
  EXPECT_EQ(bus.BusyUntil(c.secondChannel),
            std::max(c.secondEnd, c.secondChannel == 0 ? kWord : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BusTwoWords,
    ::testing::Values(
        // Nothing is in flight any more, but the channel is still busy: the second word collides.
        TwoWords{"delivered_overlap", true, 0, kWord - 1, 0, WordError::None, WordError::Collision,
                 2 * kWord - 1},
        TwoWords{"delivered_after", true, 0, kWord, 0, WordError::None, WordError::None, 2 * kWord},
        TwoWords{"delivered_other_channel", true, 1, 10, 0, WordError::None, WordError::None,
                 10 + kWord},
        // Both words in flight: each spoils the other.
        TwoWords{"flight_overlap", false, 0, 10, 0, WordError::Collision, WordError::Collision,
                 10 + kWord},
        TwoWords{"flight_other_channel", false, 1, 10, 0, WordError::None, WordError::None,
                 10 + kWord},
        // A parameter word that shortens the word by three bit times: sent into a free channel
        // it is received in error and ends early.
        TwoWords{"delivered_parameter", true, 0, 2 * kWord, 0xC001, WordError::None,
                 WordError::BitCount, 3 * kWord - 3 * 2 * wire::kTicksPerCell}),
    [](const ::testing::TestParamInfo<TwoWords>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kbench
