// Remote-terminal data blocks, their bindings and positions, and the command stack, on a board
// in remote-terminal mode with the enhanced mode and every table claimed.
#include <algorithm>

#include "RamObjectFixture.h"

namespace zevl2::testing {
namespace {

class RtObjectsTest : public RamObjectTest {
 protected:
  void SetUp() override { Open(2, {{7, 0x8001}, {2, 0x2000}}); }
  void ControlWords(bool on) { ASSERT_EQ(SetRegisterBits(h_, BitCode(2, 0x0002), on), kOk); }
  RtBlockRecord* Rec(RamBlock* b) { return static_cast<RtBlockRecord*>(b->hostData); }
};

TEST_F(RtObjectsTest, BlocksTakeTheirSizeAlignmentAndFlagsFromTheType) {
  struct Case {
    std::uint8_t type, flags;
    std::uint32_t size;
    std::uint8_t recordFlags;
  };
  for (const Case& c : {Case{3, 0, 512, 0x40}, Case{1, 0x88, 128, 0xC8}, Case{8, 0x20, 32, 0},
                        Case{16, 0, 64, 0x20}}) {
    RamBlock* b = CreateRtDataBlock(h_, c.type, c.flags);
    ASSERT_NE(b, nullptr) << int(c.type);
    EXPECT_EQ(b->size, c.size);
    EXPECT_EQ(b->start % (c.type == kRtSingle ? 1u : c.size), 0u) << int(c.type);  // aligned
    EXPECT_EQ(Rec(b)->flags, c.recordFlags) << int(c.type);
    EXPECT_EQ(Rec(b)->binding, kRtUnbound);
    EXPECT_EQ(Rec(b)->lastWordCount, 32);
  }
  for (auto [type, flags] : {std::pair{9, 0}, std::pair{1, 1}, std::pair{0, 0}}) {
    EXPECT_EQ(
        CreateRtDataBlock(h_, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(flags)),
        nullptr);
    EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  }
}

TEST_F(RtObjectsTest, BindingWritesTheLookupAndControlWords) {
  RamBlock* circular = CreateRtDataBlock(h_, 4, 0);
  ASSERT_NE(circular, nullptr);
  EXPECT_EQ(MapRtSubaddress(h_, 3, kRtReceive, circular, 0), kErrBlockType);  // no control words
  ControlWords(true);
  ASSERT_EQ(MapRtSubaddress(h_, 3, kRtReceive, circular, 0), kOk);
  EXPECT_EQ(ReadRam(h_, 0x143), circular->start);
  EXPECT_EQ(ReadRam(h_, 0x1A3), 4 << 5 | 4);  // the broadcast field too, sharing the buffer
  EXPECT_EQ(Rec(circular)->binding, 3);
  EXPECT_EQ(FindRtDataBlock(h_, 3, kRtReceive, 0), circular);
  ASSERT_EQ(SetRegisterBits(h_, BitCode(2, 0x0001), 1), kOk);
  RamBlock* second = CreateRtDataBlock(h_, 4, 0);
  ASSERT_EQ(MapRtSubaddress(h_, 4, kRtReceive, second, kMapTableB), kOk);
  EXPECT_EQ(ReadRam(h_, 0x1C0 + 4), second->start);
  EXPECT_EQ(ReadRam(h_, 0x220 + 4), 4 << 5);
  EXPECT_EQ(Rec(second)->binding, 4 + 32);
  EXPECT_EQ(RtBlockLookupWord(second), 0x1C4);
  EXPECT_EQ(MapRtSubaddress(h_, 5, kRtTransmit, second, 0), kErrInUse);
}

TEST_F(RtObjectsTest, RebindingUnbindsOrFreesAndNullRestoresTheDefaultArea) {
  ASSERT_EQ(WriteRam(h_, 0x150, 0x1234), kOk);
  EXPECT_EQ(MapRtSubaddress(h_, 0x10, kRtReceive, nullptr, 0), kOk);  // nothing bound: no write
  EXPECT_EQ(ReadRam(h_, 0x150), 0x1234);
  EXPECT_EQ(MapRtSubaddress(h_, 1, 3, nullptr, 0), kErrBadArgument);
  EXPECT_EQ(MapRtSubaddress(h_, 32, kRtReceive, nullptr, 0), kErrBadArgument);
  RamBlock* a = CreateRtDataBlock(h_, kRtSingle, 0);
  RamBlock* b = CreateRtDataBlock(h_, kRtSingle, 0);
  RamBlock* c = CreateRtDataBlock(h_, kRtSingle, 0);
  ASSERT_EQ(MapRtSubaddress(h_, 1, kRtTransmit, a, 0), kOk);
  ASSERT_EQ(MapRtSubaddress(h_, 1, kRtTransmit, a, 0), kOk);  // already there
  ASSERT_EQ(MapRtSubaddress(h_, 1, kRtTransmit, b, 0), kOk);
  EXPECT_EQ(Rec(a)->binding, kRtUnbound);
  EXPECT_EQ(ReadRam(h_, 0x161), b->start);
  const std::uint16_t bStart = b->start;
  ASSERT_EQ(MapRtSubaddress(h_, 1, kRtTransmit, c, kMapFreeReplaced), kOk);
  EXPECT_EQ(FindRamBlock(h_, bStart), nullptr);
  ASSERT_EQ(MapRtSubaddress(h_, 1, kRtTransmit, nullptr, 0), kOk);
  EXPECT_EQ(ReadRam(h_, 0x161), kRtDefaultArea);
  EXPECT_EQ(Rec(c)->binding, kRtUnbound);
}

// Unbinding keeps where the adapter stood in a circular block (with the enhanced control
// words) or which half of a double block it was on, so that a later binding goes on there.
TEST_F(RtObjectsTest, UnbindingKeepsTheAdaptersPositionInTheOldBlock) {
  struct Case {
    std::uint8_t type;
    std::uint8_t section;
    bool emm;
    std::uint16_t at;  // the adapter's pointer, as an offset into the block
    std::uint16_t readOffset, writeOffset;
    std::uint8_t unread, currentHalf;
  };
  const Case cases[] = {
      {1, kRtReceive, true, 40, 0, 40, 1, 0},        {1, kRtTransmit, true, 24, 24, 0, 0, 0},
      {1, kRtBroadcast, true, 8, 0, 8, 1, 0},        {1, kRtReceive, true, 0, 0, 0, 0, 0},
      {kRtDouble, kRtReceive, true, 32, 0, 0, 0, 1}, {kRtDouble, kRtReceive, false, 0, 0, 0, 0, 0},
  };
  ASSERT_EQ(SetRegisterBits(h_, BitCode(2, 0x0001), 1), kOk);  // broadcasts have own buffers
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " section " << int(c.section)
                                      << " emm " << c.emm << " at " << c.at);
    ControlWords(c.emm);
    RamBlock* b = CreateRtDataBlock(h_, c.type, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(MapRtSubaddress(h_, 4, c.section, b, 0), kOk);
    const auto lookup = static_cast<std::uint16_t>(0x140 + 0x20 * c.section + 4);
    ASSERT_EQ(ReadRam(h_, lookup), b->start);
    ASSERT_EQ(WriteRam(h_, lookup, static_cast<std::uint16_t>(b->start + c.at)), kOk);
    ASSERT_EQ(MapRtSubaddress(h_, 4, c.section, nullptr, 0), kOk);
    EXPECT_EQ(QueryRtCircularOffset(b, 0), c.readOffset);
    EXPECT_EQ(QueryRtCircularOffset(b, 1), c.writeOffset);
    EXPECT_EQ(Rec(b)->unread, c.unread);
    EXPECT_EQ(Rec(b)->currentHalf, c.currentHalf);
    // A circular block bound again starts where it was left.
    if (c.type != kRtDouble) {
      ASSERT_EQ(MapRtSubaddress(h_, 4, c.section, b, 0), kOk);
      EXPECT_EQ(ReadRam(h_, lookup),
                b->start + (c.section == kRtTransmit ? c.readOffset : c.writeOffset));
    }
    ASSERT_EQ(MapRtSubaddress(h_, 4, c.section, nullptr, kMapFreeReplaced), kOk);
  }
}

TEST_F(RtObjectsTest, AFreedBoundBlockSendsTheAdapterBackToTheDefaultArea) {
  RamBlock* a = CreateRtDataBlock(h_, kRtSingle, 0);
  ASSERT_EQ(MapRtSubaddress(h_, 7, kRtReceive, a, 0), kOk);
  ASSERT_EQ(FreeRamObject(a), kOk);
  EXPECT_EQ(ReadRam(h_, 0x147), kRtDefaultArea);
  EXPECT_EQ(FindRtDataBlock(h_, 7, kRtReceive, 0), nullptr);
}

TEST_F(RtObjectsTest, QueryRtBufferAlignsThePointerToTheBufferInUse) {
  ASSERT_EQ(WriteRam(h_, 0x141, 0x0A37), kOk);
  std::uint16_t start = 0, size = 0;
  ASSERT_EQ(QueryRtBuffer(h_, 0, kRtReceive, 1, &start, &size), kOk);
  EXPECT_EQ(start, 0x0A37);
  EXPECT_EQ(size, 32);
  ControlWords(true);
  ASSERT_EQ(WriteRam(h_, 0x1A1, 2 << 5), kOk);
  ASSERT_EQ(QueryRtBuffer(h_, 0, kRtReceive, 1, &start, &size), kOk);
  EXPECT_EQ(start, 0x0A00);
  EXPECT_EQ(size, 256);
  ASSERT_EQ(WriteRam(h_, 0x1A1, 0x8000), kOk);  // receive double buffering
  ASSERT_EQ(QueryRtBuffer(h_, 0, kRtReceive, 1, &start, &size), kOk);
  EXPECT_EQ(start, 0x0A00);
  EXPECT_EQ(size, 64);
  EXPECT_EQ(QueryRtBuffer(h_, 0, kRtReceive, 32, &start, &size), kErrBadArgument);
}

TEST_F(RtObjectsTest, CircularReadsFollowTheAdaptersPointerAcrossTheEnd) {
  ControlWords(true);
  RamBlock* b = CreateRtDataBlock(h_, 1, 0);
  ASSERT_EQ(MapRtSubaddress(h_, 1, kRtReceive, b, 0), kOk);
  ASSERT_EQ(MoveRtBlockPosition(b, 120), kOk);
  EXPECT_EQ(ReadRam(h_, 0x141), b->start + 120);
  for (std::uint16_t i = 0; i < 16; ++i)
    ASSERT_EQ(WriteRam(h_, static_cast<std::uint16_t>(b->start + (120 + i) % 128), 0x100 + i), kOk);
  ASSERT_EQ(WriteRam(h_, 0x141, static_cast<std::uint16_t>(b->start + 8)), kOk);  // 16 words came
  std::uint16_t buffer[100] = {};
  EXPECT_EQ(ReadRtCircular(b, buffer, 100), 16);
  for (std::uint16_t i = 0; i < 16; ++i) EXPECT_EQ(buffer[i], 0x100 + i);
  EXPECT_EQ(QueryRtCircularOffset(b, 0), 8);
  EXPECT_EQ(ReadRtCircular(b, buffer, 100), 0);
  EXPECT_EQ(WriteRtCircular(b, buffer, 1), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrCircularDirection);
  ASSERT_EQ(WriteRam(h_, 0x141, 0xF000), kOk);  // outside the block
  EXPECT_EQ(ReadRtCircular(b, buffer, 100), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrPointerOutside);
}

TEST_F(RtObjectsTest, CircularWritesStopAtAFullRing) {
  RamBlock* b = CreateRtDataBlock(h_, 1, 0);
  std::uint16_t words[200] = {};
  EXPECT_EQ(WriteRtCircular(b, words, 200), 128);
  EXPECT_EQ(WriteRtCircular(b, words, 1), 0);  // equal offsets with unread set: full
  ASSERT_EQ(ChangeRtCircularState(b, 3), kOk);
  EXPECT_EQ(WriteRtCircular(b, words, 100), 100);
  EXPECT_EQ(QueryRtCircularOffset(b, 1), 100);
  RamBlock* single = CreateRtDataBlock(h_, kRtSingle, 0);
  EXPECT_EQ(ReadRtCircular(single, words, 1), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrNotCircular);
}

// A bound transmit ring: the adapter's pointer stands for the read offset, so the words it has
// sent since are free again; reading it is refused.
TEST_F(RtObjectsTest, CircularWritesFollowTheAdaptersPointerInATransmitRing) {
  ControlWords(true);
  RamBlock* b = CreateRtDataBlock(h_, 1, 0);
  ASSERT_EQ(MapRtSubaddress(h_, 1, kRtTransmit, b, 0), kOk);
  std::uint16_t words[200] = {};
  EXPECT_EQ(WriteRtCircular(b, words, 200), 128);
  EXPECT_EQ(WriteRtCircular(b, words, 1), 0);  // full while the adapter stays at the start
  ASSERT_EQ(WriteRam(h_, RtBlockLookupWord(b), static_cast<std::uint16_t>(b->start + 16)), kOk);
  EXPECT_EQ(WriteRtCircular(b, words, 20), 16);
  EXPECT_EQ(QueryRtCircularOffset(b, 1), 16);
  EXPECT_EQ(ReadRtCircular(b, words, 1), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrCircularDirection);
  EXPECT_EQ(WriteRtCircular(b, nullptr, 1), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
}

TEST_F(RtObjectsTest, DoubleBlocksReadTheHalfTheAdapterLeft) {
  RamBlock* b = CreateRtDataBlock(h_, kRtDouble, 0);
  ASSERT_EQ(MapRtSubaddress(h_, 2, kRtReceive, b, 0), kOk);
  ASSERT_EQ(WriteRam(h_, b->start, 0xAAAA), kOk);
  ASSERT_EQ(WriteRam(h_, static_cast<std::uint16_t>(b->start + 32), 0xBBBB), kOk);
  ASSERT_EQ(WriteRam(h_, 0x142, static_cast<std::uint16_t>(b->start + 32)), kOk);
  std::uint16_t w = 0;
  EXPECT_EQ(ReadRtData(b, &w, 0, 1, kAccessOtherHalf), 1);
  EXPECT_EQ(w, 0xAAAA);
  EXPECT_EQ(Rec(b)->currentHalf, 1);
  EXPECT_EQ(ReadRtData(b, &w, 0, 1, kAccessCurrentHalf), 1);
  EXPECT_EQ(w, 0xBBBB);
  std::uint16_t many[64] = {};
  EXPECT_EQ(ReadRtData(b, many, 30, 10, kAccessCurrentHalf), 2);  // clamped to the half
  EXPECT_EQ(ReadRtData(b, many, 0, 64, 0), 64);
  // Writing the other half and switching moves the adapter there.
  const std::uint16_t v = 0x5A5A;
  EXPECT_EQ(WriteRtData(b, &v, 0, 1, kAccessOtherHalf | kAccessSwitchHalves), 1);
  EXPECT_EQ(ReadRam(h_, b->start), 0x5A5A);
  EXPECT_EQ(ReadRam(h_, 0x142), b->start);
}

TEST_F(RtObjectsTest, PositionsAndFlags) {
  ControlWords(true);
  RamBlock* ring = CreateRtDataBlock(h_, 1, 0);
  RamBlock* dbl = CreateRtDataBlock(h_, kRtDouble, 0);
  RamBlock* single = CreateRtDataBlock(h_, kRtSingle, 0);
  EXPECT_EQ(MoveRtBlockPosition(ring, 128), kErrCircularPosition);
  EXPECT_EQ(MoveRtBlockPosition(dbl, 16), kErrBlockType);
  EXPECT_EQ(MoveRtBlockPosition(single, 0), kErrBlockType);
  ASSERT_EQ(MapRtSubaddress(h_, 9, kRtTransmit, ring, 0), kOk);
  ASSERT_EQ(MoveRtBlockPosition(ring, 40), kOk);
  EXPECT_EQ(ReadRam(h_, 0x169), ring->start + 40);
  EXPECT_TRUE(HasRtBlockFlag(ring, kRtCircularAccess));  // the host flag, though bound
  ASSERT_EQ(ChangeRtBlockFlag(ring, kRtOption10, 1), kOk);
  EXPECT_EQ(ReadRam(h_, 0x1A9) & (0x10 << 10), 0x10 << 10);
  EXPECT_TRUE(HasRtBlockFlag(ring, kRtOption10));
  EXPECT_EQ(ChangeRtBlockFlag(single, kRtRxDouble, 1), kErrBlockType);
  EXPECT_EQ(ChangeRtBlockFlag(single, 3, 1), kErrBadArgument);
}

TEST_F(RtObjectsTest, ConfiguringASubaddressCreatesBindsAndKeepsTheTablesInStep) {
  ASSERT_EQ(WriteRegister(h_, 255, 0x0002), kOk);  // illegal-command table follows the bindings
  RtSubaddressSpec layout{};
  layout.sections[kRtReceive] = {kRtSingle, 0, 1, 4};
  layout.sections[kRtTransmit] = {kRtDouble, 0, 2, 2};
  RamBlock* blocks[3] = {nullptr, nullptr, nullptr};
  ASSERT_EQ(ConfigureRtSubaddress(h_, 6, &layout, blocks, 0), kOk);
  ASSERT_TRUE(blocks[kRtReceive] && blocks[kRtTransmit]);
  EXPECT_EQ(blocks[kRtBroadcast], nullptr);
  EXPECT_EQ(ReadRam(h_, 0x146), blocks[kRtReceive]->start);
  EXPECT_EQ(ReadRam(h_, 0x166), blocks[kRtTransmit]->start);
  EXPECT_EQ(Ram32(0x38C), ~0x1Eu);       // receive: 1 to 4 words legal
  EXPECT_EQ(Ram32(0x3CC), ~0x04u);       // transmit: 2 words
  EXPECT_EQ(Ram32(0x30C), 0xFFFFFFFFu);  // no broadcast block: every count illegal
  EXPECT_EQ(ConfigureRtSubaddress(h_, 6, &layout, blocks, 0), kErrInUse);
  // A slot holding a block of another type is refused.
  RtSectionSpec circular{1, 0, 1, 32};
  RamBlock* slot = blocks[kRtReceive];
  EXPECT_EQ(GetOrCreateRtDataBlock(h_, &circular, &slot), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBlockType);
  EXPECT_EQ(ConfigureRtSubaddress(h_, 32, &layout, nullptr, 0), kErrBadArgument);
}

// Without the legal-word-count tables the counts of the layout are not taken: a later binding
// with the tables on writes the block's own counts.
TEST_F(RtObjectsTest, ConfiguringWithoutTheWordCountTablesKeepsTheBlocksCounts) {
  ASSERT_EQ(WriteRegister(h_, 255, 0), kOk);
  ASSERT_EQ(WriteRam32(h_, 0x38E, 0x12345678), kOk);
  RtSubaddressSpec layout{};
  layout.sections[kRtReceive] = {kRtSingle, 0, 4, 10};
  RamBlock* blocks[3] = {nullptr, nullptr, nullptr};
  ASSERT_EQ(ConfigureRtSubaddress(h_, 7, &layout, blocks, 0), kOk);
  ASSERT_NE(blocks[kRtReceive], nullptr);
  EXPECT_EQ(Rec(blocks[kRtReceive])->firstWordCount, 1);
  EXPECT_EQ(Rec(blocks[kRtReceive])->lastWordCount, 32);
  EXPECT_EQ(Ram32(0x38E), 0x12345678u);  // the table is left alone
  ASSERT_EQ(MapRtSubaddress(h_, 7, kRtReceive, nullptr, 0), kOk);
  ASSERT_EQ(WriteRegister(h_, 255, 0x0002), kOk);
  ASSERT_EQ(MapRtSubaddress(h_, 7, kRtReceive, blocks[kRtReceive], 0), kOk);
  EXPECT_EQ(Ram32(0x38E), 0u);  // 1 to 32 words legal
}

TEST_F(RtObjectsTest, ABufferInUseIsRefusedOrWaitedForAWhile) {
  // The board is working on the entry at 0x500 with its data address in the default area.
  ASSERT_EQ(WriteRam(h_, 0x500, kEntryInProgress), kOk);
  Board(0).SetRegister(3, 0x500);
  Board(0).SetRegister(10, kRtDefaultArea + 5);
  ASSERT_TRUE(IsRtOnline(h_));
  ASSERT_TRUE(IsRtBusyWithBuffer(h_, kRtDefaultArea, 64));
  RamBlock* b = CreateRtDataBlock(h_, kRtSingle, 0);
  EXPECT_EQ(MapRtSubaddress(h_, 1, kRtReceive, b, kMapRefuseBusy), kErrBufferBusy);
  const std::uint32_t limit = RtBusyPollLimit();
  SetRtBusyPollLimit(20);
  EXPECT_EQ(MapRtSubaddress(h_, 1, kRtReceive, b, kMapWaitBusy), kErrPollTimeout);
  EXPECT_EQ(ReadRam(h_, 0x141), kRtDefaultArea);  // nothing changed
  EXPECT_EQ(Rec(b)->binding, kRtUnbound);
  // Once the board has left the buffer the binding goes through.
  ASSERT_EQ(WriteRam(h_, 0x500, 0), kOk);
  EXPECT_EQ(MapRtSubaddress(h_, 1, kRtReceive, b, kMapWaitBusy), kOk);
  EXPECT_EQ(ReadRam(h_, 0x141), b->start);
  // The data calls follow the same rules for the block itself.
  ASSERT_EQ(WriteRam(h_, 0x500, kEntryInProgress), kOk);
  Board(0).SetRegister(10, static_cast<std::uint16_t>(b->start + 1));
  std::uint16_t w = 0;
  EXPECT_EQ(ReadRtData(b, &w, 0, 1, kAccessRefuseBusy), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrBufferBusy);
  EXPECT_EQ(WriteRtData(b, &w, 0, 1, kAccessWaitBusy), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrPollTimeout);
  EXPECT_EQ(ReadRtData(b, &w, 0, 1, 0), 1);  // without a busy rule it reads at once
  SetRtBusyPollLimit(limit);
}

TEST_F(RtObjectsTest, CommandStackSizeAndActivation) {
  ASSERT_EQ(SetRegisterBits(h_, BitCode(7, 0x4000), 1), kOk);
  EXPECT_EQ(RtStackWords(h_), 1024);
  RamBlock* big = CreateRtCommandStack(h_);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->size, 1024u);
  EXPECT_EQ(big->start % 1024, 0);
  std::vector<std::uint16_t> words(1024, 1);
  ASSERT_EQ(ReadRamBlock(h_, big->start, words.data(), 1024), kOk);
  EXPECT_EQ(std::count(words.begin(), words.end(), 0), 1024);
  ASSERT_EQ(SetRegisterBits(h_, BitCode(7, 0x6000), 0), kOk);
  RamBlock* small = CreateRtCommandStack(h_);
  ASSERT_NE(small, nullptr);
  ASSERT_EQ(SetRegisterBits(h_, BitCode(7, 0x2000), 1), kOk);  // 512 words asked for
  EXPECT_EQ(ActivateRtCommandStack(small, 0), kErrStackSize);
  EXPECT_EQ(ActivateRtCommandStack(big, 2), kErrBadArgument);
  ASSERT_EQ(ActivateRtCommandStack(big, 1), kOk);
  EXPECT_EQ(ReadRam(h_, 0x104), big->start);
  EXPECT_EQ(h_->stackSlots[3], big);
  EXPECT_EQ(ActivateRtCommandStack(big, 1), kErrInUse);
  ASSERT_EQ(MoveStackPointer(big, 5), kOk);
  EXPECT_EQ(ReadRam(h_, 0x104), big->start + 20);
  EXPECT_EQ(MoveStackPointer(big, 256), kErrStackEntry);
}

class RtStackEntryTest : public RtObjectsTest {
 protected:
  void SetUp() override {
    RtObjectsTest::SetUp();
    s_ = CreateRtCommandStack(h_);
    ASSERT_NE(s_, nullptr);
    ASSERT_EQ(ActivateRtCommandStack(s_, 0), kOk);
  }
  void Entry(std::uint32_t i, std::uint16_t bsw, std::uint16_t tag, std::uint16_t pointer,
             std::uint16_t cw) {
    const std::uint16_t w[4] = {bsw, tag, pointer, cw};
    ASSERT_EQ(WriteRamBlock(h_, static_cast<std::uint16_t>(s_->start + 4 * i), w, 4), kOk);
  }
  RamBlock* s_ = nullptr;
};

TEST_F(RtStackEntryTest, ModeCodeEntriesCarryTheirDataWord) {
  ASSERT_EQ(SetRegisterBits(h_, BitCode(7, 0x0001), 0), kOk);  // the pointer names the data
  ASSERT_EQ(WriteRam(h_, 0x111, 0x7777), kOk);
  Entry(0, 0x8000, 0x0042, 0x111, 0x0811);  // receive mode code 17 with its data word
  MessageDescription out{};
  ASSERT_EQ(ReadRtStackEntry(s_, 0, &out), kOk);
  EXPECT_EQ(out.format, 5);
  EXPECT_EQ(out.dataCount, 1);
  EXPECT_EQ(out.dataWords[0], 0x7777);
  EXPECT_EQ(out.reserved[1], 0x8000);
  EXPECT_EQ(out.reserved[2], 0x0042);
  ASSERT_EQ(SetRegisterBits(h_, BitCode(7, 0x0001), 1), kOk);  // the pointer word is the data
  std::uint16_t cw = 0, data = 0;
  ASSERT_EQ(ReadRtModeCodeEntry(s_, 0, &cw, &data), kOk);
  EXPECT_EQ(cw, 0x0811);
  EXPECT_EQ(data, 0x111);
  Entry(1, 0x8000, 0, 0x500, 0x0822);
  EXPECT_EQ(ReadRtModeCodeEntry(s_, 1, &cw, &data), kErrNotModeCode);
  EXPECT_EQ(ReadRtStackEntry(s_, 64, &out), kErrStackEntry);
}

TEST_F(RtStackEntryTest, DataEntriesReadFromTheBufferTheMessageUsed) {
  RamBlock* b = CreateRtDataBlock(h_, kRtSingle, 0);
  ASSERT_EQ(MapRtSubaddress(h_, 1, kRtReceive, b, 0), kOk);
  const std::uint16_t data[2] = {0x1111, 0x2222};
  ASSERT_EQ(WriteRamBlock(h_, b->start, data, 2), kOk);
  Entry(0, 0x8000, 7, b->start, 0x0822);
  MessageDescription out{};
  ASSERT_EQ(ReadRtStackEntry(s_, 0, &out), kOk);
  EXPECT_EQ(out.format, 1);
  EXPECT_EQ(out.dataCount, 2);
  EXPECT_EQ(out.dataWords[1], 0x2222);
  RtEntryRecord raw{};
  ASSERT_EQ(ReadRtStackEntryRaw(s_, 0, &raw), kOk);
  EXPECT_EQ(raw.block, b);
  EXPECT_EQ(raw.blockOffset, 0);
  EXPECT_EQ(raw.commandWord, 0x0822);
  // The adapter is writing entry 1: not complete yet.
  Entry(1, 0x4000, 0, b->start, 0x0821);
  ASSERT_EQ(WriteRam(h_, 0x100, static_cast<std::uint16_t>(s_->start + 8)), kOk);
  std::uint32_t request = kEntryAtRead;
  EXPECT_EQ(FindStackEntry(s_, &request), kErrIncomplete);
  EXPECT_EQ(ReadRtStackEntry(s_, kEntryAtRead, &out), kErrIncomplete);
  Entry(1, 0x8000, 0, b->start, 0x0821);
  ASSERT_EQ(FindStackEntry(s_, &request), kOk);  // the read position is entry 1 after entry 0
  EXPECT_EQ(request, 1u);
  ASSERT_EQ(ReadRtStackEntry(s_, kEntryAtRead, &out), kOk);
  EXPECT_EQ(out.dataCount, 1);
  request = kEntryAtRead;
  EXPECT_EQ(FindStackEntry(s_, &request), kErrNothingNew);
  RamBlock* idle = CreateRtCommandStack(h_);
  EXPECT_EQ(ReadRtStackEntryRaw(idle, 0, &raw), kErrStackIdle);
}

// Reading a message that used a double buffer the board has already switched away from holds
// the switching while the data is copied, then switches it on again; with control words the
// hold needs register 2 bit 12 as well as the control word's double-buffer bit. A single
// broadcast buffer on the same subaddress keeps the switching from being put back on, so the
// control word afterwards shows whether a hold took place.
TEST_F(RtStackEntryTest, ADoubleBufferIsHeldOnlyWhileRegister2AllowsSwitching) {
  ControlWords(true);
  ASSERT_EQ(SetRegisterBits(h_, BitCode(2, 0x0001), 1), kOk);  // broadcasts have own buffers
  ASSERT_EQ(WriteRegister(h_, 255, 0x0004), kOk);
  ASSERT_TRUE(IsRtOnline(h_));
  constexpr std::uint16_t kControl = 0x1A2;  // table A, subaddress 2
  RamBlock* b = CreateRtDataBlock(h_, kRtDouble, 0);
  RamBlock* broadcast = CreateRtDataBlock(h_, kRtSingle, 0);
  ASSERT_TRUE(b && broadcast);
  ASSERT_EQ(MapRtSubaddress(h_, 2, kRtReceive, b, 0), kOk);
  ASSERT_EQ(MapRtSubaddress(h_, 2, kRtBroadcast, broadcast, 0), kOk);
  const std::uint16_t data[2] = {0x1234, 0x5678};
  ASSERT_EQ(WriteRamBlock(h_, b->start, data, 2), kOk);
  Entry(0, 0x8000, 0, b->start, 0x0842);  // address 1 receives 2 words on subaddress 2
  struct Case {
    bool bit12;
    bool held;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message() << "register 2 bit 12 " << c.bit12);
    ASSERT_EQ(SetRegisterBits(h_, BitCode(2, 0x1000), c.bit12 ? 1 : 0), kOk);
    ASSERT_EQ(WriteRam(h_, kControl, static_cast<std::uint16_t>(ReadRam(h_, kControl) | 0x8000)),
              kOk);
    ASSERT_TRUE(HasRtBlockFlag(b, kRtRxDouble));
    ASSERT_EQ(WriteRam(h_, 0x142, static_cast<std::uint16_t>(b->start + 32)), kOk);  // moved on
    MessageDescription out{};
    ASSERT_EQ(ReadRtStackEntry(s_, 0, &out), kOk);
    EXPECT_EQ(out.dataWords[1], 0x5678);
    EXPECT_EQ((ReadRam(h_, kControl) & 0x8000) == 0, c.held);
  }
}

}  // namespace
}  // namespace zevl2::testing
