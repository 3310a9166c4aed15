// The kept results merged per name and configuration for the final report and handed out one
// by one, on a slot of its own (no board needed: the two commands only read the slot's list).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "ResultCompute.h"

namespace devices {
namespace {

ResultEntry Entry(const std::string& name, std::int32_t configuration, std::int32_t checks,
                  std::int32_t errors, std::int32_t code, const std::string& alias = "") {
  ResultEntry e;
  e.name = name;
  e.alias = alias;
  e.configuration = configuration;
  e.checks = checks;
  e.errors = errors;
  e.busyReplies = errors;
  e.resultCode = code;
  e.expectedFlags = 4;
  e.commandText = name + "-cmd";
  e.replyText = name + "-reply";
  return e;
}

class Merging : public ::testing::Test {
 protected:
  // The slot's scratch file goes to the slot library's working folder, that of the first
  // in-process slot of this process: made again here if need be, and removed.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("veskdevices-merging-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
    slot_ = std::make_unique<ResultCompute>();
  }
  void TearDown() override {
    slot_.reset();
    EXPECT_EQ(::chdir("/"), 0);
    std::error_code ignored;
    std::filesystem::remove_all(devices::WorkFolder(), ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
  std::uint16_t Merge() {
    CommandRecord r;
    EXPECT_TRUE(slot_->ResultCommand(33, r));
    return r.buff.Peek(0);
  }
  CommandRecord Next() {
    CommandRecord r;
    r.name = "untouched";
    EXPECT_TRUE(slot_->ResultCommand(32, r));
    return r;
  }
  std::filesystem::path folder_;
  std::unique_ptr<ResultCompute> slot_;
};

TEST_F(Merging, EntriesOfOneNameAndConfigurationAddUp) {
  slot_->keptResults = {Entry("X", 1, 1, 0, 1), Entry("Y", 1, 2, 0, 1, "Игрек"),
                        Entry("X", 1, 1, 1, 0), Entry("X", 2, 1, 0, 1), Entry("X", 1, 3, 0, 1)};
  ASSERT_EQ(Merge(), 3);
  const CommandRecord x1 = Next();
  EXPECT_EQ(x1.name, "X") << "no alias: the name";
  EXPECT_EQ(x1.dop_name, "X-cmd");
  EXPECT_EQ(x1.text3, "X-reply");
  const std::uint16_t words[6] = {1, 0, 4, 5, 1, 1};
  for (int w = 0; w < 6; ++w) EXPECT_EQ(x1.buff.Peek(w), words[w]) << w;
  const CommandRecord y = Next();
  EXPECT_EQ(y.name, "Игрек");
  EXPECT_EQ(y.buff.Peek(1), 1);
  const CommandRecord x2 = Next();
  EXPECT_EQ(x2.buff.Peek(0), 2);
  EXPECT_EQ(x2.buff.Peek(3), 1) << "another configuration stays apart";
  EXPECT_EQ(Next().name, "untouched") << "past the last entry the record stays as it was";
  EXPECT_EQ(Merge(), 3) << "merging again changes nothing and starts the hand-out over";
  EXPECT_EQ(Next().name, "X");
}

// While no merged entry failed, the merged code is that of the later entry: an unchecked entry
// (-1, as the load run leaves it) and a passed one merge into whichever came last.
TEST_F(Merging, TheLaterCodeWinsWhileNothingFailed) {
  struct Case {
    std::int32_t first, later, merged;
  };
  const Case cases[] = {{-1, 1, 1}, {1, -1, 0xFFFF}, {-1, -1, 0xFFFF}, {1, 1, 1},
                        {-1, 0, 0}, {0, 1, 0},       {0, -1, 0}};
  for (const Case& c : cases) {
    slot_->keptResults = {Entry("L", 3, 600, 0, c.first), Entry("L", 3, 1, 0, c.later)};
    ASSERT_EQ(Merge(), 1);
    const CommandRecord l = Next();
    EXPECT_EQ(l.buff.Peek(1), c.merged) << c.first << " then " << c.later;
    EXPECT_EQ(l.buff.Peek(3), 601) << c.first << " then " << c.later;
  }
}

// A long test: counts beyond a 16-bit word show as its largest value, and more results than a
// 16-bit cursor could count are all handed out.
TEST_F(Merging, LongTestsKeepTheirCountsAndEveryResult) {
  slot_->keptResults = {Entry("big", 1, 40000, 0, 1), Entry("big", 1, 40000, 30000, 0)};
  constexpr int kMany = 70000;
  for (int i = 0; i < kMany; ++i)
    slot_->keptResults.push_back(Entry(std::to_string(i), 0, 1, 0, 1));
  EXPECT_EQ(Merge(), 0xFFFF);
  const CommandRecord big = Next();
  EXPECT_EQ(big.buff.Peek(3), 0xFFFF);
  EXPECT_EQ(big.buff.Peek(4), 30000);
  EXPECT_EQ(big.buff.Peek(1), 0);
  CommandRecord last;
  for (int i = 0; i < kMany; ++i) last = Next();
  EXPECT_EQ(last.name, std::to_string(kMany - 1));
  EXPECT_EQ(Next().name, "untouched");
}

// The names of numbered criteria sets count from "0" on each slot of its own.
TEST_F(Merging, SetNamesCountFromZeroOnEachSlot) {
  EXPECT_EQ(slot_->NextSequenceName(), "0");
  EXPECT_EQ(slot_->NextSequenceName(), "1");
  ResultCompute other;
  EXPECT_EQ(other.NextSequenceName(), "0");
  EXPECT_EQ(slot_->NextSequenceName(), "2");
  EXPECT_EQ(other.NextSequenceName(), "1");
}

}  // namespace
}  // namespace devices
