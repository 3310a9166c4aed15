// The program's frame and block table.
#include <gtest/gtest.h>

#include "RunTestSupport.h"
#include "kengine/Order.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

class OrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    InstallProject(folder, {});
  }
  void TearDown() override { ResetEngine(); }

  // A program of processor records with these command numbers (0 = a plain record).
  Order Build(std::initializer_list<unsigned> numbers) {
    std::vector<kshared::CommandRecord> records;
    for (unsigned n : numbers) records.push_back(Record(n, kshared::PROCESSOR));
    Order order;
    EXPECT_TRUE(order.Build(records));
    return order;
  }
  static const BlockEntry& At(const Order& o, int index) {
    for (const auto& b : o.Blocks()) {
      if (b.index == index) return b;
    }
    static BlockEntry none{-1, 0, 0, -1, false, false};
    return none;
  }
  WorkFolder folder;
};

TEST_F(OrderTest, FramesTheRecordsBetweenChannelSelectAndStop) {
  Order o = Build({0, 0, 0});
  ASSERT_EQ(o.Count(), 5u);
  EXPECT_EQ(o.GetCounter(), 0u);
  EXPECT_EQ(o.Records()[0].command, kshared::kChannelASelect);
  EXPECT_EQ(o.Records()[0].name, "текущий канал А");
  EXPECT_EQ(o.Records()[0].tag, "-order-");
  EXPECT_EQ(o.Records()[4].command, kshared::kStopRecordWord);
  EXPECT_EQ(o.Records()[4].name, "Команда остановки процессора");
  EXPECT_EQ(o.Records()[4].tag, "-order-");
  EXPECT_FALSE(o.Build({}));  // built twice

  for (int i = 0; i < 10; ++i) o.Next();
  EXPECT_EQ(o.GetCounter(), 4u);
  EXPECT_FALSE(o.JumpTo(5));
  EXPECT_TRUE(o.JumpTo(0));
  o.Back();
  EXPECT_EQ(o.GetCounter(), 0u);
  o.Clear();
  EXPECT_EQ(o.Current(), nullptr);
}

TEST_F(OrderTest, ChannelBSelectsChannelB) {
  Register::Instance().GetProject()->configuration.currentChannel = false;
  Order o = Build({});
  EXPECT_EQ(o.Records()[0].command, kshared::kChannelBSelect);
  EXPECT_EQ(o.Records()[0].name, "текущий канал Б");
}

TEST_F(OrderTest, BlockTargets) {
  // IF at 1, its end at 3, ELSE at 4, its end at 6.
  Order a = Build({16, 0, 19, 34, 0, 19});
  EXPECT_EQ(At(a, 1).target, 4);
  EXPECT_EQ(At(a, 3).target, 7);
  EXPECT_EQ(At(a, 4).target, 7);
  // IF without ELSE.
  Order b = Build({16, 0, 19});
  EXPECT_EQ(At(b, 1).target, 4);
  // WHILE at 2, its end at 5.
  Order c = Build({0, 21, 0, 0, 19});
  EXPECT_EQ(At(c, 2).target, 6);
  EXPECT_EQ(At(c, 5).target, 2);
  EXPECT_TRUE(At(c, 5).loopEnd);
  // BREAK inside an IF inside a CYCLE_UNDER: one past the loop's end.
  Order d = Build({32, 16, 38, 19, 0, 19, 0});
  EXPECT_EQ(At(d, 3).target, 7);
  EXPECT_EQ(At(d, 6).target, 1);
  // Unresolved: a block without its end keeps index + 1.
  Order e = Build({21, 0});
  EXPECT_EQ(At(e, 1).target, 2);
}

TEST_F(OrderTest, WithoutProjectNothingIsBuilt) {
  ResetEngine();
  Order o;
  EXPECT_FALSE(o.Build({Record(1, kshared::PROCESSOR)}));
  EXPECT_EQ(o.Current(), nullptr);
}

}  // namespace

}  // namespace kengine
