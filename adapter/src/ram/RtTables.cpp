// The four remote-terminal tables the adapter consults: illegal commands, a bit per
// subaddress, a bit per mode code and the mode-code data words.
#include <algorithm>

#include "core/LibraryRegisters.h"
#include "kshared/BoardRegisters.h"
#include "kshared/BusCommandWord.h"
#include "ram/RamObjectCheck.h"
#include "zevl2/Models.h"
#include "zevl2/RtObjects.h"

namespace zevl2 {

namespace {

using detail::CheckKind;
using detail::RtBase;

// These bits match the rows of the service-area list: 0x40 holds 8 words at 0x240, 0x80 holds 256
// at 0x300, 0x10 holds 8 at 0x108 and 0x20 holds 48 at 0x110. The address sums below depend on
// those starts.
constexpr std::uint16_t kSubaddressBitArea = 0x40;
constexpr std::uint16_t kIllegalArea = 0x80;
constexpr std::uint16_t kModeBitArea = 0x10;
constexpr std::uint16_t kModeDataArea = 0x20;

namespace bus = kshared::bus;
namespace reg = kshared::board_register;
namespace lib = library_register;

// The tables index by these fields as numbers: own address 1, broadcast 0; transmit 1.
unsigned Own(std::uint16_t cw) { return bus::IsBroadcast(cw) ? 0 : 1; }
unsigned Transmit(std::uint16_t cw) { return bus::TransmitBit(cw) ? 1 : 0; }
unsigned SubaddressOf(std::uint16_t cw) { return static_cast<unsigned>(bus::SubaddressOf(cw)); }
unsigned CountField(std::uint16_t cw) { return static_cast<unsigned>(bus::CountFieldOf(cw)); }

std::uint16_t Command(unsigned address, unsigned t, unsigned sa, unsigned wc) {
  return bus::MakeCommandWord(static_cast<int>(address), t != 0, static_cast<int>(sa),
                              static_cast<int>(wc));
}

// 0 when the handle is good and the table's service area is claimed.
std::int32_t CheckTable(AdapterHandle* h, std::uint16_t area) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  const std::uint16_t inUse =
      h->serviceAreasInUseRef ? *h->serviceAreasInUseRef : h->serviceAreasInUse;
  // The same missing area gives a different error depending on mode bit 2, so callers should not
  // test for one code alone.
  if (!(inUse & area)) return SetErrorCode((h->mode & 2) ? kErrServiceArea : kErrNoSubChannels);
  return kOk;
}

// Mask of the bits from one number to another, both included: 1 to 4 gives 0x1E. A reversed pair
// gives 0, and the limit of 32 keeps the shift defined.
std::uint32_t Bits(unsigned from, unsigned to) {
  std::uint32_t m = 0;
  for (unsigned b = from; b <= to && b < 32; ++b) m |= 1u << b;
  return m;
}

// Read, change, write of each 32-bit cell of a box; write only with set 0 and keep all.
template <typename Cells>
std::int32_t ChangeCells(AdapterHandle* h, Cells cells, std::uint32_t bits, bool on, bool replace,
                         std::uint32_t mask) {
  std::int32_t result = kOk;
  // The visitor cannot break out of the box's loops, so after a failure the remaining cells are
  // visited but skipped. Cells changed before the failure stay changed.
  cells([&](std::uint32_t address) {
    if (result != kOk) return;
    const std::uint16_t a = static_cast<std::uint16_t>(address + RtBase(h));
    // Replacing needs no read, because the mask supplies all 32 bits of the cell.
    if (replace) {
      result = WriteRam32(h, a, mask);
      return;
    }
    std::uint16_t w[2] = {0, 0};
    if ((result = ReadRamBlock(h, a, w, 2)) != kOk) return;
    // The lower address holds bits 0 to 15, the next one bits 16 to 31.
    std::uint32_t v = w[0] | static_cast<std::uint32_t>(w[1]) << 16;
    v = on ? (v | bits) : (v & ~bits);
    result = WriteRam32(h, a, v);
  });
  if (result == kOk) ClearLastError();
  return result;
}

// The illegal-command cells a pair of command words names: a box over (own, t, sa).
auto IllegalCells(std::uint16_t first, std::uint16_t last) {
  return [first, last](auto&& visit) {
    // The loop runs from last to first because broadcast counts as 0 here: a pair from address 0
    // to address 31 covers both halves, while a pair from 31 to 0 covers nothing.
    for (unsigned own = Own(last); own <= Own(first); ++own)
      for (unsigned t = Transmit(first); t <= Transmit(last); ++t)
        for (unsigned sa = SubaddressOf(first); sa <= SubaddressOf(last); ++sa)
          visit(0x300u + 128 * own + 64 * t + 2 * sa);
  };
}

// Here broadcast is the upper half, the reverse of the illegal-command table, hence 1 - Own. The
// subaddresses are bits inside a cell, so the loops cover just address kind and direction: own
// transmit is the cell at 0x242.
auto SubaddressCells(std::uint16_t first, std::uint16_t last) {
  return [first, last](auto&& visit) {
    for (unsigned bc = 1 - Own(first); bc <= 1 - Own(last); ++bc)
      for (unsigned t = Transmit(first); t <= Transmit(last); ++t) visit(0x240u + 4 * bc + 2 * t);
  };
}

// Each range through set in turn; the first error stops the rest.
std::int32_t SetRanges(AdapterHandle* h, const CommandRange* ranges, std::uint32_t count,
                       std::int32_t on,
                       std::int32_t (*set)(AdapterHandle*, std::uint16_t, std::uint16_t,
                                           std::int32_t)) {
  // A null list is accepted when the count is 0, and the result is then success.
  if (count && !ranges) return SetErrorCode(kErrBadArgument);
  for (std::uint32_t i = 0; i < count; ++i)
    if (const std::int32_t e = set(h, ranges[i].first, ranges[i].last, on); e != kOk) return e;
  return kOk;
}

// Decides whether a transmit range also takes in the broadcast address: WholeDirection does,
// LegalCounts stays with the own address.
enum class RangeUse { WholeDirection, LegalCounts };

// The command words that stand for a section of a subaddress, word counts 0 to 31.
CommandRange SectionRange(AdapterHandle* h, unsigned sa, unsigned section, RangeUse use) {
  switch (section) {
    case kRtReceive: {
      // Without its own section, broadcast data goes to the receive section, so the receive range
      // must extend to address 31. Address 0 merely stands for "not broadcast"; the tables do not
      // depend on the terminal's real address.
      const bool ownBroadcast =
          TestRegisterBits(h, BitCode(reg::kOptions, reg::kOwnBroadcast)) != 0;
      return {Command(0, 0, sa, 0), Command(ownBroadcast ? 0 : 31, 0, sa, 31)};
    }
    case kRtTransmit:
      return {Command(0, 1, sa, 0), Command(use == RangeUse::LegalCounts ? 0 : 31, 1, sa, 31)};
    default: return {Command(31, 0, sa, 0), Command(31, 0, sa, 31)};
  }
}

// Three rows of 16 words: receive at 0x110, transmit at 0x120, broadcast at 0x130. Just the low
// four bits index a row, so callers first check that bit 4 of the command word is set. Receive
// mode code 17 lands on 0x111.
std::uint16_t ModeDataWord(AdapterHandle* h, std::uint16_t cw) {
  std::uint16_t word = 0x110;
  if (Transmit(cw))
    word = 0x120;
  else if (bus::IsBroadcast(cw) && TestRegisterBits(h, BitCode(reg::kOptions, reg::kOwnBroadcast)))
    word = 0x130;
  return static_cast<std::uint16_t>(word + (cw & 15) + RtBase(h));
}

// Eight words ordered by broadcast, direction and the upper bit of the mode code. Own-address
// transmit mode code 18 gives 0x108 + 2 + 1 = 0x10B, and its bit there is 18 & 15 = 2.
std::uint16_t ModeBitWord(AdapterHandle* h, std::uint16_t cw) {
  return static_cast<std::uint16_t>(0x108 + 2 * Transmit(cw) + 4 * (1 - Own(cw)) + ((cw >> 4) & 1) +
                                    RtBase(h));
}

}  // namespace

