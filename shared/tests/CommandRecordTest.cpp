/*
 * Pins down the word buffer, the record that holds it, and the bit fields of command words and
 * device codes, mostly against literal values. Filled and ExpectCopied work as a pair: one gives
 * the members distinctive values, the other checks what a copy or move must carry over. The
 * library status stays out of that shared check because construction and assignment treat it
 * differently. Each test builds its own objects, so they can run in any order.
 */
#include "kshared/CommandRecord.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

using namespace kshared;

namespace {

// At raises the count to index + 1: index 44 gives 45. Indices 45, -1 and 1000 all resolve to one
// shared word and leave the count at 0.
TEST(WordBufferTest, AtRaisesCountUpToTheLastWordAndSpareLeavesItAlone) {
  struct Case {
    int index;
    std::uint16_t countAfter;
    bool spare;
  };
  const Case cases[] = {
      {0, 1, false}, {5, 6, false}, {44, 45, false}, {45, 0, true}, {-1, 0, true}, {1000, 0, true},
  };
  for (const auto& c : cases) {
    WordBuffer b;
    std::uint16_t& w = b.At(c.index);
    EXPECT_EQ(b.Count(), c.countAfter) << "index " << c.index;
    w = 0xBEEF;
    if (c.spare) {
      // Comparing addresses shows that every outside index reaches the same word; the loop below
      // then shows that the write touched no ordinary word.
      EXPECT_EQ(&w, &b.At(45)) << "index " << c.index << " must land on the spare word";
      for (int i = 0; i < kRecordWords; ++i) EXPECT_EQ(b.Peek(i), 0) << i;
    } else {
      EXPECT_EQ(b.Peek(c.index), 0xBEEF);
    }
  }
}

// At(9) sets the count to 10. At(2) alone would need only 3, so the count keeps the highest index
// reached.
TEST(WordBufferTest, CountNeverGoesDown) {
  WordBuffer b;
  b.At(9);
  b.At(2);
  EXPECT_EQ(b.Count(), 10);
}

TEST(WordBufferTest, AssignmentCopiesWordsAndCountButNotTheSpare) {
  WordBuffer a;
  a.At(3) = 7;
  a.At(45) = 99;
  WordBuffer b;
  b.At(10) = 1;
  b = a;
  EXPECT_EQ(b.Count(), 4);
  EXPECT_EQ(b.Peek(3), 7);
  // Word 10 was set in the target and lies beyond the source's count of 4, so assignment must
  // replace all words, not just the counted ones.
  EXPECT_EQ(b.Peek(10), 0);
  EXPECT_EQ(b.Peek(45), 0);
  b = b;  // self-assignment leaves it alone
  EXPECT_EQ(b.Count(), 4);
}

// A loop of At calls serves as the reference for Put, including where a run leaves the buffer.
TEST(WordBufferTest, PutSetsWhatAtSetsWordByWord) {
  // Inside, up to the last word, across it onto the spare word, from the spare on, negative.
  struct Case {
    int first;
    int n;
  };
  // For {40, 8}, words 40 to 44 take the first five values and the other three land on the spare
  // word in turn, leaving 0x107 there. For {-1, 2}, the first value goes to the spare word and the
  // second to word 0.
  const Case cases[] = {{8, 32}, {0, 45}, {40, 5}, {40, 8}, {44, 2}, {45, 3}, {-1, 2}, {3, 0}};
  std::uint16_t words[45];
  for (int k = 0; k < 45; ++k) words[k] = static_cast<std::uint16_t>(0x100 + k);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " " << c.n);
    WordBuffer put, at;
    // Starting with a count of 3 shows whether Put wrongly lowers it, as {3, 0} and {45, 3} must
    // leave it unchanged.
    put.At(2) = at.At(2) = 0x22;
    put.Put(c.first, words, c.n);
    for (int k = 0; k < c.n; ++k) at.At(c.first + k) = words[k];
    EXPECT_EQ(put.Count(), at.Count());
    // The bound is inclusive so that the spare word is compared too.
    for (int i = 0; i <= kRecordWords; ++i) EXPECT_EQ(put.Peek(i), at.Peek(i)) << i;
  }
}

// Unlike At, SetCount can lower the count: from 11 it goes to 0 or 3. Values above 45 are clamped.
TEST(WordBufferTest, SetCountStopsAtTheLastWord) {
  struct Case {
    std::uint16_t set;
    std::uint16_t count;
  };
  const Case cases[] = {{0, 0}, {3, 3}, {44, 44}, {45, 45}, {46, 45}, {0xFFFF, 45}};
  for (const Case& c : cases) {
    WordBuffer b;
    b.At(10);
    b.SetCount(c.set);
    EXPECT_EQ(b.Count(), c.count) << c.set;
  }
}

