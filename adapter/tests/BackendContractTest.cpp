// The contract every backend keeps, as one table run against each PCI backend over the
// simulated driver: register, RAM, bank-register and tester-memory access, range errors and
// the error words.
#include <functional>
#include <vector>

#include "../src/core/Internal.h"
#include "BenchFixture.h"

namespace zevl2::testing {
namespace {

struct Case {
  const char* name;
  // A case either returns the library's error code or a small negative number when one of its own
  // checks fails, so a mismatch in the test output tells which of the two happened.
  std::function<std::int32_t(AdapterHandle*, kbench::BoardModel&)> run;  // answers the error
  std::int32_t expected;
};

std::vector<Case> Cases() {
  return {
      {"register write reaches the board",
       [](AdapterHandle* h, kbench::BoardModel& b) {
         const std::int32_t e = WriteRegister(h, 4, 0x1234);
         // The write's own error is returned first, if there is one. The value is then checked on
         // the board model and through the handle, so a write and a read that are wrong in the
         // same way cannot hide each other.
         return e ? e : (b.ReadRegister(4) == 0x1234 && ReadRegister(h, 4) == 0x1234 ? 0 : -1);
       },
       kOk},
      {"busy bits of register 1 are the board's",
       [](AdapterHandle* h, kbench::BoardModel&) {
         WriteRegister(h, 1, 0xFFFF);
         // 0xFFF6 is 0xFFFF without bits 0 and 3: these two bits come from the board and not from
         // the word written.
         return ReadRegister(h, 1) == 0xFFF6 ? 0 : -1;
       },
       kOk},
      {"registers 254 and 255 stay in the handle",
       [](AdapterHandle* h, kbench::BoardModel& b) {
         WriteRegister(h, 254, 0xAAAA);
         WriteRegister(h, 255, 0x5555);
         // Register 31 is looked at because 255 cut to five bits is 31; a write that slipped
         // through to the board that way would show there.
         return ReadRegister(h, 254) == 0xAAAA && ReadRegister(h, 255) == 0x5555 &&
                        b.ReadRegister(31) == 0
                    ? 0
                    : -1;
       },
       kOk},
      {"register 32 is kept as the access flags",
       [](AdapterHandle* h, kbench::BoardModel& b) {
         WriteRegister(h, 32, 0x3B);
         // The value must be in both places: the handle's copy, and the board's register.
         return h->AccessFlags == 0x3B && b.ReadRegister(32) == 0x3B ? 0 : -1;
       },
       kOk},
      {"RAM word, pair, block and fill",
       [](AdapterHandle* h, kbench::BoardModel& b) {
         // 0xFFFF is the last word of a RAM of 0x10000 words, so this write touches the upper
         // limit without crossing it.
         WriteRam(h, 0xFFFF, 0x1111);
         WriteRam32(h, 0x10, 0xCAFEBABE);
         const std::uint16_t data[3] = {1, 2, 3};
         WriteRamBlock(h, 0x20, data, 3);
         FillRam(h, 0x30, 0x7777, 4);
         std::uint16_t back[3] = {};
         ReadRamBlock(h, 0x20, back, 3);
         // The pair at 0x10 keeps its low half first, so the board holds 0xBABE there. The fill of
         // four words covers 0x30 to 0x33, which makes 0x34 the first word that must still be 0.
         // When all values match, the last error code is the answer, so right data with an error
         // left behind still fails.
         return b.ReadRam(0xFFFF) == 0x1111 && ReadRam(h, 0xFFFF) == 0x1111 &&
                        b.ReadRam(0x10) == 0xBABE && ReadRam32(h, 0x10) == 0xCAFEBABE &&
                        back[2] == 3 && b.ReadRam(0x33) == 0x7777 && b.ReadRam(0x34) == 0
                    ? GetLastErrorCode()
                    : -1;
       },
       kOk},
      {"fills longer than one block write reach every word and no other",
       [](AdapterHandle* h, kbench::BoardModel& b) {
         FillRam(h, 0x100, 0x5A5A, 3000);
         FillTesterRam(h, 0x40, 0xA5A5, 2500);
         // The probes sit on both sides of each multiple of 1024 inside the fill and on its first
         // and last word, where a wrong split into blocks would leave a gap.
         for (const std::uint32_t k : {0u, 1023u, 1024u, 2047u, 2048u, 2999u}) {
           if (b.ReadRam(0x100 + k) != 0x5A5A) return -1;
         }
         for (const std::uint32_t k : {0u, 1023u, 1024u, 2499u}) {
           if (b.ReadTester(0x40 + k) != 0xA5A5) return -2;
         }
         // The words just before and just after both fills must be untouched. The RAM fill covers
         // 0x100 to 0xCB7, so 0xFF and 0xCB8 are read.
         return b.ReadRam(0xFF) == 0 && b.ReadRam(0x100 + 3000) == 0 && b.ReadTester(0x3F) == 0 &&
                        b.ReadTester(0x40 + 2500) == 0
                    ? GetLastErrorCode()
                    : -3;
       },
       kOk},
      {"with bit 0 of the access flags set every filled word is preceded by its flush reads",
       [](AdapterHandle* h, kbench::BoardModel& b) {
         WriteRegister(h, 32, 0x3B);
         // The count is taken after the write to register 32, so reads caused by that write itself
         // stay out of the sum.
         const std::uint64_t before = b.BankReads(0);
         FillRam(h, 0x100, 0x1111, 5);
         FillTesterRam(h, 0x10, 0x2222, 3);
         // Two bank-0 reads are expected for each filled word: 2 * (5 + 3) = 16 for the two fills
         // together.
         return b.BankReads(0) - before == 2u * (5u + 3u) && b.ReadRam(0x104) == 0x1111 &&
                        b.ReadTester(0x12) == 0x2222
                    ? 0
                    : -1;
       },
       kOk},
      {"RAM pair at the last word is refused",
       [](AdapterHandle* h, kbench::BoardModel&) { return WriteRam32(h, 0xFFFF, 1); }, kErrRange},
      {"RAM block past the end is refused",
       [](AdapterHandle* h, kbench::BoardModel&) { return FillRam(h, 0xFFF0, 0, 0x11); },
       kErrRange},
      {"RAM block of no words at 0 is refused",
       [](AdapterHandle* h, kbench::BoardModel&) {
         // A count of 0 is not simply let through: at address 0 it answers kErrRange, while the
         // next case expects kOk for the same count at address 10. A change to the range check has
         // to keep both answers.
         std::uint16_t w = 0;
         return ReadRamBlock(h, 0, &w, 0);
       },
       kErrRange},
      {"RAM block of no words at 10 reaches the backend",
       [](AdapterHandle* h, kbench::BoardModel&) {
         std::uint16_t w = 0;
         return ReadRamBlock(h, 10, &w, 0);
       },
       kOk},
      {"refused read answers 0",
       [](AdapterHandle* h, kbench::BoardModel&) {
         // With the full size of 0x10000 no 16-bit address could be out of range, so the handle's
         // size is lowered to make 0x100 the first word refused. It is put back before the result
         // is judged.
         h->ramSize = 0x100;
         const std::uint16_t v = ReadRam(h, 0x100);
         h->ramSize = 0x10000;
         // The value 0 alone proves little, since RAM may hold 0; the error code is what shows the
         // refusal.
         return v == 0 ? GetLastErrorCode() : -1;
       },
       kErrRange},
      {"tester memory word, pair, block and fill",
       [](AdapterHandle* h, kbench::BoardModel& b) {
         WriteTesterRam(h, 0xFFFF, 0x2222);
         WriteTesterRam32(h, 4, 0x12345678);
         const std::uint16_t data[2] = {9, 8};
         WriteTesterRamBlock(h, 0x100, data, 2);
         FillTesterRam(h, 0x200, 0xEEEE, 2);
         std::uint16_t back[2] = {};
         ReadTesterRamBlock(h, 0x100, back, 2);
         // 0x201 is the second and last word of the fill at 0x200, and back[1] the last word of
         // the block, so a transfer that stops one word early is noticed.
         return b.ReadTester(0xFFFF) == 0x2222 && ReadTesterRam(h, 0xFFFF) == 0x2222 &&
                        ReadTesterRam32(h, 4) == 0x12345678 && back[1] == 8 &&
                        b.ReadTester(0x201) == 0xEEEE
                    ? GetLastErrorCode()
                    : -1;
       },
       kOk},
      {"tester block that would wrap 32 bits is refused",
       [](AdapterHandle* h, kbench::BoardModel&) { return FillTesterRam(h, 0x10, 0, 0xFFFFFFF5u); },
       kErrRange},
      {"tester address beyond the memory is refused",
       [](AdapterHandle* h, kbench::BoardModel&) { return WriteTesterRam(h, 0x10000, 1); },
       kErrRange},
      {"bank-1 registers",
       [](AdapterHandle* h, kbench::BoardModel& b) {
         WriteBankRegister(h, 19, 0x80000049u);
         return b.ReadBankRegister(19) == 0x80000049u && ReadBankRegister(h, 19) == 0x80000049u
                    ? 0
                    : -1;
       },
       kOk},
      {"a bad handle is refused before anything",
       [](AdapterHandle*, kbench::BoardModel&) { return FillRam(nullptr, 0, 0, 1); },
       kErrBadHandle},
      {"flush reads precede a register write when bit 0 is set",
       [](AdapterHandle* h, kbench::BoardModel& b) {
         WriteRegister(h, 32, 0x3B);
         // Read after the access flags are set, so that just the two register writes below are
         // counted.
         const std::uint64_t before = b.BankReads(0);
         WriteRegister(h, 33, 7);
         WriteRegister(h, 5, 1);
         // Each of the two writes is preceded by two bank-0 reads, giving 4. One register lies
         // above 31 and one below, so both ranges are covered.
         return b.BankReads(0) - before == 4 ? 0 : -1;
       },
       kOk},
  };
}

// The parameter is a function that describes a backend; StartBench receives it, so the same test
// bodies run unchanged for each entry of the suite at the end.
class BackendContract : public BenchTest, public ::testing::WithParamInterface<DescribeBackend> {};

TEST_P(BackendContract, EveryCase) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The bench is started anew for each case, so access flags, RAM contents or a changed ramSize
    // cannot leak into the next one. A failed ASSERT here ends the whole loop, whereas a failed
    // EXPECT lets the remaining cases run.
    ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids), GetParam()));
    AdapterHandle* h = OpenAdapter(0);
    ASSERT_NE(h, nullptr) << GetLastErrorCode();
    EXPECT_EQ(c.run(h, Board(0)), c.expected);
    EXPECT_EQ(CloseAdapter(h), kOk);
  }
}