// Overwrites whole cells, so earlier settings for these subaddresses are lost. The word counts in
// the two command words play no part.
std::int32_t WriteIllegalCommandMasks(AdapterHandle* h, std::uint16_t first, std::uint16_t last,
                                      std::uint32_t mask) {
  if (const std::int32_t e = CheckTable(h, kIllegalArea); e != kOk) return e;
  return ChangeCells(h, IllegalCells(first, last), 0, false, true, mask);
}

// Changes the same span of word-count bits in each cell of the box and keeps the others. Counts 5
// to 8 touch the bits 0x1E0; the count field 0 stands for 32 words.
std::int32_t SetIllegalCommandBits(AdapterHandle* h, std::uint16_t first, std::uint16_t last,
                                   std::int32_t on) {
  if (const std::int32_t e = CheckTable(h, kIllegalArea); e != kOk) return e;
  return ChangeCells(h, IllegalCells(first, last), Bits(CountField(first), CountField(last)),
                     on != 0, false, 0);
}

// Ranges applied before a failing one are not undone.
std::int32_t SetIllegalCommandRanges(AdapterHandle* h, const CommandRange* ranges,
                                     std::uint32_t count, std::int32_t on) {
  return SetRanges(h, ranges, count, on, SetIllegalCommandBits);
}

