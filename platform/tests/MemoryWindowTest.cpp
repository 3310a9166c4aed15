// The window accessor and a handle's hold on its windows: a held access answers exactly what
// the accessor answers, inside a window, across its end and outside every window, and a held
// window outlives its unmapping until the hold is cleared.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kplatform/MemoryWindow.h"

namespace {

// Plain memory that counts the block calls it serves, so a test can tell a run served at once
// from a word-by-word one.
class Memory : public platform::WindowTarget {
 public:
  explicit Memory(std::uint32_t bytes) : words_(bytes / 2) {
    for (std::size_t i = 0; i < words_.size(); ++i)
      words_[i] = static_cast<std::uint16_t>(0x1000 + i);
  }
  std::uint16_t Read16(std::uint32_t offset) override { return words_[offset / 2]; }
  void Write16(std::uint32_t offset, std::uint16_t value) override { words_[offset / 2] = value; }
  void ReadBlock16(std::uint32_t offset, std::uint16_t* words, std::uint32_t count) override {
    ++blockCalls;
    WindowTarget::ReadBlock16(offset, words, count);
  }
  void ReadRepeated16(std::uint32_t offset, std::uint16_t* words, std::uint32_t count) override {
    ++repeatCalls;
    WindowTarget::ReadRepeated16(offset, words, count);
  }
  int blockCalls = 0;
  int repeatCalls = 0;

 private:
  std::vector<std::uint16_t> words_;
};

class MemoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_ = std::make_shared<Memory>(64);
    token_ = platform::MapWindow(memory_, 64);
    ASSERT_NE(token_, 0u);
    hold_.Add(token_);
    ASSERT_EQ(hold_.Count(), 1u);
  }
  void TearDown() override {
    hold_.Clear();
    platform::UnmapWindow(token_);
  }
  std::shared_ptr<Memory> memory_;
  std::uint32_t token_ = 0;
  platform::WindowHold hold_;
};

TEST_F(MemoryWindowTest, HeldAccessesAnswerWhatTheAccessorAnswers) {
  // Offsets inside, at the last word, straddling the end, past it, and in an unmapped slot.
  const std::uint32_t unmapped = 0xFE000000u;
  const std::uint32_t addresses[] = {token_,      token_ + 2,      token_ + 62, token_ + 63,
                                     token_ + 64, token_ + 0x1000, unmapped,    0};
  for (const std::uint32_t a : addresses) {
    SCOPED_TRACE(a);
    EXPECT_EQ(hold_.Read16(a), platform::WindowRead16(a));
    EXPECT_EQ(hold_.Read32(a), platform::WindowRead32(a));
  }
  EXPECT_EQ(hold_.Read16(token_ + 4), 0x1002);
  EXPECT_EQ(hold_.Read32(token_ + 60), 0x101F101Eu);
  EXPECT_EQ(hold_.Read32(token_ + 62), 0u);  // the upper word would lie past the window

  hold_.Write16(token_ + 6, 0xBEEF);
  hold_.Write32(token_ + 8, 0x12345678u);
  hold_.Write16(token_ + 64, 0xDEAD);  // past the end: written nowhere
  EXPECT_EQ(platform::WindowRead16(token_ + 6), 0xBEEF);
  EXPECT_EQ(platform::WindowRead16(token_ + 8), 0x5678);
  EXPECT_EQ(platform::WindowRead16(token_ + 10), 0x1234);
}