TEST_P(BackendContract, BoardWithoutTesterRefusesTesterMemory) {
  ASSERT_TRUE(StartBench(BoardSection(1, kQc410Ids), GetParam()));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  // The 0 has to be read together with the kErrRange below it, because a refused read and a word
  // holding 0 return the same value.
  EXPECT_EQ(ReadTesterRam(h, 0), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrRange);
  CloseAdapter(h);
}

TEST_P(BackendContract, Register34OfAKindZeroBoardReadsZero) {
  ASSERT_TRUE(StartBench(BoardSection(0, "0x5A17, 0x0151, 0x5A17, 1"), GetParam()));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  // The 9 is placed on the board directly. The handle's read must still give 0, and its write of 3
  // must leave the 9 in place, which shows that neither access reaches the register.
  Board(0).SetRegister(34, 9);
  EXPECT_EQ(ReadRegister(h, 34), 0);
  WriteRegister(h, 34, 3);
  EXPECT_EQ(Board(0).ReadRegister(34), 9);
  EXPECT_EQ(h->ramSize, 0x1000u);
  CloseAdapter(h);
}

// Holds one entry per bus-lock callback. It is shared by the tests of this file, so each
// measurement clears it first.
std::vector<AdapterHandle*> gCallbacks;
void CountCallback(AdapterHandle* h, void*) { gCallbacks.push_back(h); }

