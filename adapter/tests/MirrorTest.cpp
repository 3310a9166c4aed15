// The host mirror on a PCI board: reads from the copy, queued writes and flushes, the attribute
// table, queue limits and merging, suspension, the lock, and a bus-controller run written
// through the mirror and read back by re-reading its stack.
#include <algorithm>
#include <vector>

#include "../src/mirror/MirrorInternal.h"
#include "RamObjectFixture.h"

namespace zevl2::testing {
namespace {

class MirrorTest : public RamObjectTest {
 protected:
  void SetUp() override {
    Open(1, {},
         BoardSection(3, kQc430Ids) + "[terminal]\naddress = 1\ndata.3 = 0x1111, 0x2222, 0x3333\n");
    ASSERT_EQ(EnableMirror(h_), kOk);
    m_ = GetMirrorRecord(h_);
    ASSERT_NE(m_, nullptr);
  }
  void TearDown() override {
    if (h_) {
      EXPECT_EQ(DisableMirror(h_), kOk);
    }
    RamObjectTest::TearDown();
  }
  std::vector<std::uint16_t> BoardRam() {
    std::vector<std::uint16_t> words(m_->ramWords);
    for (std::uint32_t a = 0; a < words.size(); ++a) words[a] = Board(0).ReadRam(a);
    return words;
  }
  std::vector<std::uint16_t> Copy() { return {m_->cache, m_->cache + m_->ramWords}; }

