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
  // BREAK right inside the inner of two WHILEs: one past the inner loop's end, not the outer's.
  Order f = Build({21, 21, 38, 19, 19});
  EXPECT_EQ(At(f, 3).target, 5);
  // Unresolved: a block without its end keeps index + 1 (and Build refuses such a program).
  Order e;
  e.ClearBlocks();
  e.NoteBlock(Record(21, kshared::PROCESSOR), 1);
  e.NoteBlock(Record(0, kshared::PROCESSOR), 2);
  EXPECT_FALSE(e.ResolveBlocks());
  EXPECT_EQ(At(e, 1).target, 2);
}

// Blocks that do not pair would send the run's jumps elsewhere than written (an end closing
// nothing makes every block after it pair one level off): the program is refused, naming the
// record, and the order stays empty and unbuilt, so it can take another program.
TEST_F(OrderTest, BlocksThatDoNotPairAreRefused) {
  const struct {
    std::vector<unsigned> numbers;
    std::string refusal;
  } cases[] = {
      {{19}, "Конец блока без начала: запись 1 программы"},
      {{16, 19, 0, 19}, "Конец блока без начала: запись 4 программы"},
      // A false IF around a refused IF whose end was kept: that end closed the outer IF.
      {{16, 100, 19, 0, 19}, "Конец блока без начала: запись 5 программы"},
      {{21, 19, 19, 21, 19}, "Конец блока без начала: запись 3 программы"},
      {{21, 0}, "WHILE без конца блока: запись 1 программы"},
      {{16}, "IF без конца блока: запись 1 программы"},
      {{32, 16, 19}, "CYCLE_UNDER без конца блока: запись 1 программы"},
      {{34, 0}, "ELSE без конца блока: запись 1 программы"},
      {{16, 19, 34}, "ELSE без конца блока: запись 3 программы"},
      {{38}, "BREAK вне цикла: запись 1 программы"},
      {{16, 38, 19}, "BREAK вне цикла: запись 2 программы"},
      {{21, 19, 38}, "BREAK вне цикла: запись 3 программы"},
  };
  std::vector<kshared::CommandRecord> paired;
  for (unsigned n : {21u, 16u, 38u, 19u, 19u}) paired.push_back(Record(n, kshared::PROCESSOR));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    std::vector<kshared::CommandRecord> records;
    for (unsigned n : c.numbers) records.push_back(Record(n, kshared::PROCESSOR));
    Order o;
    EXPECT_FALSE(o.Build(records));
    EXPECT_EQ(o.Refusal(), c.refusal);
    EXPECT_FALSE(o.IsBuilt());
    EXPECT_EQ(o.Count(), 0u);
    EXPECT_EQ(o.Current(), nullptr);
    // Not built, it takes a program whose blocks pair, and forgets the refusal.
    EXPECT_TRUE(o.Build(paired));
    EXPECT_EQ(o.Refusal(), "");
    EXPECT_EQ(o.Count(), paired.size() + 2);
  }
}

TEST_F(OrderTest, WithoutProjectNothingIsBuilt) {
  ResetEngine();
  Order o;
  EXPECT_FALSE(o.Build({Record(1, kshared::PROCESSOR)}));
  EXPECT_EQ(o.Current(), nullptr);
}

}  // namespace

}  // namespace kengine