TEST_P(BackendContract, BusLockBlockReadMakesShiftedReads) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids), GetParam()));
  int context = 0;
  SetBusLockCallbacks(&CountCallback, &context);
  AdapterHandle* h = OpenDeviceHandle(0, kOpenBusLock);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  // The access flags are 0x32 while the handle is open in bus-lock mode and 0x3A after it is
  // closed; the two differ in bit 3.
  EXPECT_EQ(Board(0).ReadRegister(32), 0x32);
  EXPECT_EQ(Board(0).ReadBankRegister(10), 0x807FFFC0u);
  // Each word gets a value that names its own offset, 0x100 at 0x40 up to 0x104 at 0x44, so a read
  // shifted by one word can be recognised by its value.
  for (std::uint16_t a = 0; a < 5; ++a)
    Board(0).WriteRam(0x40 + a, static_cast<std::uint16_t>(0x100 + a));
  gCallbacks.clear();
  const std::uint64_t reads = Board(0).HostReads();
  std::uint16_t out[3] = {};
  EXPECT_EQ(ReadRamBlock(h, 0x40, out, 3), kOk);
  // Three words take four reads on the board, one more than asked for, and each read makes one
  // callback. The result starts with the word at 0x41: out receives 0x101, 0x102 and 0x103.
  EXPECT_EQ(Board(0).HostReads() - reads, 4u);
  EXPECT_EQ(gCallbacks.size(), 4u);
  EXPECT_EQ(out[0], 0x101);
  EXPECT_EQ(out[2], 0x103);
  // The one-word and 32-bit reads, repeated and shifted reads included: the 32-bit read takes
  // both halves from word a + 1.
  struct Read {
    const char* name;
    std::uint32_t (*read)(AdapterHandle*, std::uint16_t);
    std::uint32_t value;
    // Serves as the expected number of board reads and of callbacks alike, since each read makes
    // one.
    std::uint64_t reads;
  };
  // The word read ends with the value of 0x40 itself, 0x100, after two reads. The pair takes three
  // reads and has 0x0101, the word at 0x41, in both halves, hence 0x01010101.
  const Read single[] = {
      {"word", [](AdapterHandle* x, std::uint16_t a) -> std::uint32_t { return ReadRam(x, a); },
       0x100, 2},
      {"pair", [](AdapterHandle* x, std::uint16_t a) { return ReadRam32(x, a); }, 0x01010101, 3},
  };
  for (const Read& r : single) {
    gCallbacks.clear();
    const std::uint64_t before = Board(0).HostReads();
    EXPECT_EQ(r.read(h, 0x40), r.value) << r.name;
    EXPECT_EQ(Board(0).HostReads() - before, r.reads) << r.name;
    EXPECT_EQ(gCallbacks.size(), r.reads) << r.name;
  }
  // A register's read begins with the same dummy read.
  Board(0).SetRegister(5, 0x1234);
  gCallbacks.clear();
  const std::uint64_t before = Board(0).HostReads();
  EXPECT_EQ(ReadRegister(h, 5), 0x1234);
  EXPECT_EQ(Board(0).HostReads() - before, 2u);
  EXPECT_EQ(gCallbacks.size(), 2u);
  EXPECT_EQ(CloseDeviceHandle(h), kOk);
  // Leaving bus-lock mode gives the board its ordinary set-up back.
  EXPECT_EQ(Board(0).ReadRegister(32), 0x3A);
  EXPECT_EQ(Board(0).ReadBankRegister(13), 0x00400002u);
}

