// The memory-mapped DeviceOps shared by both PCI backends. Accesses go through the platform's
// window accessor; in bus-lock mode the installed callback runs before the accesses the
// driver's protocol marks, with the repeated and shifted reads that the boards expect.
#include <array>

#include "core/LibraryRegisters.h"
#include "kplatform/MemoryWindow.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/PciBackend.h"

namespace zevl2 {

namespace {

namespace lreg = library_register;

// The handle's held windows; a handle without them takes the accessor's own path. At namespace
// scope, so that no access pays for a guarded local's check.
const platform::WindowHold kNoWindows;
const platform::WindowHold& Windows(const AdapterHandle* h) {
  return h->windows ? *h->windows : kNoWindows;
}

// The handle reaches its flag word through a pointer that is not checked here, so the pointer must
// be set before an access asks for flags. Bit 0 is the one tested in this code: it turns on the
// reads in Flush and forces block writes and fills to go word by word.
std::uint16_t Flags(const AdapterHandle* h) { return *h->accessFlagsRef; }
bool BusLock(const AdapterHandle* h) { return InBusLockMode(h); }

// The function pointer is copied once, so the test and the call see the same callback. With none
// installed nothing runs and the access still goes ahead.
void Callback(AdapterHandle* h) {
  if (BusLockCallback cb = CurrentBusLockCallback()) cb(h, CurrentBusLockContext());
}

// In bus-lock mode the callback runs before every read, and a read starts with a dummy read of
// its first word.
std::uint16_t LockedRead(AdapterHandle* h, std::uint32_t address) {
  Callback(h);
  return Windows(h).Read16(address);
}
// The value is dropped but the callback still runs, so one bus-locked register or RAM read fires
// the callback twice: once here and once for the read that counts.
void LockedDummyRead(AdapterHandle* h, std::uint32_t address) { (void)LockedRead(h, address); }

// A PCI read pushes earlier posted writes ahead of it, so these reads of the first bank register
// are made for their effect on the bus and their values are thrown away. Without bit 0 of the
// flags this does nothing.
void Flush(AdapterHandle* h) {
  if (Flags(h) & 1) {
    (void)Windows(h).Read32(h->bankWindow);
    (void)Windows(h).Read32(h->bankWindow);
  }
}

// RAM is addressed in words and the window in bytes: word 0x10 lies at ramWindow + 0x20. The index
// is 32 bits wide, so a caller's a + 1 from 0xFFFF goes on to word 0x10000 and does not wrap to
// word 0.
std::uint32_t RamWord(const AdapterHandle* h, std::uint32_t a) { return h->ramWindow + 2 * a; }
std::uint32_t TesterWord(const AdapterHandle* h, std::uint32_t a) {
  return h->testerMemoryWindow + 2 * a;
}

// n copies of v from address on, a block at a time: the same words as a Write16 each, for
// when nothing has to run between the words.
void FillWords(const AdapterHandle* h, std::uint32_t address, std::uint16_t v, std::uint32_t n) {
  // The block is filled once and sent as often as needed: n = 2500 goes out as runs of 1024, 1024
  // and 452 words. With n = 0 nothing is written.
  std::array<std::uint16_t, 1024> words;
  words.fill(v);
  while (n > 0) {
    const std::uint32_t run = n < words.size() ? n : static_cast<std::uint32_t>(words.size());
    Windows(h).WriteBlock16(address, words.data(), run);
    // The address counts bytes and run counts words, hence the factor of two.
    address += 2u * run;
    n -= run;
  }
}

std::uint16_t PciReadRegister(AdapterHandle* h, std::uint8_t r) {
  ClearLastError();
  // The extra registers are numbered from zero in a window of their own, and reading them takes
  // neither the callback nor the dummy read, even in bus-lock mode.
  if (r >= lreg::kFirstExtraRegister) {
    // The error was cleared above, so this 0 counts as a successful read although the bus was not
    // touched.
    if (r == lreg::kFunction && h->boardKind == 0) return 0;
    return Windows(h).Read16(h->extraRegisterWindow + 2u * (r - lreg::kFirstExtraRegister));
  }
  const std::uint32_t address = h->registerWindow + 2u * r;
  if (BusLock(h)) {
    LockedDummyRead(h, address);
    return LockedRead(h, address);
  }
  return Windows(h).Read16(address);
}

std::int32_t PciWriteRegister(AdapterHandle* h, std::uint8_t r, std::uint16_t v) {
  Flush(h);
  // A write to the function register of a kind 0 board is dropped and still answers kOk, in step
  // with the read that gives 0.
  if (r >= lreg::kFirstExtraRegister && r <= lreg::kFunction) {
    // Boards of kind 0 have no function register.
    if (r != lreg::kFunction || h->boardKind != 0) {
      Windows(h).Write16(h->extraRegisterWindow + 2u * (r - lreg::kFirstExtraRegister), v);
    }
  } else {
    // A write needs one callback and no dummy access, unlike the bus-locked read.
    if (BusLock(h)) Callback(h);
    Windows(h).Write16(h->registerWindow + 2u * r, v);
  }
  ClearLastError();
  return kOk;
}

std::uint16_t PciReadRam(AdapterHandle* h, std::uint16_t a) {
  ClearLastError();
  if (BusLock(h)) {
    LockedDummyRead(h, RamWord(h, a));
    return LockedRead(h, RamWord(h, a));
  }
  return Windows(h).Read16(RamWord(h, a));
}

// This single-word write runs no callback and no flush in either mode, whereas PciWriteRam32 runs
// the callback before each of its halves.
std::int32_t PciWriteRam(AdapterHandle* h, std::uint16_t a, std::uint16_t v) {
  Windows(h).Write16(RamWord(h, a), v);
  ClearLastError();
  return kOk;
}

std::uint32_t PciReadRam32(AdapterHandle* h, std::uint16_t a) {
  ClearLastError();
  if (BusLock(h)) {
    // The addresses run one step ahead of the results: the first read at a + 1 is taken as word a,
    // and the second read at a + 1 as word a + 1. Changing these addresses to look like the
    // unlocked path would shift the data.
    LockedDummyRead(h, RamWord(h, a));
    const std::uint16_t low = LockedRead(h, RamWord(h, a + 1u));
    const std::uint16_t high = LockedRead(h, RamWord(h, a + 1u));
    return low | (static_cast<std::uint32_t>(high) << 16);
  }
  // The two reads are operands of one expression, so C++ does not fix which goes first. The
  // bus-locked path uses separate statements because there the order decides the result.
  return Windows(h).Read16(RamWord(h, a)) |
         (static_cast<std::uint32_t>(Windows(h).Read16(RamWord(h, a + 1u))) << 16);
}

std::int32_t PciWriteRam32(AdapterHandle* h, std::uint16_t a, std::uint32_t v) {
  // The mode is sampled once, so both halves are treated alike. The low half goes first:
  // 0x12345678 puts 0x5678 at a and 0x1234 at a + 1.
  const bool lock = BusLock(h);
  if (lock) Callback(h);
  Windows(h).Write16(RamWord(h, a), static_cast<std::uint16_t>(v));
  if (lock) Callback(h);
  Windows(h).Write16(RamWord(h, a + 1u), static_cast<std::uint16_t>(v >> 16));
  ClearLastError();
  return kOk;
}

std::int32_t PciReadRamBlock(AdapterHandle* h, std::uint16_t a, std::uint16_t* buffer,
                             std::uint16_t n) {
  if (BusLock(h)) {
    // The same shift as in PciReadRam32: three words from 0x100 take a dummy read at 0x100, then
    // reads at 0x101, 0x102 and 0x103 that fill buffer[0] to buffer[2]. The last address is
    // therefore one past the block, and n = 0 still makes the dummy read.
    LockedDummyRead(h, RamWord(h, a));
    for (std::uint32_t k = 0; k < n; ++k) buffer[k] = LockedRead(h, RamWord(h, a + 1u + k));
  } else {
    Windows(h).ReadBlock16(RamWord(h, a), buffer, n);
  }
  ClearLastError();
  return kOk;
}

std::int32_t PciWriteRamBlock(AdapterHandle* h, std::uint16_t a, const std::uint16_t* buffer,
                              std::uint16_t n) {
  const bool lock = BusLock(h);
  if (!lock && !(Flags(h) & 1)) {  // nothing to do between the words
    Windows(h).WriteBlock16(RamWord(h, a), buffer, n);
    ClearLastError();
    return kOk;
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    // Bus-lock mode takes precedence: the callback then stands in for the flush, whatever bit 0 of
    // the flags says.
    if (lock)
      Callback(h);
    else
      Flush(h);
    Windows(h).Write16(RamWord(h, a + k), buffer[k]);
  }
  ClearLastError();
  return kOk;
}

// The choice between one transfer and single words is the same as in PciWriteRamBlock, with one
// value in place of a buffer.
std::int32_t PciFillRam(AdapterHandle* h, std::uint16_t a, std::uint16_t v, std::uint16_t n) {
  const bool lock = BusLock(h);
  if (!lock && !(Flags(h) & 1)) {  // nothing to do between the words
    FillWords(h, RamWord(h, a), v, n);
    ClearLastError();
    return kOk;
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    if (lock)
      Callback(h);
    else
      Flush(h);
    Windows(h).Write16(RamWord(h, a + k), v);
  }
  ClearLastError();
  return kOk;
}

// Bank 1 is the one bank accepted. Its registers are 32 bits wide and four bytes apart, so r = 19
// is at bankWindow + 76. A 0 may be a register's value or a refusal; the last error tells them
// apart.
std::uint32_t PciReadBank(AdapterHandle* h, std::int32_t bank, std::uint8_t r) {
  if (bank != 1) {
    SetErrorCode(kErrBadArgument);
    return 0;
  }
  ClearLastError();
  return Windows(h).Read32(h->bankWindow + 4u * r);
}

std::int32_t PciWriteBank(AdapterHandle* h, std::int32_t bank, std::uint8_t r, std::uint32_t v) {
  if (bank != 1) return SetErrorCode(kErrBadArgument);
  Windows(h).Write32(h->bankWindow + 4u * r, v);
  ClearLastError();
  return kOk;
}

// Tester memory has a 32-bit word index, and its accesses do not look at bus-lock mode; its writes
// heed just the flush flag.
std::uint16_t PciReadTester(AdapterHandle* h, std::uint32_t a) {
  ClearLastError();
  return Windows(h).Read16(TesterWord(h, a));
}

std::int32_t PciWriteTester(AdapterHandle* h, std::uint32_t a, std::uint16_t v) {
  Flush(h);
  Windows(h).Write16(TesterWord(h, a), v);
  ClearLastError();
  return kOk;
}

std::uint32_t PciReadTester32(AdapterHandle* h, std::uint32_t a) {
  ClearLastError();
  return Windows(h).Read16(TesterWord(h, a)) |
         (static_cast<std::uint32_t>(Windows(h).Read16(TesterWord(h, a + 1))) << 16);
}

std::int32_t PciWriteTester32(AdapterHandle* h, std::uint32_t a, std::uint32_t v) {
  // One flush covers the pair; the two halves then follow each other with nothing between them.
  Flush(h);
  Windows(h).Write16(TesterWord(h, a), static_cast<std::uint16_t>(v));
  Windows(h).Write16(TesterWord(h, a + 1), static_cast<std::uint16_t>(v >> 16));
  ClearLastError();
  return kOk;
}

std::int32_t PciReadTesterBlock(AdapterHandle* h, std::uint32_t a, std::uint16_t* buffer,
                                std::uint32_t n) {
  Windows(h).ReadBlock16(TesterWord(h, a), buffer, n);
  ClearLastError();
  return kOk;
}

std::int32_t PciWriteTesterBlock(AdapterHandle* h, std::uint32_t a, const std::uint16_t* buffer,
                                 std::uint32_t n) {
  if (!(Flags(h) & 1)) {  // no flush reads between the words
    Windows(h).WriteBlock16(TesterWord(h, a), buffer, n);
    ClearLastError();
    return kOk;
  }
  // With the flag set, each word is preceded by the two bank reads, so a block of n words costs 2n
  // extra 32-bit reads.
  for (std::uint32_t k = 0; k < n; ++k) {
    Flush(h);
    Windows(h).Write16(TesterWord(h, a + k), buffer[k]);
  }
  ClearLastError();
  return kOk;
}

std::int32_t PciFillTester(AdapterHandle* h, std::uint32_t a, std::uint16_t v, std::uint32_t n) {
  if (!(Flags(h) & 1)) {  // no flush reads between the words
    FillWords(h, TesterWord(h, a), v, n);
    ClearLastError();
    return kOk;
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    Flush(h);
    Windows(h).Write16(TesterWord(h, a + k), v);
  }
  ClearLastError();
  return kOk;
}

// The table's address also serves as an identity: PciReadRegisterRepeated compares it with the
// handle's ops to see whether the handle is driven from here. A copy of the table would fail that
// test.
const DeviceOps kPciOps = {
    .ReadRegister = PciReadRegister,
    .WriteRegister = PciWriteRegister,
    .ReadRam = PciReadRam,
    .WriteRam = PciWriteRam,
    .ReadRam32 = PciReadRam32,
    .WriteRam32 = PciWriteRam32,
    .ReadRamBlock = PciReadRamBlock,
    .WriteRamBlock = PciWriteRamBlock,
    .FillRam = PciFillRam,
    .ReadBankRegister = PciReadBank,
    .WriteBankRegister = PciWriteBank,
    .ReadTesterRam = PciReadTester,
    .WriteTesterRam = PciWriteTester,
    .ReadTesterRam32 = PciReadTester32,
    .WriteTesterRam32 = PciWriteTester32,
    .ReadTesterRamBlock = PciReadTesterBlock,
    .WriteTesterRamBlock = PciWriteTesterBlock,
    .FillTesterRam = PciFillTester,
};

}  // namespace

const DeviceOps* GetPciDeviceOps() { return &kPciOps; }

// False means that nothing was read: words and the last error are as before, and the caller has to
// read the register some other way. True means that count values were requested from one register
// address.
bool PciReadRegisterRepeated(AdapterHandle* h, std::uint8_t r, std::uint16_t* words,
                             std::uint32_t count) {
  // In bus-lock mode the callback runs before each read; above 31 a register has its own path.
  if (h->ops != &kPciOps || r >= lreg::kFirstExtraRegister || BusLock(h)) return false;
  ClearLastError();
  Windows(h).ReadRepeated16(h->registerWindow + 2u * r, words, count);
  return true;
}

}  // namespace zevl2