  HostMirror* m_ = nullptr;
};

TEST_F(MirrorTest, EnableFetchesTheBoardAndWritesWaitForTheFlush) {
  EXPECT_EQ(Copy(), BoardRam());
  EXPECT_EQ(m_->registerCache[1], Board(0).ReadRegister(1));
  ASSERT_EQ(WriteRam(h_, 0x2000, 0x1234), kOk);
  EXPECT_EQ(ReadRam(h_, 0x2000), 0x1234);       // the copy has it at once
  EXPECT_NE(Board(0).ReadRam(0x2000), 0x1234);  // the board not yet
  ASSERT_EQ(FlushMirrorWrites(h_), kOk);
  EXPECT_EQ(Board(0).ReadRam(0x2000), 0x1234);
  EXPECT_TRUE(MirrorQueueIsEmpty(m_, 1));
  // A 32-bit write leaves its halves in order and reads back whole.
  ASSERT_EQ(WriteRam32(h_, 0x2010, 0xCAFE5A5Au), kOk);
  EXPECT_EQ(m_->cache[0x2010], 0x5A5A);
  EXPECT_EQ(m_->cache[0x2011], 0xCAFE);
  EXPECT_EQ(ReadRam32(h_, 0x2010), 0xCAFE5A5Au);
}

TEST_F(MirrorTest, RegisterWritesFollowTheAttributeTable) {
  const std::uint16_t before5 = Board(0).ReadRegister(5);
  const std::uint16_t copy5 = m_->registerCache[5];
  EXPECT_EQ(WriteRegister(h_, 5, static_cast<std::uint16_t>(before5 ^ 0x00F0)), kOk);
  EXPECT_EQ(m_->writeQueue.registerCount, 0u);  // not queued: dropped
  EXPECT_EQ(m_->registerCache[5], copy5);
  ASSERT_EQ(WriteRegister(h_, 13, 0x0ABC), kOk);
  EXPECT_EQ(ReadRegister(h_, 13), 0x0ABC);
  EXPECT_NE(Board(0).ReadRegister(13), 0x0ABC);
  ASSERT_EQ(FlushMirrorWrites(h_), kOk);
  EXPECT_EQ(Board(0).ReadRegister(13), 0x0ABC);
  EXPECT_EQ(Board(0).ReadRegister(5), before5);
  // A register beyond the table is served by the board directly, never from the copy.
  WriteRegister(h_, 40, 0x0042);
  EXPECT_EQ(m_->writeQueue.registerCount, 0u);
  Board(0).SetRegister(40, 0x0043);
  EXPECT_EQ(ReadRegister(h_, 40), 0x0043);
}

TEST_F(MirrorTest, TheThirtyEighthRegisterWriteFlushesTheQueue) {
  for (int i = 1; i <= 37; ++i)
    ASSERT_EQ(WriteRegister(h_, 13, static_cast<std::uint16_t>(i)), kOk);
  EXPECT_EQ(m_->writeQueue.registerCount, 37u);
  EXPECT_NE(Board(0).ReadRegister(13), 37);
  ASSERT_EQ(WriteRegister(h_, 13, 38), kOk);
  EXPECT_EQ(m_->writeQueue.registerCount, 0u);
  EXPECT_EQ(Board(0).ReadRegister(13), 38);
}

TEST_F(MirrorTest, RangesAreBoundedByTheCopyAndRegister31IsNeverFetched) {
  ASSERT_EQ(DiscardMirrorQueues(h_), kOk);
  const auto words = static_cast<std::uint16_t>(m_->ramWords - 2);
  TakeFirstError();  // what earlier calls left
  EXPECT_EQ(QueueMirrorRangeRead(h_, words, 10), kOk);
  EXPECT_EQ(TakeFirstError(), kErrBadArgument);
  ASSERT_EQ(m_->readQueue.rangeCount, 1u);
  EXPECT_EQ(m_->readQueue.rangeEntries[0].start, words);
  EXPECT_EQ(m_->readQueue.rangeEntries[0].count, 2u);
  ASSERT_EQ(DiscardMirrorQueues(h_), kOk);
  EXPECT_EQ(QueueMirrorRegisterRead(h_, 31), kOk);
  std::vector<std::uint16_t> regs;
  for (std::uint32_t i = 0; i < m_->readQueue.registerCount; ++i) {
    regs.push_back(m_->readQueue.registerEntries[i].reg);
  }
  // The cached registers of the PCI table: 0-15 and 32-35; 31 stays out.
  std::vector<std::uint16_t> expected;
  for (std::uint16_t r = 0; r < 16; ++r) expected.push_back(r);
  for (std::uint16_t r = 32; r < 36; ++r) expected.push_back(r);
  EXPECT_EQ(regs, expected);
}

TEST_F(MirrorTest, MergingJoinsOverlappingAndAdjacentRanges) {
  struct Case {
    std::vector<std::pair<std::uint16_t, std::uint32_t>> in, out;
  };
  const std::vector<Case> cases = {
      {{{10, 5}, {15, 3}}, {{10, 8}}},
      {{{10, 5}, {12, 10}}, {{10, 12}}},
      {{{20, 4}, {10, 2}}, {{20, 4}, {10, 2}}},
      {{{20, 4}, {17, 3}, {30, 1}, {24, 6}}, {{17, 14}}},  // takes more than one pass
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DiscardMirrorQueues(h_), kOk);
    for (const auto& [s, n] : c.in) ASSERT_EQ(QueueMirrorRangeRead(h_, s, n), kOk);
    mirror::MergeQueue(m_, &m_->readQueue);
    std::vector<std::pair<std::uint16_t, std::uint32_t>> got;
    for (std::uint32_t i = 0; i < m_->readQueue.rangeCount; ++i) {
      got.emplace_back(m_->readQueue.rangeEntries[i].start, m_->readQueue.rangeEntries[i].count);
    }
    EXPECT_EQ(got, c.out) << c.in.size();
  }
  // With merging off the ranges stay as they came.
  ASSERT_EQ(DiscardMirrorQueues(h_), kOk);
  EXPECT_EQ(SetMirrorOption(1), 0u);
  QueueMirrorRangeRead(h_, 10, 5);
  QueueMirrorRangeRead(h_, 15, 3);
  mirror::MergeQueue(m_, &m_->readQueue);
  EXPECT_EQ(m_->readQueue.rangeCount, 2u);
  EXPECT_EQ(SetMirrorOption(0), 1u);
}

TEST_F(MirrorTest, SuspendedMirrorPassesThroughAndKeepsTheCopyCurrent) {
  EXPECT_EQ(SuspendMirror(h_), kOk);
  EXPECT_EQ(SuspendMirror(h_), kErrMirrorState);
  Board(0).WriteRam(0x3000, 0x7777);
  EXPECT_EQ(ReadRam(h_, 0x3000), 0x7777);
  EXPECT_EQ(m_->cache[0x3000], 0x7777);
  ASSERT_EQ(WriteRam(h_, 0x3001, 0x8888), kOk);
  EXPECT_EQ(Board(0).ReadRam(0x3001), 0x8888);
  EXPECT_EQ(m_->cache[0x3001], 0x8888);
  EXPECT_EQ(ResumeMirror(h_), kOk);
  EXPECT_EQ(ResumeMirror(h_), kErrMirrorState);
  // One mirror per handle; a handle without one answers 302 and stays as it is.
  EXPECT_EQ(EnableMirror(h_), kErrMirrorState);
  const DeviceOps* mirrored = h_->ops;
  EXPECT_EQ(DisableMirror(h_), kOk);
  EXPECT_NE(h_->ops, mirrored);
  EXPECT_EQ(DisableMirror(h_), kErrNoMirror);
  EXPECT_EQ(h_->mirror, nullptr);
  ASSERT_EQ(EnableMirror(h_), kOk);
  m_ = GetMirrorRecord(h_);
}

TEST_F(MirrorTest, AutoSyncReadsTheBoardAndSendsPendingWritesFirst) {
  ASSERT_EQ(EnableMirrorAutoSync(h_), kOk);
  Board(0).WriteRam(0x3100, 0x1111);
  EXPECT_EQ(ReadRam(h_, 0x3100), 0x1111);  // fetched before the answer
  EXPECT_EQ(m_->syncState, 1u);
  ASSERT_EQ(WriteRam(h_, 0x3101, 0x2222), kOk);
  EXPECT_EQ(m_->syncState, 2u);
  EXPECT_NE(Board(0).ReadRam(0x3101), 0x2222);
  EXPECT_EQ(ReadRam(h_, 0x3101), 0x2222);  // the write went out before the read came back
  EXPECT_EQ(Board(0).ReadRam(0x3101), 0x2222);
  ASSERT_EQ(WriteRam(h_, 0x3102, 0x3333), kOk);
  ASSERT_EQ(DisableMirrorAutoSync(h_), kOk);  // flushes what is queued
  EXPECT_EQ(Board(0).ReadRam(0x3102), 0x3333);
  Board(0).WriteRam(0x3100, 0x4444);
  EXPECT_EQ(ReadRam(h_, 0x3100), 0x1111);  // without auto-sync the copy answers as it is
}

// Two halves of the RAM merge into one range longer than a block operation carries.
TEST_F(MirrorTest, AMergedRangeOfTheWholeRamReachesTheBoard) {
  ASSERT_EQ(m_->ramWords, 0x10000u);
  std::vector<std::uint16_t> words(0x8000);
  for (std::uint32_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(i * 3);
  ASSERT_EQ(WriteRamBlock(h_, 0, words.data(), 0x8000), kOk);
  ASSERT_EQ(WriteRamBlock(h_, 0x8000, words.data(), 0x8000), kOk);
  ASSERT_EQ(FlushMirrorWrites(h_), kOk);
  EXPECT_EQ(BoardRam(), Copy());
  EXPECT_EQ(Board(0).ReadRam(0xFFFF), words[0x7FFF]);
}

TEST_F(MirrorTest, OptionCodesAnswerWhatTheyFound) {
  struct Case {
    std::uint32_t code, answer;
  };
  const std::vector<Case> cases = {{2, 0}, {4, 3},   {5, 4},   {3, 4},   {8, 6},
                                   {9, 9}, {12, 11}, {10, 11}, {11, 10}, {13, 2}};
  for (const Case& c : cases) EXPECT_EQ(SetMirrorOption(c.code), c.answer) << c.code;
}

// The copy has no tester memory: such accesses are refused, never sent through an empty slot.
TEST_F(MirrorTest, TesterMemoryThroughTheMirrorIsRefused) {
  ASSERT_GT(h_->testerMemorySize, 0u);
  std::uint16_t words[4] = {};
  EXPECT_EQ(ReadTesterRam(h_, 0), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrNotSupported);
  EXPECT_EQ(WriteTesterRam(h_, 0, 1), kErrNotSupported);
  EXPECT_EQ(ReadTesterRamBlock(h_, 0, words, 4), kErrNotSupported);
  EXPECT_EQ(FillTesterRam(h_, 0, 5, 4), kErrNotSupported);
}

// A table that fails the board's block writes while told to, to see a flush fail.
int failWrites = 0;
const DeviceOps* realOps = nullptr;
std::int32_t FailingWriteBlock(AdapterHandle* h, std::uint16_t a, const std::uint16_t* w,
                               std::uint16_t n) {
  if (failWrites > 0) {
    --failWrites;
    return kErrDriver;
  }
  return realOps->WriteRamBlock(h, a, w, n);
}

TEST_F(MirrorTest, AFailedFlushIsReportedOnceAndClearedByTheNextGoodOne) {
  realOps = m_->savedOps;
  DeviceOps failing = *realOps;
  failing.WriteRamBlock = &FailingWriteBlock;
  m_->savedOps = &failing;
  TakeFirstError();
  failWrites = 2;
  ASSERT_EQ(WriteRam(h_, 0x2100, 0x4321), kOk);
  EXPECT_EQ(FlushMirrorWrites(h_), kErrDriver);
  EXPECT_EQ(TakeFirstError(), kErrDriver);
  EXPECT_EQ(m_->writeQueue.rangeCount, 1u);  // kept for the next flush
  EXPECT_EQ(FlushMirrorWrites(h_), kErrDriver);
  EXPECT_EQ(TakeFirstError(), kOk);  // the same failure is not reported again
  EXPECT_EQ(FlushMirrorWrites(h_), kOk);
  EXPECT_EQ(GetLastErrorCode(), kOk);
  EXPECT_EQ(Board(0).ReadRam(0x2100), 0x4321);
  EXPECT_EQ(m_->flushError, kOk);
  // After the good flush, a new failure is news again.
  failWrites = 1;
  ASSERT_EQ(WriteRam(h_, 0x2101, 1), kOk);
  EXPECT_EQ(FlushMirrorWrites(h_), kErrDriver);
  EXPECT_EQ(TakeFirstError(), kErrDriver);
  m_->savedOps = realOps;
}

TEST(MirrorLockTest, NestsAndReleasesExactlyWhatItTook) {
  MirrorLock* lock = CreateMirrorLock();
  ASSERT_NE(lock, nullptr);
  {
    MirrorLockGuard outer(lock);
    {
      MirrorLockGuard inner(lock);
      EXPECT_EQ(lock->depth.load(), 2);
      inner.Leave();
      EXPECT_EQ(lock->depth.load(), 1);
    }  // an early leave is not repeated at the end of the scope
    EXPECT_EQ(lock->depth.load(), 1);
    EXPECT_FALSE(ReleaseMirrorLock(lock));
    EXPECT_EQ(lock->failures.load(), 1);
  }
  EXPECT_EQ(lock->depth.load(), 0);
  LeaveMirrorLock(lock);  // unbalanced: counted, nothing unlocked
  EXPECT_EQ(lock->failures.load(), 2);
  EXPECT_EQ(lock->depth.load(), 0);
  EXPECT_TRUE(ReleaseMirrorLock(lock));
}

// Re-reading a stack brings in the words the adapter wrote for each entry: for a message
// between two terminals, the loop-back word, both status words and the data, and nothing past
// the end of the block.
TEST_F(MirrorTest, ReReadingAStackFetchesAWholeTerminalToTerminalBlock) {
  RamBlock* s = CreateCommandStack(h_, 100, 64);  // 256 words: its prefetch stays inside it
  ASSERT_NE(s, nullptr);
  MessageDescription d{};
  d.format = 3;
  d.commandWord1 = 0x1063;  // terminal 2 receives 3 words on subaddress 3
  d.commandWord2 = 0x0C43;  // terminal 1 sends them from subaddress 2
  d.dataCount = 3;
  RamBlock* b = CreateBcMessageBlock(h_, &d);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->size, 9u);
  ASSERT_TRUE(b->start >= s->start + s->size || b->start + 10 <= s->start);
  ASSERT_EQ(AddMessageToStack(s, b, 0), kOk);
  ASSERT_EQ(FlushMirrorWrites(h_), kOk);
  // The adapter ran the entry: it wrote words 3 to 8 of the block and moved the stack pointer;
  // the word after the block is not the entry's.
  for (std::uint16_t k = 3; k <= 9; ++k)
    Board(0).WriteRam(b->start + k, static_cast<std::uint16_t>(0xB000 + k));
  Board(0).WriteRam(0x100, static_cast<std::uint16_t>(s->start + 4));
  ASSERT_EQ(ResyncMirrorObject(s), kOk);
  for (std::uint16_t k = 3; k <= 8; ++k) EXPECT_EQ(m_->cache[b->start + k], 0xB000 + k) << k;
  EXPECT_NE(m_->cache[b->start + 9], 0xB009);
  EXPECT_EQ(m_->cache[0x100], s->start + 4);
}

// Re-reading a terminal's command stack brings in each entry's data words: as many as the
// command word counts, one more when the block status word says a word followed the message,
// the data word of a mode code that has one, and nothing for an entry the adapter gave up.
TEST_F(MirrorTest, ReReadingATerminalStackFetchesEachEntrysDataWords) {
  RamBlock* s = CreateRtCommandStack(h_);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->size, 256u);
  const std::uint32_t data = s->start + 0x400;            // beyond the stack and its prefetch
  ASSERT_TRUE(data > 0x10A && data + 40 < m_->ramWords);  // and clear of the pointer words
  struct Case {
    const char* name;
    std::uint16_t bsw, cw;
    std::uint32_t words;  // fetched from the data pointer on
  };
  const Case cases[] = {
      {"receive 3 words", 0x0000, 0x0823, 3},
      {"receive 3 words, a word more", 0x0800, 0x0823, 4},
      {"receive 32 words", 0x0000, 0x0820, 32},
      {"receive 32 words, a word more", 0x0800, 0x0820, 33},
      {"mode code with a data word", 0x0000, 0x0811, 1},
      {"mode code without one", 0x0000, 0x0802, 0},
      {"mode code, a word more", 0x0800, 0x0811, 18},
      {"given up", 0x0C00, 0x0823, 0},
  };
  std::uint16_t mark = 0xC000;
  for (const Case& c : cases) {
    // The adapter ran one entry: its words, the data it stored and the moved stack pointer.
    mark = static_cast<std::uint16_t>(mark + 0x100);
    Board(0).WriteRam(s->start, c.bsw);
    Board(0).WriteRam(s->start + 2, static_cast<std::uint16_t>(data));
    Board(0).WriteRam(s->start + 3, c.cw);
    for (std::uint32_t k = 0; k < 40; ++k) {
      Board(0).WriteRam(data + k, static_cast<std::uint16_t>(mark + k));
    }
    Board(0).WriteRam(0x100, static_cast<std::uint16_t>(s->start + 4));
    ASSERT_EQ(ResyncMirrorObject(s), kOk) << c.name;
    EXPECT_EQ(m_->cache[s->start + 3], c.cw) << c.name;
    for (std::uint32_t k = 0; k < c.words; ++k) {
      EXPECT_EQ(m_->cache[data + k], mark + k) << c.name << ", word " << k;
    }
    EXPECT_NE(m_->cache[data + c.words], mark + c.words) << c.name << ": one word too many";
  }
}