// A ring write that crosses the ring's end goes on at its base; the PCI bridge gets one read
// between the two pieces.
TEST_P(BackendContract, RingWritesWrapAtTheEndOfTheirRing) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids), GetParam()));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  const std::uint16_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct RingCase {
    // The ring length is in words, and 0 means a plain write without wrapping. The next address
    // starts at 0xFFFF in the test, so that value in a row means the call left it alone.
    std::uint16_t address, count;
    std::uint32_t ring;
    std::int32_t error;
    std::uint16_t next;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> words;  // board address, value
    std::uint64_t reads;
  };
  // In the first row a ring of 8 words around 0x105 has its base at 0x100: words 1 to 3 go to
  // 0x105 to 0x107, words 4 to 6 to 0x100 to 0x102, and the next address is 0x103. The second row
  // ends exactly at the ring's end, so next is the base but there is no second piece and no read.
  // The last row asks for 9 words in a ring of 8 and must write nothing.
  const RingCase cases[] = {
      {0x105, 6, 8, kOk, 0x103, {{0x105, 1}, {0x107, 3}, {0x100, 4}, {0x102, 6}, {0x103, 0}}, 1},
      {0x104, 4, 8, kOk, 0x100, {{0x104, 1}, {0x107, 4}, {0x100, 0}}, 0},
      {0x201, 3, 0, kOk, 0x204, {{0x201, 1}, {0x203, 3}}, 0},
      {0x100, 9, 8, kErrRange, 0xFFFF, {{0x100, 0}}, 0},
  };
  for (const RingCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << std::hex << c.address << " x" << c.count << " ring " << c.ring);
    // The range covers the addresses used by all rows. Without clearing it, the rows that expect a
    // 0 could fail on words left by an earlier row.
    for (std::uint32_t a = 0x100; a < 0x210; ++a) Board(0).WriteRam(a, 0);
    std::uint16_t next = 0xFFFF;
    const std::uint64_t before = Board(0).HostReads();
    EXPECT_EQ(WriteRamRing(h, c.address, data, c.count, c.ring, &next), c.error);
    EXPECT_EQ(Board(0).HostReads() - before, c.reads);
    EXPECT_EQ(next, c.next);
    for (const auto& [a, v] : c.words) EXPECT_EQ(Board(0).ReadRam(a), v) << std::hex << a;
  }
  CloseAdapter(h);
}