// False can also mean that the table could not be read; the last error tells the two apart.
bool IsCommandIllegal(AdapterHandle* h, std::uint16_t cw) {
  if (CheckTable(h, kIllegalArea) != kOk) return false;
  std::uint16_t w = 0;
  // Bits 4 to 10 of the command word are already the word index: transmit, subaddress, upper count
  // bit. Transmit, subaddress 3, count 20 gives 64 + 6 + 1 = 71, and the bit is 20 & 15 = 4.
  if (detail::ReadWord(h, 0x300u + 128 * Own(cw) + ((cw >> 4) & 0x7F) + RtBase(h), &w) != kOk)
    return false;
  ClearLastError();
  return (w >> (cw & 15)) & 1;
}

// Accepts counts up to 32, where 32 is the real number of words and not the field value 0. The
// illegal-command area must be claimed even if the limits are just recorded.
std::int32_t SetLegalWordCounts(RamBlock* b, std::uint8_t first, std::uint8_t last) {
  if (const std::int32_t e = CheckKind(b, kRtDataBlockTag); e != kOk) return e;
  AdapterHandle* h = b->owner;
  if (const std::int32_t e = CheckTable(h, kIllegalArea); e != kOk) return e;
  if (first > last || last > 32) return SetErrorCode(kErrBadArgument);
  auto* r = static_cast<RtBlockRecord*>(b->hostData);
  // Recorded before the table is considered, so an unbound block keeps its limits.
  r->firstWordCount = first;
  r->lastWordCount = last;
  if (!(ReadRegister(h, lib::kHandleFlags) & lib::kFollowIllegalTable) ||
      r->binding == kRtUnbound) {
    ClearLastError();
    return kOk;
  }
  // Bit n of a cell stands for the word-count field n, so bit 0 for 32 words.
  std::uint32_t legal = 0;
  // 30 to 32 gives bits 30, 31 and 0, which is 0xC0000001. Starting at 1 or above keeps the middle
  // part apart from bit 0, and a first of 32 leaves bit 0 alone.
  if (last < 32)
    legal = Bits(first, last);
  else
    legal = (first == 32 ? 0 : Bits(std::max<unsigned>(first, 1), 31)) | 1u;
  const CommandRange range = SectionRange(h, r->binding & 31, r->section, RangeUse::LegalCounts);
  // The table marks illegal counts with 1, hence the inversion. This replaces whatever
  // SetIllegalCommandBits had set for the same subaddress and section.
  return WriteIllegalCommandMasks(h, range.first, range.last, ~legal);
}

// Makes all 32 word counts illegal, since the section's range runs from count 0 to 31. The handle
// is checked here because SectionRange may read a register before the table check is made.
std::int32_t MarkSubaddressIllegal(AdapterHandle* h, std::uint8_t sa, std::uint8_t section) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (sa > 31 || section > 2) return SetErrorCode(kErrBadArgument);
  const CommandRange range = SectionRange(h, sa, section, RangeUse::WholeDirection);
  return SetIllegalCommandBits(h, range.first, range.last, 1);
}

std::int32_t SetSubaddressBits(AdapterHandle* h, std::uint16_t first, std::uint16_t last,
                               std::int32_t on) {
  if (const std::int32_t e = CheckTable(h, kSubaddressBitArea); e != kOk) return e;
  // Subaddresses 3 to 5 become the bits 0x38, the same in each cell; word counts are ignored.
  return ChangeCells(h, SubaddressCells(first, last), Bits(SubaddressOf(first), SubaddressOf(last)),
                     on != 0, false, 0);
}

std::int32_t SetSubaddressBitRanges(AdapterHandle* h, const CommandRange* ranges,
                                    std::uint32_t count, std::int32_t on) {
  return SetRanges(h, ranges, count, on, SetSubaddressBits);
}

