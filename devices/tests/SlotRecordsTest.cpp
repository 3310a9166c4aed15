/*
 * Checks the record tables in memory, with no device or command behind them. Each test fills a
 * local table through Add and then asks it by name, id or tag. The expected answers fix how a
 * duplicate and a miss are resolved, and what remains after Clear or PopBack.
 */
#include <gtest/gtest.h>

#include "SlotRecords.h"

namespace devices {
namespace {

TEST(MessageEntryTable, LookupsAnswerTheOldestEntryOrNone) {
  MessageEntryTable t;
  EXPECT_EQ(t.IdByName("a"), -1);
  EXPECT_EQ(t.NameById(0), "");
  EXPECT_EQ(t.FlagsById(0), 0);
  t.Add({"a", "", 1, 0, 0, 0});
  t.Add({"b", "", 2, 2, 1, 8});
  // The second "a" is hidden from a search by name, which answers 0 from the first, but its flags
  // 4 are still found under id 3.
  t.Add({"a", "", 3, 3, 1, 4});
  t.Add({"c", "", 4, 2, 1, 16});
  EXPECT_EQ(t.IdByName("a"), 0);
  EXPECT_EQ(t.IdByName("c"), 2);
  EXPECT_EQ(t.IdByName("z"), -1);
  EXPECT_EQ(t.NameById(2), "b");
  EXPECT_EQ(t.FlagsById(2), 8);
  EXPECT_EQ(t.FlagsById(3), 4);
  EXPECT_EQ(t.NameById(7), "");
  MessageEntry fresh;
  EXPECT_EQ(fresh.injected, 0);
  EXPECT_EQ(fresh.injectedWords, 0);
}

TEST(MessageEntryTable, ClearedAndTakenBackEntriesAreGoneAndARefilledOneIsNew) {
  MessageEntryTable t;
  t.Add({"a", "x", 1, 0, 1, 8});
  t.Add({"b", "y", 2, 1, 1, 16});
  t.PopBack();
  EXPECT_EQ(t.Size(), 1u);
  EXPECT_EQ(t.IdByName("b"), -1);
  EXPECT_EQ(t.FlagsById(1), 0);
  t.Clear();
  EXPECT_TRUE(t.Empty());
  EXPECT_EQ(t.IdByName("a"), -1);
  EXPECT_EQ(t.NameById(0), "");
  EXPECT_EQ(t.begin(), t.end());
  // The entries the old ones stood in hold the new texts and nothing injected.
  t.Add(std::string("c"), std::string(), 3, 5);
  t.Add(std::string("d"), std::string("z"), 4, 6);
  ASSERT_EQ(t.Size(), 2u);
  EXPECT_EQ(t.Back().name, "d");
  EXPECT_EQ(t[0].name, "c");
  EXPECT_EQ(t[0].secondText, "");
  EXPECT_EQ(t[0].configuration, 3);
  EXPECT_EQ(t[0].number, 5);
  EXPECT_EQ(t[0].injected, 0);
  EXPECT_EQ(t[0].injectedWords, 0);
  EXPECT_EQ(t[1].secondText, "z");
  // The second place held flags 16 before the clear, so 0 here shows that the four-argument Add
  // leaves no old flags behind.
  EXPECT_EQ(t.FlagsById(6), 0);
  EXPECT_EQ(t.IdByName("b"), -1);
  EXPECT_EQ(t.end() - t.begin(), 2);
}

TEST(TaggedValueTable, ByTagAndNameThenCleared) {
  TaggedValueTable t;
  // Combine takes the low word first: 0x0001 * 65536 + 0x0002 = 65538. The later 99 under the same
  // tag and name must not replace it.
  t.Add({"x", 1, 0, TaggedValue::Combine(0x0002, 0x0001)});
  t.Add({"y", 2, 0, TaggedValue::Combine(0xFFFF, 0xFFFF)});
  t.Add({"x", 1, 0, 99});
  EXPECT_EQ(t.ValueByTag(1), 65536 + 2);
  EXPECT_EQ(t.ValueByTag(2), -1) << "words 2 and 3 are read as one signed number";
  EXPECT_EQ(t.ValueByTag(4), 0);
  EXPECT_EQ(t.ValueByName("x"), 65538);
  EXPECT_EQ(t.ValueByName("q"), 0);
  t.Clear();
  EXPECT_EQ(t.ValueByTag(1), 0);
  EXPECT_TRUE(t.Empty());
}

TEST(ResultEntry, StartsUnchecked) {
  ResultEntry e;
  EXPECT_EQ(e.resultCode, -1);
  EXPECT_EQ(e.checks + e.errors + e.busyReplies + e.configuration + e.expectedFlags, 0);
}

}  // namespace
}  // namespace devices
