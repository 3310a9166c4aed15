// The adapter-RAM allocator and the service areas, on a managed handle of a 64K-word board.
#include <vector>

#include "BenchFixture.h"

namespace zevl2::testing {
namespace {

class RamPoolTest : public BenchTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
    h_ = OpenAdapter(0);
    ASSERT_NE(h_, nullptr);
    ASSERT_EQ(GetFreeRamWords(h_), 0x10000u);
  }
  void TearDown() override {
    if (h_) CloseAdapter(h_);
    BenchTest::TearDown();
  }
  // Leaves exactly [from, to) free by claiming what lies around it.
  void LeaveFree(std::uint32_t from, std::uint32_t to) {
    if (from > 0) {
      ASSERT_NE(ClaimRamBlock(h_, 0, from), nullptr);
    }
    if (to < 0x10000) {
      ASSERT_NE(ClaimRamBlock(h_, to, 0x10000 - to), nullptr);
    }
  }
  // The free list as [start, end) pairs.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> FreeList() {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    RamBlock* head = &h_->ramPools[0]->freeHead;
    for (RamBlock* b = head->next; b != head; b = b->next)
      out.emplace_back(b->start, b->start + b->size);
    return out;
  }
  using Free = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  AdapterHandle* h_ = nullptr;
};

TEST_F(RamPoolTest, FirstFitAndFreeBackToOneBlock) {
  RamBlock* b = AllocRamBlock(h_, 10);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->start, 0);
  EXPECT_EQ(FreeList(), (Free{{10, 0x10000}}));
  EXPECT_EQ(FindRamBlock(h_, 9), b);
  EXPECT_EQ(FindRamBlock(h_, 10), nullptr);
  EXPECT_EQ(GetRamObjectOwner(b), h_);
  EXPECT_EQ(FreeRamObject(b), kOk);
  EXPECT_EQ(FreeList(), (Free{{0, 0x10000}}));
}

TEST_F(RamPoolTest, AlignedAndNoCross) {
  LeaveFree(3, 100);
  RamBlock* a = AllocRamBlockAligned(h_, 5, 16);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->start, 16);
  EXPECT_EQ(FreeList(), (Free{{3, 16}, {21, 100}}));
}

TEST_F(RamPoolTest, NoCrossKeepsABlockWithinItsBoundary) {
  LeaveFree(50, 200);
  RamBlock* a = AllocRamBlockNoCross(h_, 20, 64);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->start, 64);
  EXPECT_EQ(AllocRamBlockNoCross(h_, 80, 64), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrRamAlloc);
  RamBlock* both = AllocRamBlockAlignedNoCross(h_, 16, 8, 32);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->start % 8, 0);
  EXPECT_EQ(both->start / 32, (both->start + 15) / 32);
}

TEST_F(RamPoolTest, ClaimsAndMergingWithTheFreeNeighbourOnly) {
  RamBlock* first = ClaimRamBlock(h_, 0x100, 8);
  RamBlock* second = ClaimRamBlock(h_, 0x108, 8);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(FreeList(), (Free{{0, 0x100}, {0x110, 0x10000}}));
  EXPECT_EQ(ClaimRamBlock(h_, 0x104, 2), nullptr);  // taken
  EXPECT_EQ(FreeRamObject(first), kOk);
  EXPECT_EQ(FreeList(), (Free{{0, 0x108}, {0x110, 0x10000}}));
  EXPECT_EQ(FreeRamObject(second), kOk);
  EXPECT_EQ(FreeList(), (Free{{0, 0x10000}}));
}