// Reads half of a cell: subaddress 20, own receive, is bit 4 of word 0x241. A failure also returns
// false, with the last error set.
bool TestSubaddressBit(AdapterHandle* h, std::uint16_t cw) {
  if (CheckTable(h, kSubaddressBitArea) != kOk) return false;
  const unsigned sa = SubaddressOf(cw);
  std::uint16_t w = 0;
  if (detail::ReadWord(h, 0x240u + 4 * (1 - Own(cw)) + 2 * Transmit(cw) + (sa >> 4) + RtBase(h),
                       &w) != kOk)
    return false;
  ClearLastError();
  return (w >> (sa & 15)) & 1;
}

// Carries the block's kRtSubaddressBit flag into the table. An unbound block succeeds without a
// change. A receive block also sets the broadcast bit when broadcast has no section of its own.
std::int32_t UpdateSubaddressBitFromBlock(RamBlock* b) {
  if (const std::int32_t e = CheckKind(b, kRtDataBlockTag); e != kOk) return e;
  const auto* r = static_cast<const RtBlockRecord*>(b->hostData);
  if (r->binding == kRtUnbound) {
    ClearLastError();
    return kOk;
  }
  const CommandRange range =
      SectionRange(b->owner, r->binding & 31, r->section, RangeUse::WholeDirection);
  return SetSubaddressBits(b->owner, range.first, range.last,
                           (r->flags & kRtSubaddressBit) ? 1 : 0);
}

std::int32_t WriteModeCodeData(AdapterHandle* h, std::uint16_t cw, std::uint16_t value) {
  if (const std::int32_t e = CheckTable(h, kModeDataArea); e != kOk) return e;
  // In MIL-STD-1553, mode codes 16 to 31 are those with a data word, which is bit 4 of the command
  // word.
  if (!(cw & 0x10)) return SetErrorCode(kErrNoModeData);
  const std::int32_t e = WriteRam(h, ModeDataWord(h, cw), value);
  if (e == kOk) ClearLastError();
  return e;
}

// Zero is both a valid data word and the failure result, so the last error has to be checked.
std::uint16_t ReadModeCodeData(AdapterHandle* h, std::uint16_t cw) {
  if (CheckTable(h, kModeDataArea) != kOk) return 0;
  if (!(cw & 0x10)) {
    SetErrorCode(kErrNoModeData);
    return 0;
  }
  std::uint16_t v = 0;
  if (detail::ReadWord(h, ModeDataWord(h, cw), &v) != kOk) return 0;
  ClearLastError();
  return v;
}

// The list ends at a command word of 0. An error stops it, and items already written remain.
std::int32_t WriteModeCodeDataList(AdapterHandle* h, const ModeCodeDataItem* list) {
  if (!list) return SetErrorCode(kErrBadArgument);
  for (; list->commandWord != 0; ++list)
    if (const std::int32_t e = WriteModeCodeData(h, list->commandWord, list->value); e != kOk)
      return e;
  return kOk;
}

// Sixteen mode codes share a word, so it is read first and just one bit is changed.
std::int32_t SetModeCodeBit(AdapterHandle* h, std::uint16_t cw, std::int32_t on) {
  if (const std::int32_t e = CheckTable(h, kModeBitArea); e != kOk) return e;
  const std::uint16_t a = ModeBitWord(h, cw);
  std::uint16_t w = 0;
  if (const std::int32_t e = detail::ReadWord(h, a, &w); e != kOk) return e;
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << (cw & 15));
  const std::int32_t e = WriteRam(h, a, static_cast<std::uint16_t>(on ? (w | bit) : (w & ~bit)));
  if (e == kOk) ClearLastError();
  return e;
}

bool TestModeCodeBit(AdapterHandle* h, std::uint16_t cw) {
  if (CheckTable(h, kModeBitArea) != kOk) return false;
  std::uint16_t w = 0;
  if (detail::ReadWord(h, ModeBitWord(h, cw), &w) != kOk) return false;
  ClearLastError();
  return (w >> (cw & 15)) & 1;
}

// A command word of 0 ends the list and therefore cannot be an item in it.
std::int32_t SetModeCodeBitList(AdapterHandle* h, const std::uint16_t* list, std::int32_t on) {
  if (!list) return SetErrorCode(kErrBadArgument);
  for (; *list != 0; ++list)
    if (const std::int32_t e = SetModeCodeBit(h, *list, on); e != kOk) return e;
  return kOk;
}

}  // namespace zevl2