TEST(CommandRecordTest, FreshRecordDefaults) {
  CommandRecord r;
  EXPECT_EQ(r.id, -1);
  EXPECT_EQ(r.Command(), 0u);
  EXPECT_EQ(r.buff.Count(), 0);
  EXPECT_TRUE(r.name.empty() && r.dop_name.empty() && r.text3.empty() && r.tag.empty());
  EXPECT_EQ(r.VALUE.Int, 0);
  EXPECT_EQ(r.VALUE.Long, 0);
  r.buff.At(5);
  EXPECT_EQ(r.buff.Count(), 6);
}

CommandRecord Filled() {
  CommandRecord r;
  r.buff.At(0) = 1;
  r.buff.At(7) = 0x1234;
  // The spare word and libStatus get non-zero values so that a copy which wrongly carried them
  // would be noticed.
  r.buff.At(45) = 0x5555;
  r.id = 3;
  r.SetCommand(0x1214F101);
  r.name = "имя";
  r.dop_name = "dop";
  r.text3 = "t3";
  r.VALUE.Int = -5;
  r.VALUE.Long = 0x7FFFFFFF;
  const std::uint32_t snan = 0x7F800001u;  // signalling NaN
  // Copying the bytes avoids a floating-point load, which on some hardware turns a signalling NaN
  // into a quiet one.
  std::memcpy(&r.VALUE.Float, &snan, 4);
  r.libStatus = 42;
  r.tag = "MESSAGE";
  return r;
}

void ExpectCopied(const CommandRecord& c) {
  EXPECT_EQ(c.buff.Count(), 8);
  EXPECT_EQ(c.buff.Peek(7), 0x1234);
  EXPECT_EQ(c.buff.Peek(45), 0) << "spare word is not copied";
  EXPECT_EQ(c.id, 3);
  EXPECT_EQ(c.Command(), 0x1214F101u);
  EXPECT_EQ(c.name, "имя");
  EXPECT_EQ(c.dop_name, "dop");
  EXPECT_EQ(c.text3, "t3");
  EXPECT_EQ(c.VALUE.Int, -5);
  EXPECT_EQ(c.VALUE.Long, 0x7FFFFFFF);
  // A NaN never equals itself, so the bits are compared instead of the values.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(c.VALUE.Float), 0x7F800001u) << "NaN bits kept";
  EXPECT_EQ(c.tag, "MESSAGE");
}

TEST(CommandRecordTest, CopyConstructionAndAssignmentFollowTheCopyRules) {
  const CommandRecord r = Filled();
  const CommandRecord copy(r);
  ExpectCopied(copy);
  EXPECT_EQ(copy.libStatus, 0) << "library status is not copied";
  CommandRecord assigned;
  // 9 differs from both the source's 42 and the default 0, which tells a kept status from a copied
  // or reset one.
  assigned.libStatus = 9;
  assigned = r;
  ExpectCopied(assigned);
  EXPECT_EQ(assigned.libStatus, 9) << "assignment leaves the target's own status";
  CommandRecord self = Filled();
  self = self;
  EXPECT_EQ(self.libStatus, 42);
  EXPECT_EQ(self.name, "имя");
}

TEST(CommandRecordTest, MovesFollowTheCopyRules) {
  // std::vector moves its elements when it grows only if the move constructor cannot throw;
  // otherwise it copies copyable ones.
  static_assert(std::is_nothrow_move_constructible_v<CommandRecord> &&
                std::is_nothrow_move_assignable_v<CommandRecord>);
  CommandRecord from = Filled();
  const CommandRecord moved(std::move(from));
  ExpectCopied(moved);
  EXPECT_EQ(moved.libStatus, 0) << "library status is not moved";
  CommandRecord source = Filled();
  CommandRecord assigned;
  assigned.libStatus = 9;
  assigned = std::move(source);
  ExpectCopied(assigned);
  EXPECT_EQ(assigned.libStatus, 9) << "assignment leaves the target's own status";
  CommandRecord self = Filled();
  CommandRecord& alias = self;
  // Self-move must keep the texts, which std::string's own move assignment does not promise.
  self = std::move(alias);
  EXPECT_EQ(self.libStatus, 42);
  EXPECT_EQ(self.name, "имя");
  EXPECT_EQ(self.tag, "MESSAGE");
}