// The memory windows of a PCI board: RAM, alternate RAM and tester memory as RAM.
TEST_P(BackendContract, MemoryWindowsPointTheRamAccessesElsewhere) {
  ASSERT_TRUE(
      StartBench(BoardSection(3, kQc430Ids) + BoardSection(1, "0x1234, 1, 2, 3"), GetParam()));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  kbench::BoardModel& b = Board(0);
  struct WindowCase {
    std::int32_t window;
    std::int32_t error;
    std::uint16_t (*onBoard)(kbench::BoardModel&, std::uint32_t);  // where word 5 lands
  };
  const auto ram = [](kbench::BoardModel& m, std::uint32_t a) { return m.ReadRam(a); };
  const auto alt = [](kbench::BoardModel& m, std::uint32_t a) { return m.ReadAltRam(a); };
  const auto tester = [](kbench::BoardModel& m, std::uint32_t a) { return m.ReadTester(a); };
  // The rows build on each other, as they share one handle. The refused windows 5 and -1 come
  // right after window 1 and still expect alternate RAM, which proves that a refused selection
  // keeps the one before it.
  const WindowCase cases[] = {{1, kOk, alt},
                              {4, kOk, tester},
                              {3, kOk, ram},
                              {0, kOk, ram},
                              {1, kOk, alt},
                              {5, kErrBadArgument, alt},
                              {-1, kErrBadArgument, alt},
                              {0, kOk, ram}};
  std::uint16_t value = 0x3000;
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "window " << c.window);
    EXPECT_EQ(SelectMemoryWindow(h, c.window), c.error);
    // A new value for each row, starting with 0x3001, keeps a word written by an earlier row from
    // passing as this row's.
    ++value;
    ASSERT_EQ(WriteRam(h, 5, value), kOk);
    EXPECT_EQ(c.onBoard(b, 5), value);
    EXPECT_EQ(h->ramSize, 0x10000u);
  }
  EXPECT_EQ(SelectMemoryWindow(nullptr, 0), kErrBadHandle);
  // A model without alternate RAM has no window 1.
  AdapterHandle* plain = OpenAdapter(1);
  ASSERT_NE(plain, nullptr);
  // Window 1 is a valid number, so the answer is kErrNotSupported and not the kErrBadArgument that
  // 5 and -1 get. The handle's RAM size must stay as it was.
  EXPECT_EQ(SelectMemoryWindow(plain, 1), kErrNotSupported);
  EXPECT_EQ(plain->ramSize, 0x1000u);
  CloseAdapter(plain);
  CloseAdapter(h);
}