// A bus-controller run set up through the mirror: the blocks and the stack go to the board in
// flushes, and re-reading the stack afterwards brings the copy level with the board.
TEST_F(MirrorTest, ABusControllerRunWrittenThroughTheMirrorIsReadBack) {
  std::vector<RamBlock*> blocks;
  for (const std::uint16_t cw :
       {std::uint16_t{0x0823}, std::uint16_t{0x0C63}, std::uint16_t{0x0C02 | 0x0010}}) {
    MessageDescription d{};
    d.format = static_cast<std::uint16_t>(cw == 0x0823 ? 1 : cw == 0x0C63 ? 2 : 4);
    d.commandWord1 = cw;
    d.dataCount = 3;
    for (std::uint16_t i = 0; i < 32; ++i) d.dataWords[i] = static_cast<std::uint16_t>(0xA000 + i);
    blocks.push_back(CreateBcMessageBlock(h_, &d));
    ASSERT_NE(blocks.back(), nullptr);
  }
  RamBlock* s = CreateCommandStack(h_, 100, static_cast<std::uint16_t>(blocks.size()));
  ASSERT_NE(s, nullptr);
  for (RamBlock* b : blocks) ASSERT_EQ(AddMessageToStack(s, b, 0), kOk);
  ASSERT_EQ(ActivateCommandStack(s, 0), kOk);
  ASSERT_EQ(FlushMirrorWrites(h_), kOk);
  EXPECT_EQ(Copy(), BoardRam());  // write-through: what the copy holds went to the board
  ASSERT_EQ(WriteCommandRegister(h_, 2), kOk);
  ASSERT_EQ(FlushMirrorWrites(h_), kOk);
  ASSERT_NE(Copy(), BoardRam());  // the board ran; the copy does not know yet
  ASSERT_EQ(SyncMirrorObject(s), kOk);
  EXPECT_EQ(Copy(), BoardRam());
  EXPECT_EQ(SyncMirrorObject(h_), kErrNotRamObject);
}

}  // namespace
}  // namespace zevl2::testing