TEST_F(RamPoolTest, NothingWrapsNearTheTopOfTheBank) {
  LeaveFree(0xFFF0, 0x10000);
  // An alignment of 0x40 lands on 0x10000, outside the bank: no block rather than one at 0.
  EXPECT_EQ(AllocRamBlockAligned(h_, 8, 0x40), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrRamAlloc);
  EXPECT_EQ(AllocRamBlockAlignedNoCross(h_, 8, 0x40, 0x80), nullptr);
  RamBlock* nc = AllocRamBlockNoCross(h_, 8, 0x20);
  ASSERT_NE(nc, nullptr);
  EXPECT_EQ(nc->start, 0xFFF0);
  RamBlock* top = AllocRamBlockAligned(h_, 8, 8);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->start, 0xFFF8);
  EXPECT_EQ(GetFreeRamWords(h_), 0u);
  EXPECT_EQ(FreeRamObject(top), kOk);
  EXPECT_EQ(FreeList(), (Free{{0xFFF8, 0x10000}}));
}

TEST_F(RamPoolTest, ObjectsOfOtherKindsAreRefused) {
  EXPECT_EQ(FreeRamObject(h_), kErrWrongObject);
  EXPECT_EQ(FreeRamObject(nullptr), kErrNotRamObject);
  EXPECT_EQ(GetRamObjectStart(h_), -1);
  EXPECT_EQ(AllocRamBlock(nullptr, 4), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBadHandle);
  EXPECT_EQ(AlignUp(0xFFF0, 0x40), 0);  // the entry point works in 16 bits: past 0xFFFF it wraps
}

TEST_F(RamPoolTest, ServiceAreasFollowTheModeAndRegister7) {
  ASSERT_EQ(SetMode(h_, 2), kOk);
  EXPECT_EQ(h_->serviceAreasInUse, 0x100 | 0x01 | 0x04 | 0x08 | 0x80);
  EXPECT_EQ(ClaimRamBlock(h_, 0x400, 1), nullptr);  // area 0 is taken
  // The remote-terminal table words point at area 0.
  EXPECT_EQ(ReadRam(h_, 320), 0x400);
  EXPECT_EQ(ReadRam(h_, 415), 0x400);
  EXPECT_EQ(ReadRam(h_, 416), 0);
  EXPECT_EQ(ReadRam(h_, 447), 0);
  EXPECT_EQ(ReadRam(h_, 448), 0x400);
  // Register 7 bits 15 and 0 call for areas 0x10 and 0x20.
  ASSERT_EQ(SetRegisterBits(h_, BitCode(7, 0x8001), 1), kOk);
  EXPECT_EQ(h_->serviceAreasInUse & 0x30, 0x30);
  // A new mode forgets and claims again.
  Board(0).SetRegister(7, 0x0080);
  ASSERT_EQ(SetMode(h_, 0x102), kOk);
  EXPECT_EQ(h_->serviceAreasInUse, 0x100 | 0x01 | 0x04 | 0x08);
}

// The optional areas of remote-terminal mode, each by the register bits that call for it.
TEST_F(RamPoolTest, OptionalServiceAreasFollowRegisters7And2) {
  struct Row {
    std::uint16_t r7, r2;
    std::uint16_t areas;  // serviceAreasInUse & 0xF0
  };
  const Row rows[] = {
      {0x8000, 0x2000, 0x40 | 0x80},         // bit 15 and register 2 bit 13: area 0x40
      {0x0000, 0x2000, 0x80},                // not without register 7 bit 15
      {0x8000, 0x0000, 0x80},                // nor without register 2 bit 13
      {0x8001, 0x0000, 0x10 | 0x20 | 0x80},  // bits 15 and 0: areas 0x10 and 0x20
      {0x0001, 0x0000, 0x80},
      {0x8080, 0x2000, 0x40},  // bit 7 leaves area 0x80 out
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << "r7 " << r.r7 << " r2 " << r.r2);
    Board(0).SetRegister(7, r.r7);
    Board(0).SetRegister(2, r.r2);
    ASSERT_EQ(SetMode(h_, 0x102), kOk);
    EXPECT_EQ(h_->serviceAreasInUse & 0xF0, r.areas);
  }
}

}  // namespace
}  // namespace zevl2::testing