TEST(CommandRecordTest, FixedPartLayout) {
  // The fixed part comes first and in this order on every deliverable.
  EXPECT_EQ(RecordLayout::kBuff, 0u);
  // 45 words of two bytes each end at byte 90.
  EXPECT_EQ(RecordLayout::kSpare, 90u);
  EXPECT_EQ(RecordLayout::kCount, 92u);
  EXPECT_EQ(RecordLayout::Id(), 96u);
  EXPECT_EQ(RecordLayout::Command(), 100u);
  EXPECT_EQ(RecordLayout::Name(), 104u);
  // The size of std::string depends on the standard library and build, so offsets past the first
  // string are computed, not literal.
  EXPECT_EQ(RecordLayout::Value(), RecordLayout::Name() + 3 * sizeof(std::string));
  EXPECT_EQ(RecordLayout::LibStatus(), RecordLayout::Value() + 12);
  EXPECT_EQ(RecordLayout::Tag(), RecordLayout::LibStatus() + 4);
  EXPECT_EQ(sizeof(CommandRecord), RecordLayout::Tag() + sizeof(std::string));
}

TEST(CommandWordTest, DecodesFieldsAndBuildsEngineWords) {
  const CommandWord w(kChannelASelect);
  EXPECT_EQ(w.Number(), 18u);
  EXPECT_EQ(w.Qualifier(), 0x14u);
  EXPECT_EQ(w.Instance(), 15u);
  EXPECT_EQ(w.Destination(), Tester);
  EXPECT_EQ(CommandWord::Make(33, PROCESSOR).Raw(), kStopRecordWord);
  EXPECT_EQ(CommandWord::Make(20, Display).Raw(), kConsoleTextWord);
  EXPECT_EQ(CommandWord::Make(19, Tester, 15).Raw(), kChannelBSelect);
  EXPECT_STREQ(DestinationName(HANDLE), "HANDLE");
  // An unknown destination yields null, so callers must check before using the name as text.
  EXPECT_EQ(DestinationName(0x222), nullptr);
}

TEST(CommandWordTest, EveryDestinationHasItsNameAndItsKind) {
  struct Case {
    std::uint32_t destination;
    const char* name;
    std::uint32_t kind, subKind;
  };
  const Case cases[] = {
      {PROCESSOR, "PROCESSOR", 10, 1}, {Tester, "Tester", 1, 1}, {Display, "Display", 10, 3},
      {Monitor, "Monitor", 4, 1},      {HANDLE, "HANDLE", 9, 1},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(DestinationName(c.destination), c.name);
    // The top bits of a whole command word do not change the destination's name.
    EXPECT_STREQ(DestinationName(0x1214F000u | c.destination), c.name);
    const DeviceCode d = DeviceCode::Make(c.destination, 2);
    EXPECT_EQ(d.Kind(), c.kind) << c.name;
    EXPECT_EQ(d.SubKind(), c.subKind) << c.name;
    EXPECT_EQ(d.Type(), c.destination) << c.name;
  }
  // The sub-kind is the F in 0xF0A, bits 8 to 11 of the code.
  EXPECT_EQ(DeviceCode(0x00140F0Au).SubKind(), 15u) << "all four sub-kind bits";
}

TEST(DeviceCodeTest, MakeCutsTheInstanceToItsFourBits) {
  EXPECT_EQ(DeviceCode::Make(Tester, 7).Raw(), 0x00147101u);
  // 0x17 is cut to 7. Uncut, its fifth bit would fall into the qualifier and turn 0x14 into 0x15.
  EXPECT_EQ(DeviceCode::Make(Tester, 0x17).Raw(), 0x00147101u) << "the qualifier stays 0x14";
  EXPECT_EQ(DeviceCode::Make(0x1101, 0).Raw(), 0x00140101u) << "the destination has 12 bits";
  // The number keeps eight bits, so 0x1FA becomes 0xFA, and instance 0x13 becomes 3.
  EXPECT_EQ(CommandWord::Make(0x1FA, Tester, 0x13).Raw(), 0xFA143101u);
}

TEST(DeviceCodeTest, FieldsAndInstance) {
  DeviceCode d = kTesterCode;
  EXPECT_EQ(d.Kind(), 1u);
  EXPECT_EQ(d.SubKind(), 1u);
  EXPECT_EQ(d.Qualifier(), 0x14u);
  // All 32 bits are set here; only four may reach the code.
  d.SetInstance(static_cast<std::uint32_t>(-1));
  EXPECT_EQ(d.Instance(), 15u);
  EXPECT_EQ(d.Raw(), 0x0014F101u);
  EXPECT_EQ(DeviceCode(0xFA14F101).Raw(), 0x0014F101u) << "bits 24-31 are never part of a device";
}

TEST(TextEncodingTest, LiteralsAreWindows1251Bytes) {
  const char* s = "Ошибка";
  const unsigned char expected[] = {0xCE, 0xF8, 0xE8, 0xE1, 0xEA, 0xE0};
  // One byte per letter gives six; UTF-8 would give twelve. The assertion also stops the test
  // before memcmp could read past a shorter literal.
  ASSERT_EQ(std::strlen(s), sizeof expected);
  EXPECT_EQ(std::memcmp(s, expected, sizeof expected), 0);
}

}  // namespace