TEST_F(MemoryWindowTest, ABlockInsideTheWindowIsServedAtOnceAndOneAcrossItsEndWordByWord) {
  std::uint16_t words[4] = {};
  hold_.ReadBlock16(token_ + 4, words, 4);
  EXPECT_EQ(memory_->blockCalls, 1);
  EXPECT_EQ(words[0], 0x1002);
  EXPECT_EQ(words[3], 0x1005);

  // The last two words exist, the next two read 0, as the accessor reads them.
  std::uint16_t across[4] = {1, 1, 1, 1};
  std::uint16_t expected[4] = {};
  hold_.ReadBlock16(token_ + 60, across, 4);
  platform::WindowReadBlock16(token_ + 60, expected, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(across[i], expected[i]) << i;
  EXPECT_EQ(across[1], 0x101F);
  EXPECT_EQ(across[2], 0);

  const std::uint16_t out[3] = {7, 8, 9};
  hold_.WriteBlock16(token_ + 62, out, 3);  // only the first word lies in the window
  EXPECT_EQ(platform::WindowRead16(token_ + 62), 7);
}

TEST_F(MemoryWindowTest, RepeatedReadsAnswerWhatSingleReadsAnswerAndGoToTheTargetAtOnce) {
  // Inside, at the last word, straddling the end, past it, in an unmapped slot.
  struct Case {
    std::uint32_t address;
    int targetCalls;  // 1: served by the window at once; 0: the accessor's word path
  };
  const Case cases[] = {{token_ + 4, 1},  {token_ + 62, 1}, {token_ + 63, 0},
                        {token_ + 64, 0}, {0xFE000000u, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    memory_->repeatCalls = 0;
    std::uint16_t words[5] = {0x5555, 0x5555, 0x5555, 0x5555, 0x5555};
    hold_.ReadRepeated16(c.address, words, 5);
    for (const std::uint16_t w : words) EXPECT_EQ(w, hold_.Read16(c.address));
    EXPECT_EQ(memory_->repeatCalls, c.targetCalls);
  }
  std::uint16_t none[1] = {0x5555};
  hold_.ReadRepeated16(token_ + 4, none, 0);
  EXPECT_EQ(none[0], 0x5555);
  EXPECT_EQ(hold_.Read16(token_ + 62), 0x101F);
}

TEST_F(MemoryWindowTest, AHeldWindowOutlivesItsUnmappingUntilTheHoldIsCleared) {
  std::weak_ptr<Memory> watch = memory_;
  memory_.reset();
  platform::UnmapWindow(token_);
  EXPECT_EQ(platform::WindowRead16(token_ + 2), 0);  // the accessor no longer reaches it
  EXPECT_EQ(hold_.Read16(token_ + 2), 0x1001);       // the open handle still does
  EXPECT_FALSE(watch.expired());
  hold_.Clear();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(hold_.Read16(token_ + 2), 0);
}

TEST(WindowHold, AddsNothingForTokenZeroAnUnmappedSlotOrASlotHeldAlready) {
  platform::WindowHold hold;
  hold.Add(0);
  hold.Add(0xFD000000u);
  EXPECT_EQ(hold.Count(), 0u);
  auto memory = std::make_shared<Memory>(16);
  const std::uint32_t token = platform::MapWindow(memory, 16);
  ASSERT_NE(token, 0u);
  hold.Add(token);
  hold.Add(token + 8);  // the same slot
  EXPECT_EQ(hold.Count(), 1u);
  hold.Clear();
  platform::UnmapWindow(token);
}

// Each held window answers for its own slot only, and a cleared hold can take its windows
// again.
TEST(WindowHold, ServesEachAddressFromTheWindowOfItsSlot) {
  auto first = std::make_shared<Memory>(16);
  auto second = std::make_shared<Memory>(32);
  auto unheld = std::make_shared<Memory>(16);
  const std::uint32_t a = platform::MapWindow(first, 16);
  const std::uint32_t b = platform::MapWindow(second, 32);
  const std::uint32_t c = platform::MapWindow(unheld, 16);
  ASSERT_TRUE(a != 0 && b != 0 && c != 0);
  second->Write16(4, 0xB002);
  unheld->Write16(4, 0xC002);
  platform::WindowHold hold;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    hold.Add(b);
    hold.Add(a);
    ASSERT_EQ(hold.Count(), 2u);
    EXPECT_EQ(hold.Read16(a + 4), 0x1002);
    EXPECT_EQ(hold.Read16(b + 4), 0xB002);
    EXPECT_EQ(hold.Read16(b + 30), 0x100F);
    EXPECT_EQ(hold.Read16(a + 30), 0);      // past the smaller window's end
    EXPECT_EQ(hold.Read16(c + 4), 0xC002);  // through the accessor
    hold.Clear();
    EXPECT_EQ(hold.Count(), 0u);
  }
  for (const std::uint32_t t : {a, b, c}) platform::UnmapWindow(t);
}

}  // namespace