TEST_P(BackendContract, IndexBeyondTheDriversListIsRefused) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids), GetParam()));
  EXPECT_EQ(GetTotalDeviceCount(), 1);
  DeviceInfo info{};
  // With one device present, index 0 is the last valid one and 1 the first to be refused.
  EXPECT_EQ(GetDeviceInfo(1, &info), kErrBadArgument);
}

// A poll's reads made at once answer what as many ReadRegister calls answer and count as as
// many reads on the board; where a read is more than the register's word (above 31, bus-lock
// mode, no handle) nothing is read and the caller reads one by one.
TEST_P(BackendContract, RepeatedRegisterReadsAnswerWhatSingleReadsAnswer) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids), GetParam()));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  // 31 is the highest register that may be read in one go; 33 is tried further down and must be
  // refused.
  for (const std::uint8_t reg : {std::uint8_t{1}, std::uint8_t{5}, std::uint8_t{31}}) {
    SCOPED_TRACE(static_cast<int>(reg));
    Board(0).SetRegister(reg, static_cast<std::uint16_t>(0x1200 + reg));
    std::uint16_t words[5] = {};
    const std::uint64_t before = Board(0).HostReads();
    EXPECT_EQ(detail::ReadRegisterRepeated(h, reg, words, 5), 5u);
    // Compared before the loop below, whose ReadRegister calls make board reads of their own.
    EXPECT_EQ(Board(0).HostReads() - before, 5u);
    EXPECT_EQ(GetLastErrorCode(), kOk);
    // The words are compared with a single read and not with the value set above, because the
    // board decides some bits of register 1 itself.
    for (const std::uint16_t w : words) EXPECT_EQ(w, ReadRegister(h, reg));
  }
  // The 7 serves as a mark: it must still be there after the refused calls, which answer 0 words
  // and make no board read.
  std::uint16_t words[3] = {7, 7, 7};
  const std::uint64_t before = Board(0).HostReads();
  EXPECT_EQ(detail::ReadRegisterRepeated(h, 33, words, 3), 0u);
  EXPECT_EQ(detail::ReadRegisterRepeated(h, 1, words, 0), 0u);
  EXPECT_EQ(detail::ReadRegisterRepeated(nullptr, 1, words, 3), 0u);
  EXPECT_EQ(Board(0).HostReads(), before);
  EXPECT_EQ(words[0], 7);
  EXPECT_EQ(CloseAdapter(h), kOk);

  int context = 0;
  SetBusLockCallbacks(&CountCallback, &context);
  AdapterHandle* locked = OpenDeviceHandle(0, kOpenBusLock);
  ASSERT_NE(locked, nullptr) << GetLastErrorCode();
  // Cleared after opening, so that callbacks made while the handle was being opened do not count
  // against the refused read.
  gCallbacks.clear();
  const std::uint64_t lockedBefore = Board(0).HostReads();
  EXPECT_EQ(detail::ReadRegisterRepeated(locked, 1, words, 3), 0u);
  EXPECT_EQ(Board(0).HostReads(), lockedBefore);
  EXPECT_TRUE(gCallbacks.empty());
  EXPECT_EQ(CloseDeviceHandle(locked), kOk);
}

// The names are chosen by position, so the order of the two backends in Values must match the
// order of the names.
INSTANTIATE_TEST_SUITE_P(PciBackends, BackendContract,
                         ::testing::Values(&GetPciNtBackend, &GetPci9xBackend),
                         [](const auto& param) { return param.index == 0 ? "Nt" : "Older"; });

}  // namespace
}  // namespace zevl2::testing
