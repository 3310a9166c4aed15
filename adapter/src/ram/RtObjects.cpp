// Remote-terminal data blocks and their binding to lookup tables A and B: the order of
// control-word and pointer writes that keeps the adapter inside a buffer at every moment, the
// busy test (refuse, or wait a bounded time), and the positions of circular blocks.
#include <algorithm>
#include <new>

#include "core/LibraryRegisters.h"
#include "kshared/BoardRegisters.h"
#include "ram/RamObjectCheck.h"
#include "zevl2/Models.h"
#include "zevl2/RtObjects.h"

namespace zevl2 {

namespace {

using detail::CheckKind;
using detail::ReadWord;
using detail::RegisterBit;
using detail::RtBase;
namespace reg = kshared::board_register;
namespace lib = library_register;

// Indexed by section: receive (0) starts at bit 5 of the control word, transmit (1) at bit 10,
// broadcast (2) at bit 0. Each field is five bits wide, which leaves bit 15 free for receive
// double buffering.
constexpr unsigned kSectionShift[3] = {5, 10, 0};

// The cast is unchecked, so a block passed in by a caller must have gone through CheckBlock before
// its record is touched.
RtBlockRecord* Rec(RamBlock* b) { return static_cast<RtBlockRecord*>(b->hostData); }
const RtBlockRecord* Rec(const RamBlock* b) {
  return static_cast<const RtBlockRecord*>(b->hostData);
}

// When this is false the per-subaddress control words are neither read nor written by the mapping
// code, and buffer sizes follow from the global double-buffer option instead.
bool Emm(AdapterHandle* h) { return RegisterBit(h, reg::kOptions, reg::kControlWords); }
bool OwnBroadcast(AdapterHandle* h) { return RegisterBit(h, reg::kOptions, reg::kOwnBroadcast); }
bool IsCircular(std::uint8_t type) { return type >= 1 && type <= 7; }
bool IsBound(const RamBlock* b) { return Rec(b)->binding != kRtUnbound; }
// The binding packs table and subaddress as sa + 32 * table: 37 means table B (1), subaddress 5.
// Test IsBound first, because the unbound marker has no such meaning.
unsigned TableOf(const RamBlock* b) { return Rec(b)->binding >= 32 ? 1 : 0; }
unsigned SaOf(const RamBlock* b) { return Rec(b)->binding & 31; }

// Each table spans 128 words: three 32-word sections of pointers, then 32 control words. Table B,
// broadcast, subaddress 3 gives 0x140 + 0x80 + 0x40 + 3 = 0x203, to which the handle's RT base is
// added.
std::uint16_t LookupWord(AdapterHandle* h, unsigned t, unsigned s, unsigned sa) {
  return static_cast<std::uint16_t>(0x140 + 128 * t + 32 * s + sa + RtBase(h));
}
// The control words sit right behind the three pointer sections, at 0x140 + 3 * 32 = 0x1A0 for
// table A and 0x220 for table B. One word serves the three sections of a subaddress.
std::uint16_t ControlWord(AdapterHandle* h, unsigned t, unsigned sa) {
  return static_cast<std::uint16_t>(0x1A0 + 128 * t + sa + RtBase(h));
}

// Host-side mirror of the lookup word: the block bound there, or null. It returns a reference so
// that callers can assign through it, and it dereferences rtTables, which callers must have found
// non-null.
void*& TableEntry(AdapterHandle* h, unsigned t, unsigned s, unsigned sa) {
  return h->rtTables->tables[t][s * 32 + sa];
}

// One limit shared by the whole process, not kept per handle.
std::uint32_t busyPollLimit = 100000;

// Waits a bounded number of polls for the adapter to leave the buffer.
std::int32_t WaitWhileBusy(AdapterHandle* h, std::uint16_t start, std::uint32_t size) {
  // The limit counts polls, not time, so the real wait depends on how fast the registers can be
  // read. With a limit of 0 the loop never runs and the call reports a timeout even when the
  // adapter is idle.
  for (std::uint32_t i = 0; i < busyPollLimit; ++i)
    if (!IsRtBusyWithBuffer(h, start, size)) return kOk;
  return SetErrorCode(kErrPollTimeout);
}

// The busy rule of the data calls: refuse with 0x40, wait with 0x80.
std::int32_t BusyRule(RamBlock* b, std::uint32_t flags) {
  // With both flags set the refusal is tested first, so a busy buffer fails at once instead of
  // waiting. With neither flag no busy test is made and the data call goes straight ahead.
  if ((flags & kAccessRefuseBusy) && IsRtBusyWithBuffer(b->owner, b->start, b->size))
    return SetErrorCode(kErrBufferBusy);
  if (flags & kAccessWaitBusy) return WaitWhileBusy(b->owner, b->start, b->size);
  return kOk;
}

// Read-modify-write, because the control word also carries the fields of the other sections of the
// subaddress. If the read fails nothing is written.
std::int32_t ChangeControlBits(AdapterHandle* h, std::uint16_t address, std::uint16_t bits,
                               bool on) {
  std::uint16_t c = 0;
  if (const std::int32_t e = ReadWord(h, address, &c); e != kOk) return e;
  return WriteRam(h, address, static_cast<std::uint16_t>(on ? (c | bits) : (c & ~bits)));
}

std::int32_t CheckBlock(RamBlock* b) { return CheckKind(b, kRtDataBlockTag); }

// What one data read or write reaches: the whole block, or one 32-word half of a double block
// when the flags name a half. Clamps offset and count into it; false (the error set) for a bad
// block or no buffer.
bool ClampDataAccess(RamBlock* b, const std::uint16_t* buffer, std::uint32_t flags,
                     std::uint16_t& offset, std::uint16_t& count, bool& half) {
  if (CheckBlock(b) != kOk) return false;
  if (!buffer) {
    SetErrorCode(kErrBadArgument);
    return false;
  }
  half = Rec(b)->type == kRtDouble && (flags & (kAccessCurrentHalf | kAccessOtherHalf));
  const std::uint32_t limit = half ? 32 : b->size;
  // Out-of-range requests shrink instead of failing. For a half (limit 32), offset 20 with count
  // 20 becomes count 12, and offset 40 becomes offset 32 with count 0. Offset must be clamped
  // first, or limit - offset would wrap below zero.
  offset = static_cast<std::uint16_t>(std::min<std::uint32_t>(offset, limit));
  count = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, limit - offset));
  return true;
}

std::int32_t CheckTableHandle(AdapterHandle* h, std::uint32_t mapFlags) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (const std::int32_t e = CheckRtTableArea(h, mapFlags); e != kOk) return e;
  return kOk;
}

}  // namespace

// Setting 0 makes waiting calls time out without a single poll.
void SetRtBusyPollLimit(std::uint32_t polls) { busyPollLimit = polls; }
std::uint32_t RtBusyPollLimit() { return busyPollLimit; }

// False can mean "not running as a terminal" or "bad handle"; the error code is set here just for
// the second.
bool IsRtOnline(AdapterHandle* h) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return false;
  }
  // A handle with a board behind it shares that board's mode register, so terminal mode alone does
  // not settle the matter: the channel number selected in the handle's register must also be this
  // handle's own number.
  if (AdapterHandle* board = BoardOf(h)) {
    const std::uint16_t r1 = ReadRegister(board, reg::kConfiguration);
    if ((r1 & reg::kModeBits) != reg::kModeTerminal) return false;
    return ((ReadRegister(h, lib::kTerminalChannel) >> lib::kTerminalChannelShift) &
            lib::kTerminalChannelMask) == h->parentLink->number;
  }
  return (ReadRegister(h, reg::kConfiguration) & reg::kModeBits) == reg::kModeTerminal;
}

// Three things must hold together: the terminal is online, the current stack entry is flagged as
// in progress, and the current data pointer lies in [start, start + size). A message running in
// another buffer therefore does not count as busy.
bool IsRtBusyWithBuffer(AdapterHandle* h, std::uint16_t start, std::uint32_t size) {
  if (!IsRtOnline(h)) return false;
  std::uint16_t entry0 = 0;
  if (ReadWord(h, ReadRegister(h, reg::kCurrentEntry), &entry0) != kOk ||
      !(entry0 & kEntryInProgress))
    return false;
  // Held in 32 bits, as is start + size, so a buffer at the very top of the address range does not
  // wrap: 0xFFC0 + 64 is 0x10000, and 0xFFFF still compares as inside.
  const std::uint32_t at = ReadRegister(h, reg::kCurrentDataPointer);
  return start <= at && at < start + size;
}

// Reports what the adapter itself is using, taken from the lookup word, control word and options,
// not from the host's record. It therefore also works where no block is bound.
std::int32_t QueryRtBuffer(AdapterHandle* h, std::uint8_t t, std::uint8_t s, std::uint8_t sa,
                           std::uint16_t* start, std::uint16_t* size) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (t > 1 || s > 2 || sa > 31 || !start || !size) return SetErrorCode(kErrBadArgument);
  if (const std::int32_t e = ReadWord(h, LookupWord(h, t, s, sa), start); e != kOk) return e;
  const bool emm = Emm(h);
  std::uint16_t c = 0;
  if (emm) {
    if (const std::int32_t e = ReadWord(h, ControlWord(h, t, sa), &c); e != kOk) return e;
  }
  // A nonzero code in the low three bits of the section's field is a circular size: code 3 gives
  // 128 << 2 = 512 words. Code 0 means a plain buffer of 32 words, or 64 when receive double
  // buffering applies.
  const unsigned code = emm ? (c >> kSectionShift[s]) & 7 : 0;
  if (code) {
    *size = static_cast<std::uint16_t>(128u << (code - 1));
  } else {
    // Transmit never counts as doubled here. For the other sections bit 15 of the control word
    // decides when control words are in use, otherwise the global option.
    const bool dbl = s != kRtTransmit &&
                     (emm ? (c & 0x8000) != 0 : RegisterBit(h, reg::kOptions, reg::kDoubleBuffer));
    *size = dbl ? 64 : 32;
  }
  // The lookup word may point into the middle of a circular block or at the second half of a
  // double one. These blocks are aligned to their size, so rounding down finds the start: 0x1234
  // with size 64 gives 0x1200. A 32-word block has no such alignment and keeps its pointer.
  if (*size != 32) *start = static_cast<std::uint16_t>(*start - (*start % *size));
  ClearLastError();
  return kOk;
}

// Meaningful only for a bound block, since the address is computed from its binding and section.
// Callers test IsBound first.
std::uint16_t RtBlockLookupWord(const RamBlock* b) {
  const RtBlockRecord* r = Rec(b);
  return LookupWord(b->owner, r->binding >= 32 ? 1 : 0, r->section, r->binding & 31);
}

std::int32_t CheckRtTableArea(AdapterHandle* h, std::uint32_t mapFlags) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  const std::uint16_t need = (mapFlags & kMapTableB) ? 0x08 : 0x04;
  // A handle may refer to a shared set of areas in use; that one takes precedence over its own
  // field when present.
  const std::uint16_t inUse =
      h->serviceAreasInUseRef ? *h->serviceAreasInUseRef : h->serviceAreasInUse;
  if (!(inUse & need)) return SetErrorCode((h->mode & 2) ? kErrServiceArea : kErrNoSubChannels);
  return kOk;
}

RamBlock* CreateRtDataBlock(AdapterHandle* h, std::uint8_t type, std::uint8_t flags) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  std::uint32_t size = 0, alignment = 0, boundary = 0;
  // Types 1 to 7 give 128 to 8192 words. Aligning the block to its own size is what lets
  // QueryRtBuffer recover the start from a pointer anywhere inside it.
  if (IsCircular(type)) {
    size = alignment = 128u << (type - 1);
  } else if (type == kRtSingle) {
    size = 32;
    // A single block may lie anywhere as long as its 32 words stay within one 256-word page,
    // unless the option that lifts the page limit is on.
    boundary = RegisterBit(h, reg::kOptions, lib::kNoPageLimit) ? 0 : 256;
  } else if (type == kRtDouble) {
    // The 64-word alignment lets the data calls flip between the halves with ^ 0x20.
    size = alignment = 64;
  } else {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  // The low three bits are where ControlWordFor merges the block type into the code, so a flag
  // there would corrupt the size.
  if (flags & 7) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  // The record is allocated before the adapter RAM, so running out of host memory leaves no RAM
  // block to give back; if the RAM allocation fails, the record is deleted again.
  auto* r = static_cast<RtBlockRecord*>(::operator new(sizeof(RtBlockRecord), std::nothrow));
  if (!r) {
    SetErrorCode(kErrNoMemory);
    return nullptr;
  }
  RamBlock* b = AllocRamBlockAlignedNoCross(h, size, alignment, boundary);
  if (!b) {
    ::operator delete(r);
    return nullptr;
  }
  *r = RtBlockRecord{};
  r->type = type;
  if (type == kRtSingle)
    r->flags = static_cast<std::uint8_t>(flags & ~kRtRxDouble);
  else if (type == kRtDouble)
    r->flags = static_cast<std::uint8_t>(flags | kRtRxDouble);
  else
    r->flags = static_cast<std::uint8_t>((flags & ~kRtRxDouble) | kRtCircularAccess);
  r->firstWordCount = 1;
  r->lastWordCount = 32;
  // The block starts with no place in the tables, and the lookup tables are not touched until
  // MapRtSubaddress binds it.
  r->binding = kRtUnbound;
  b->tag = kRtDataBlockTag;
  b->hostData = r;
  ClearLastError();
  return b;
}

// Type 0 stands for "no block". It is accepted in each section, and it is the sole type accepted
// for broadcast while broadcasts share the receive buffer.
std::int32_t CheckRtBlockType(AdapterHandle* h, std::uint8_t s, std::uint8_t type) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (s > 2) return SetErrorCode(kErrBadArgument);
  if (!OwnBroadcast(h) && s == kRtBroadcast && type != 0) return SetErrorCode(kErrRtOption);
  const bool enhanced = RegisterBit(h, reg::kEnhancedOptions, reg::kEnhanced);
  const bool dbl = enhanced && RegisterBit(h, reg::kOptions, reg::kDoubleBuffer);
  const bool emm = enhanced && Emm(h);
  // A circular size can be expressed only in a control word field, so circular types need the
  // enhanced mode with control words on.
  if (IsCircular(type)) return emm ? kOk : SetErrorCode(kErrBlockType);
  // With global double buffering and no control words, receive and broadcast buffers are taken as
  // 64 words, so a 32-word block would be overrun. Transmit is not affected.
  if (type == kRtSingle)
    return (dbl && !emm && s != kRtTransmit) ? SetErrorCode(kErrBlockType) : kOk;
  if (type == 0 || type == kRtDouble) return kOk;
  return SetErrorCode(kErrBadArgument);
}

std::int32_t CheckRtBlockTypeOf(AdapterHandle* h, std::uint8_t s, RamBlock* b) {
  if (const std::int32_t e = CheckBlock(b); e != kOk) return e;
  return CheckRtBlockType(h, s, Rec(b)->type);
}

// Bit 15 is shared by the receive and broadcast sections, so it is set only when the blocks of
// both agree; without separate broadcasts the receive block decides alone. Null and circular
// blocks do not object. Where a block objects, the call still returns kOk and leaves the bit as it
// was.
std::int32_t EnableRxDoubleBuffer(AdapterHandle* h, std::uint8_t t, std::uint8_t sa) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (!h->rtTables) return SetErrorCode(kErrWrongMode);
  if (t > 1 || sa > 31) return SetErrorCode(kErrBadArgument);
  auto wants = [&](unsigned s) {
    auto* b = static_cast<RamBlock*>(TableEntry(h, t, s, sa));
    return !b || IsCircular(Rec(b)->type) || (Rec(b)->flags & kRtRxDouble);
  };
  if (!wants(kRtReceive) || (OwnBroadcast(h) && !wants(kRtBroadcast))) return kOk;
  return ChangeControlBits(h, ControlWord(h, t, sa), 0x8000, true);
}

namespace {

// The buffer the lookup word is to point at for block b: its start (a circular block's current
// offset in its section's direction) and its size. An error when b cannot be bound here.
std::int32_t BufferOf(AdapterHandle* h, std::uint8_t s, RamBlock* b, bool emm, std::uint16_t* p,
                      std::uint32_t* n) {
  // Another board's block would point this adapter into words it does not own.
  if (b->owner != h) return SetErrorCode(kErrOtherHandle);
  // The record has room for one binding, so a block can serve one table, section and subaddress at
  // a time and must be unbound before it is moved.
  if (IsBound(b)) return SetErrorCode(kErrInUse);
  if (const std::int32_t e = CheckRtBlockTypeOf(h, s, b); e != kOk) return e;
  *p = b->start;
  *n = b->size;
  if (Rec(b)->flags & kRtCircularAccess)
    *p = static_cast<std::uint16_t>(b->start +
                                    (s == kRtTransmit ? Rec(b)->readOffset : Rec(b)->writeOffset));
  // These two options travel in the control word field and cannot be expressed without control
  // words.
  if (!emm && (Rec(b)->flags & (kRtOption08 | kRtOption10))) return SetErrorCode(kErrRtOption);
  return kOk;
}

// The control word at cAddress with the section's block code for b (none: 0) in its field;
// receive writes the broadcast field too when broadcasts share its buffer.
std::int32_t ControlWordFor(AdapterHandle* h, std::uint16_t cAddress, std::uint8_t s, RamBlock* b,
                            std::uint16_t* C, std::uint16_t* code) {
  // Nothing is written here: MapRtSubaddress decides when the computed word goes out relative to
  // the pointer. For a receive block of type 3 with flag 8 the code is 0x0B, placed as 0x0B << 5 =
  // 0x160, and also as 0x0B in the low bits when broadcasts share the buffer.
  if (const std::int32_t e = ReadWord(h, cAddress, C); e != kOk) return e;
  *code = b ? static_cast<std::uint16_t>((Rec(b)->type & 7) | (Rec(b)->flags & 0x38)) : 0;
  auto setField = [&](unsigned shift) {
    *C = static_cast<std::uint16_t>((*C & ~(0x1F << shift)) | ((*code & 0x1F) << shift));
  };
  setField(kSectionShift[s]);
  if (s == kRtReceive && !OwnBroadcast(h)) setField(kSectionShift[kRtBroadcast]);
  // Bit 0x20 of the code lies outside the five-bit field; its absence clears bit 15 here. Its
  // presence does not set the bit, because the other section has a say: EnableRxDoubleBuffer does
  // that once the new pointer is in place.
  if (!(*code & 0x20) && s != kRtTransmit) *C &= 0x7FFF;
  return kOk;
}

// What a binding changes beside the lookup word: the receive double buffer, and where the
// handle's flags ask for them the subaddress's legality bit and legal word counts. The first error
// is kept in result.
std::int32_t FollowBinding(AdapterHandle* h, unsigned t, std::uint8_t s, std::uint8_t sa,
                           RamBlock* b, bool emm, std::uint16_t C, std::int32_t result) {
  // Runs after the table entry has been replaced, because EnableRxDoubleBuffer looks at the blocks
  // bound in the tables, including the new one.
  if (result == kOk && emm && s != kRtTransmit && b && (Rec(b)->flags & kRtRxDouble) &&
      !(C & 0x8000))
    result = EnableRxDoubleBuffer(h, static_cast<std::uint8_t>(t), sa);
  const std::uint16_t follow = ReadRegister(h, lib::kHandleFlags);
  if ((follow & lib::kFollowSubaddressBits) && b) {
    const std::int32_t e = UpdateSubaddressBitFromBlock(b);
    // Later steps still run after a failure, but their errors do not replace an earlier one such
    // as kErrBufferChanged.
    if (result == kOk) result = e;
  }
  if (follow & lib::kFollowIllegalTable) {
    const std::int32_t e = b ? SetLegalWordCounts(b, Rec(b)->firstWordCount, Rec(b)->lastWordCount)
                             : MarkSubaddressIllegal(h, sa, s);
    if (result == kOk) result = e;
  }
  return result;
}

// The block a binding replaced: freed, or unbound with the half or the circular offset that the
// lookup word F it left pointed at.
void ReleaseReplaced(RamBlock* old, std::uint8_t s, bool emm, std::uint16_t F,
                     std::uint32_t mapFlags) {
  if (mapFlags & kMapFreeReplaced) {
    FreeRamObject(old);
    return;
  }
  RtBlockRecord* o = Rec(old);
  o->binding = kRtUnbound;
  // A double block remembers which half was current, so that a later access to the unbound block
  // picks the same one.
  if (o->type == kRtDouble) o->currentHalf = F != old->start ? 1 : 0;
  if (emm && (o->flags & kRtCircularAccess) && old->start <= F && F < old->start + old->size) {
    // For a block at 0x1000 and a left pointer of 0x1040 the offset is 64. On transmit the adapter
    // was reading, so this is the read offset and a change means data was consumed; otherwise it
    // is the write offset and a change means data arrived.
    const std::uint16_t d = static_cast<std::uint16_t>(F - old->start);
    if (s == kRtTransmit && o->readOffset != d) {
      o->readOffset = d;
      o->unread = 0;
    } else if (s != kRtTransmit && o->writeOffset != d) {
      o->writeOffset = d;
      o->unread = 1;
    }
  }
}

}  // namespace

// Null for b unbinds the section and sends the adapter to the default area. Checks, the size
// comparison and the optional busy test come before the first write, so a refusal up to that point
// leaves the adapter and the tables as they were.
std::int32_t MapRtSubaddress(AdapterHandle* h, std::uint8_t sa, std::uint8_t s, RamBlock* b,
                             std::uint32_t mapFlags) {
  if (const std::int32_t e = CheckTableHandle(h, mapFlags); e != kOk) return e;
  if (s > 2 || sa > 31) return SetErrorCode(kErrBadArgument);
  if (!h->rtTables) return SetErrorCode(kErrWrongMode);
  // The flag's value is used directly as the table index, so it must remain 1.
  const unsigned t = mapFlags & kMapTableB;
  const bool emm = Emm(h);
  std::uint16_t p = kRtDefaultArea + RtBase(h);
  std::uint32_t n = 64;
  if (b && CheckBlock(b) != kOk) return GetLastErrorCode();
  // The same block again (or null where nothing is bound) changes nothing.
  auto* old = static_cast<RamBlock*>(TableEntry(h, t, s, sa));
  if (old == b) {
    ClearLastError();
    return kOk;
  }
  if (b)
    if (const std::int32_t e = BufferOf(h, s, b, emm, &p, &n); e != kOk) return e;
  std::uint16_t cs = 0, cn = 0;
  if (const std::int32_t e = QueryRtBuffer(h, static_cast<std::uint8_t>(t), s, sa, &cs, &cn);
      e != kOk)
    return e;
  // Decides the write order. Going from 512 words to 64, the control word shrinks the size first
  // while the pointer is still in the old block; the reverse would let the adapter run 512 words
  // from the start of the small buffer. Going from 64 to 512, the pointer moves first and the size
  // grows once it is there.
  const bool fits = n >= cn;
  const std::uint16_t L = LookupWord(h, t, s, sa);
  const std::uint16_t cAddress = ControlWord(h, t, sa);
  std::uint16_t C = 0;
  std::uint16_t code = 0;
  if (emm)
    if (const std::int32_t e = ControlWordFor(h, cAddress, s, b, &C, &code); e != kOk) return e;
  // The busy tests matter only for the table the adapter is working from; the inactive table can
  // be changed without waiting.
  const bool live = (mapFlags & (kMapRefuseBusy | kMapWaitBusy)) && IsRtOnline(h) &&
                    t == (RegisterBit(h, reg::kConfiguration, reg::kAreaB) ? 1u : 0u);
  // True where the adapter advances or switches the lookup word itself after a message: a circular
  // code, or double buffering that applies to this section.
  const bool moves =
      b && ((emm && (code & 7) != 0) || (RegisterBit(h, reg::kOptions, reg::kDoubleBuffer) &&
                                         (s == kRtTransmit || !emm || (C & 0x8000))));
  if (live) {
    if ((mapFlags & kMapRefuseBusy) && IsRtBusyWithBuffer(h, cs, cn))
      return SetErrorCode(kErrBufferBusy);
    if (mapFlags & kMapWaitBusy)
      if (const std::int32_t e = WaitWhileBusy(h, cs, cn); e != kOk) return e;
  }
  std::int32_t result = kOk;
  std::uint16_t F = 0;
  // The old pointer must be saved before it is overwritten; ReleaseReplaced derives the old
  // block's half or circular offset from it.
  if (old)
    if (const std::int32_t e = ReadWord(h, L, &F); e != kOk) return e;
  // A smaller buffer gets its pointer first, a larger one its code first, so the adapter never
  // holds a pointer outside the size it was told.
  if (emm && !fits)
    if (const std::int32_t e = WriteRam(h, cAddress, C); e != kOk) return e;
  if (const std::int32_t e = WriteRam(h, L, p); e != kOk) return e;
  if (emm && fits) result = WriteRam(h, cAddress, C);
  TableEntry(h, t, s, sa) = b;
  if (b) {
    Rec(b)->section = s;
    Rec(b)->binding = static_cast<std::uint8_t>(sa + 32 * t);
  }
  // A message that began in the old buffer during the writes may end by storing its own next
  // pointer over the new one. After waiting, a value that still lies in the old buffer is kept as
  // the old block's last position, and the new pointer is written again.
  if (live && moves && IsRtBusyWithBuffer(h, cs, cn)) {
    if (mapFlags & kMapWaitBusy) {
      if (const std::int32_t e = WaitWhileBusy(h, cs, cn); e != kOk) return e;
      std::uint16_t v = 0;
      if (ReadWord(h, L, &v) == kOk && cs <= v && v < cs + cn) F = v;
      result = WriteRam(h, L, p);
    }
    // This error reports an overlap, not a refusal: the new block is bound, but a message was
    // still using the old buffer during the change.
    if (result == kOk) result = SetErrorCode(kErrBufferChanged);
  }
  result = FollowBinding(h, t, s, sa, b, emm, C, result);
  // Done last, when the lookup word has left the old block, so its RAM is not freed while the
  // table still points there.
  if (old) ReleaseReplaced(old, s, emm, F, mapFlags);
  if (result == kOk)
    ClearLastError();
  else
    SetErrorCode(result);
  return result;
}

std::int32_t MapRtSubaddressSections(AdapterHandle* h, std::uint8_t sa, RamBlock* receive,
                                     RamBlock* transmit, RamBlock* broadcast,
                                     std::uint32_t mapFlags) {
  RamBlock* blocks[3] = {receive, transmit, broadcast};
  // Stops at the first error, and sections already mapped stay mapped.
  for (std::uint8_t s = 0; s < 3; ++s)
    if (const std::int32_t e = MapRtSubaddress(h, sa, s, blocks[s], mapFlags); e != kOk) return e;
  return kOk;
}

RamBlock* FindRtDataBlock(AdapterHandle* h, std::uint8_t sa, std::uint8_t s,
                          std::uint32_t mapFlags) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  if (s > 2 || sa > 31) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  if (!h->rtTables) {
    SetErrorCode(kErrWrongMode);
    return nullptr;
  }
  // Lets the caller tell two nulls apart: with the error cleared nothing is bound there, with an
  // error set the call failed.
  ClearLastError();
  return static_cast<RamBlock*>(TableEntry(h, mapFlags & kMapTableB, s, sa));
}

RamBlock* GetOrCreateRtDataBlock(AdapterHandle* h, const RtSectionSpec* layout, RamBlock** slot) {
  if (!layout) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  if (slot && *slot) {
    // Null without an error is the normal answer for type 0, so the caller has to look at the type
    // before treating null as a failure. A block already in the slot stays there.
    if (layout->type == 0) return nullptr;
    if (CheckBlock(*slot) != kOk) return nullptr;
    // An existing block is reused on its type alone; the layout's flags are not applied to it.
    if (Rec(*slot)->type == layout->type) return *slot;
    SetErrorCode(kErrBlockType);
    return nullptr;
  }
  if (layout->type == 0) return nullptr;
  RamBlock* b = CreateRtDataBlock(h, layout->type, layout->flags);
  // The caller's slot also receives null when creation fails.
  if (slot) *slot = b;
  return b;
}

std::int32_t ConfigureRtSubaddress(AdapterHandle* h, std::uint8_t sa,
                                   const RtSubaddressSpec* layout, RamBlock** blocks,
                                   std::uint32_t mapFlags) {
  if (const std::int32_t e = CheckTableHandle(h, mapFlags); e != kOk) return e;
  if (!h->rtTables) return SetErrorCode(kErrWrongMode);
  if (!layout || sa > 31) return SetErrorCode(kErrBadArgument);
  // The three types are checked before a block is created or a section mapped, so an unsuitable
  // layout changes nothing.
  for (std::uint8_t s = 0; s < 3; ++s)
    if (const std::int32_t e = CheckRtBlockType(h, s, layout->sections[s].type); e != kOk) return e;
  // A supplied block that is already bound, even at this same place, is refused before the loop
  // begins changing things.
  if (blocks)
    for (int s = 0; s < 3; ++s)
      if (blocks[s] && CheckBlock(blocks[s]) == kOk && IsBound(blocks[s]))
        return SetErrorCode(kErrInUse);
  const bool tables = (ReadRegister(h, lib::kHandleFlags) & lib::kFollowIllegalTable) != 0;
  for (std::uint8_t s = 0; s < 3; ++s) {
    const RtSectionSpec& section = layout->sections[s];
    RamBlock* b = GetOrCreateRtDataBlock(h, &section, blocks ? &blocks[s] : nullptr);
    if (section.type != 0 && !b) return GetLastErrorCode();
    // Done before mapping, since MapRtSubaddress applies the word counts held in the block's
    // record again when the same handle flag is set.
    if (tables) {
      const std::int32_t e =
          b ? SetLegalWordCounts(b, section.firstWordCount, section.lastWordCount)
            : MarkSubaddressIllegal(h, sa, s);
      if (e != kOk) return e;
    }
    if (const std::int32_t e = MapRtSubaddress(h, sa, s, b, mapFlags); e != kOk) return e;
  }
  return kOk;
}

// Both arrays must cover 32 subaddresses; blocks may be null, in which case created blocks are not
// handed back and can be found through FindRtDataBlock. An error stops the loop with the lower
// subaddresses already configured.
std::int32_t ConfigureRtSubaddresses(AdapterHandle* h, const RtSubaddressSpec* layouts,
                                     RamBlock* (*blocks)[3], std::uint32_t mapFlags) {
  if (!layouts) return SetErrorCode(kErrBadArgument);
  for (std::uint8_t sa = 0; sa < 32; ++sa)
    if (const std::int32_t e =
            ConfigureRtSubaddress(h, sa, &layouts[sa], blocks ? blocks[sa] : nullptr, mapFlags);
        e != kOk)
      return e;
  return kOk;
}

std::int32_t ChangeRtBlockFlag(RamBlock* b, std::uint8_t flag, std::int32_t on) {
  if (const std::int32_t e = CheckBlock(b); e != kOk) return e;
  RtBlockRecord* r = Rec(b);
  if (flag == kRtRxDouble && r->type == kRtSingle) return SetErrorCode(kErrBlockType);
  if (flag == kRtCircularAccess && !IsCircular(r->type)) return SetErrorCode(kErrBlockType);
  // Exactly one flag per call; a combination such as 24 is refused.
  if (flag != 8 && flag != 16 && flag != 32 && flag != 64 && flag != 128)
    return SetErrorCode(kErrBadArgument);
  // The record changes before the adapter does, because EnableRxDoubleBuffer reads the wish from
  // the record and would otherwise still see the old one.
  r->flags = static_cast<std::uint8_t>(on ? (r->flags | flag) : (r->flags & ~flag));
  // Circular access concerns the host's handling alone. For an unbound block the record is enough,
  // as the next mapping carries the flags into the control word.
  if (flag == kRtCircularAccess || !IsBound(b)) {
    ClearLastError();
    return kOk;
  }
  AdapterHandle* h = b->owner;
  if (flag == kRtSubaddressBit) {
    if (ReadRegister(h, lib::kHandleFlags) & lib::kFollowSubaddressBits)
      return UpdateSubaddressBitFromBlock(b);
    ClearLastError();
    return kOk;
  }
  if (!Emm(h)) return SetErrorCode(kErrRtOption);
  const std::uint16_t c = ControlWord(h, TableOf(b), SaOf(b));
  std::int32_t e = kOk;
  // Switching on asks the other section's block first, while switching off clears the shared bit
  // directly. The remaining flags go to the section's field: 16 on a transmit block changes 16 <<
  // 10 = 0x4000.
  if (flag == kRtRxDouble)
    e = on ? EnableRxDoubleBuffer(h, static_cast<std::uint8_t>(TableOf(b)),
                                  static_cast<std::uint8_t>(SaOf(b)))
           : ChangeControlBits(h, c, 0x8000, false);
  else
    e = ChangeControlBits(h, c, static_cast<std::uint16_t>(flag << kSectionShift[r->section]),
                          on != 0);
  if (e == kOk) ClearLastError();
  return e;
}

bool HasRtBlockFlag(RamBlock* b, std::uint8_t flag) {
  if (CheckBlock(b) != kOk) return false;
  const RtBlockRecord* r = Rec(b);
  // Flags from 64 up are not part of the control word, so the record answers for them. For a bound
  // block the lower ones come from the adapter and may differ from the record, for example when
  // receive double buffering was asked for but the other section's block prevented it.
  if (!IsBound(b) || flag >= 64) return (r->flags & flag) != 0;
  AdapterHandle* h = b->owner;
  if (!Emm(h)) {
    SetErrorCode(kErrRtOption);
    return false;
  }
  std::uint16_t c = 0;
  if (ReadWord(h, ControlWord(h, TableOf(b), SaOf(b)), &c) != kOk) return false;
  ClearLastError();
  if (flag == kRtRxDouble) return (c & 0x8000) != 0;
  return (c & (flag << kSectionShift[r->section])) != 0;
}

std::uint16_t ReadRtData(RamBlock* b, std::uint16_t* buffer, std::uint16_t offset,
                         std::uint16_t count, std::uint32_t flags) {
  bool half = false;
  if (!ClampDataAccess(b, buffer, flags, offset, count, half)) return 0;
  RtBlockRecord* r = Rec(b);
  AdapterHandle* h = b->owner;
  const bool other = (flags & kAccessOtherHalf) != 0;
  std::uint32_t a = b->start;
  // With no lookup word to consult, the recorded half decides. At start 0x1040 with currentHalf 1,
  // the current half is at 0x1060; asking for the other half flips twice and comes back to 0x1040.
  if (!IsBound(b)) {
    if (half && r->currentHalf) a ^= 0x20;
    if (half && other) a ^= 0x20;
  } else if (!half) {
    if (BusyRule(b, flags) != kOk) return 0;
  } else {
    // Holding applies to reads of the other half: double buffering is turned off for the duration,
    // so that the adapter does not switch halves and begin writing into the words being read.
    const bool hold = other && (flags & kAccessHoldSwitching);
    if (BusyRule(b, flags) != kOk) return 0;
    const bool dbl = RegisterBit(h, reg::kEnhancedOptions, reg::kEnhanced) &&
                     RegisterBit(h, reg::kOptions, reg::kDoubleBuffer);
    const bool emm = Emm(h);
    std::uint16_t C = 0;
    bool restoreControl = false, restoreRegister = false;
    const std::uint16_t cAddress = ControlWord(h, TableOf(b), SaOf(b));
    if (hold && emm && dbl && ReadWord(h, cAddress, &C) == kOk && (C & 0x8000)) {
      restoreControl = WriteRam(h, cAddress, static_cast<std::uint16_t>(C & 0x7FFF)) == kOk;
    } else if (hold && !emm && dbl) {
      // Without control words the global option is the only switch, so the hold affects the other
      // doubled subaddresses too until it is restored.
      restoreRegister = SetRegisterBits(h, BitCode(reg::kOptions, reg::kDoubleBuffer), 0) == kOk;
    }
    // The pointer is read after switching has been stopped; read earlier, it could be out of date
    // by the time the data is copied.
    std::uint16_t P = 0;
    std::int32_t e = ReadWord(h, RtBlockLookupWord(b), &P);
    if (e == kOk) {
      r->currentHalf = P != b->start ? 1 : 0;
      a = (hold || other) ? (P ^ 0x20u) : P;
      e = ReadRamBlock(h, static_cast<std::uint16_t>(a + offset), buffer, count);
    }
    // Restored before the error is examined, so a failed pointer or data read does not leave
    // double buffering off.
    if (restoreControl) WriteRam(h, cAddress, C);
    if (restoreRegister) SetRegisterBits(h, BitCode(reg::kOptions, reg::kDoubleBuffer), 1);
    if (e != kOk) return 0;
    ClearLastError();
    return count;
  }
  if (ReadRamBlock(h, static_cast<std::uint16_t>(a + offset), buffer, count) != kOk) return 0;
  ClearLastError();
  return count;
}

std::uint16_t WriteRtData(RamBlock* b, const std::uint16_t* buffer, std::uint16_t offset,
                          std::uint16_t count, std::uint32_t flags) {
  bool half = false;
  if (!ClampDataAccess(b, buffer, flags, offset, count, half)) return 0;
  RtBlockRecord* r = Rec(b);
  AdapterHandle* h = b->owner;
  if (BusyRule(b, flags) != kOk) return 0;
  const bool other = (flags & kAccessOtherHalf) != 0;
  std::uint32_t a = b->start;
  std::uint16_t P = 0;
  if (half && !IsBound(b)) {
    if (r->currentHalf) a ^= 0x20;
    if (other) a ^= 0x20;
  } else if (half) {
    if (ReadWord(h, RtBlockLookupWord(b), &P) != kOk) return 0;
    r->currentHalf = P != b->start ? 1 : 0;
    a = other ? (P ^ 0x20u) : P;
  }
  if (WriteRamBlock(h, static_cast<std::uint16_t>(a + offset), buffer, count) != kOk) return 0;
  // The halves switch after the data is written, so the adapter is not pointed at a half that is
  // still being filled. Writing the other half and switching in one call therefore hands over a
  // complete buffer.
  if (flags & kAccessSwitchHalves) {
    if (half && IsBound(b) &&
        WriteRam(h, RtBlockLookupWord(b), static_cast<std::uint16_t>(P ^ 0x20)) != kOk)
      return 0;
    r->currentHalf ^= 1;
  }
  ClearLastError();
  return count;
}

namespace {

// The adapter's pointer into a bound circular block, as an offset; kOk when it lies inside.
std::int32_t AdapterOffset(RamBlock* b, std::uint16_t* offset) {
  std::uint16_t P = 0;
  if (const std::int32_t e = ReadWord(b->owner, RtBlockLookupWord(b), &P); e != kOk) return e;
  // The end is exclusive, so a returned offset lies in 0 to size - 1, as the wrap arithmetic of
  // the circular calls expects.
  if (P < b->start || P >= b->start + b->size) return SetErrorCode(kErrPointerOutside);
  *offset = static_cast<std::uint16_t>(P - b->start);
  return kOk;
}

std::int32_t CheckCircular(RamBlock* b) {
  if (const std::int32_t e = CheckBlock(b); e != kOk) return e;
  if (!(Rec(b)->flags & kRtCircularAccess)) return SetErrorCode(kErrNotCircular);
  return kOk;
}

// The opening of a circular read or write: the block and the caller's buffer checked, and a
// bound block's record brought up to the adapter's pointer. The host reads a receive block the
// adapter writes, and writes a transmit block the adapter reads, so the adapter's pointer
// stands for the write offset of the one and the read offset of the other. nullptr (the error
// set) when the call goes no further.
RtBlockRecord* OpenCircularAccess(RamBlock* b, const std::uint16_t* buffer, bool hostWrites) {
  if (CheckCircular(b) != kOk) return nullptr;
  if (!buffer) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  RtBlockRecord* r = Rec(b);
  // An unbound block has no adapter side, so both directions are allowed and the record alone
  // holds the positions.
  if (!IsBound(b)) return r;
  if ((r->section == kRtTransmit) != hostWrites) {
    SetErrorCode(kErrCircularDirection);
    return nullptr;
  }
  std::uint16_t d = 0;
  if (AdapterOffset(b, &d) != kOk) return nullptr;
  std::uint16_t& adapterSide = hostWrites ? r->readOffset : r->writeOffset;
  // unread changes only when the pointer has moved. With equal offsets it is what separates a full
  // block (1) from an empty one (0).
  if (d != adapterSide) {
    adapterSide = d;
    r->unread = hostWrites ? 0 : 1;  // the adapter has read, or has written, since
  }
  return r;
}

}  // namespace

std::uint16_t ReadRtCircular(RamBlock* b, std::uint16_t* buffer, std::uint16_t max) {
  RtBlockRecord* r = OpenCircularAccess(b, buffer, false);
  if (!r) return 0;
  const std::uint32_t w = r->writeOffset, rd = r->readOffset, size = b->size;
  ClearLastError();
  if (w == rd && !r->unread) return 0;
  // Equal offsets that get this far mean a full block, so avail is the whole size. With size 128,
  // read offset 120 and write offset 10, avail is 10 + 128 - 120 = 18: 8 words up to the end, then
  // 10 from the start, leaving the read offset at 10.
  const std::uint32_t avail = w > rd ? w - rd : w + size - rd;
  const std::uint32_t n = std::min<std::uint32_t>(max, avail);
  const std::uint32_t first = std::min(n, size - rd);
  if (ReadRamBlock(b->owner, static_cast<std::uint16_t>(b->start + rd), buffer,
                   static_cast<std::uint16_t>(first)) != kOk)
    return 0;
  // Recorded after the first part already, so if the wrapped part fails the returned count and the
  // read offset agree and the next call continues at the block's start.
  r->readOffset = static_cast<std::uint16_t>((rd + first) % size);
  r->unread = 0;
  if (n > first) {
    if (ReadRamBlock(b->owner, b->start, buffer + first, static_cast<std::uint16_t>(n - first)) !=
        kOk)
      return static_cast<std::uint16_t>(first);
    r->readOffset = static_cast<std::uint16_t>(n - first);
  }
  ClearLastError();
  return static_cast<std::uint16_t>(n);
}

std::uint16_t WriteRtCircular(RamBlock* b, const std::uint16_t* buffer, std::uint16_t count) {
  RtBlockRecord* r = OpenCircularAccess(b, buffer, true);
  if (!r) return 0;
  const std::uint32_t w = r->writeOffset, rd = r->readOffset, size = b->size;
  ClearLastError();
  // Equal offsets with unread set mean the block is full; without it the block is empty and free
  // becomes the whole size.
  if (w == rd && r->unread) return 0;
  // With size 128, write offset 100 and read offset 40, free is 40 + 128 - 100 = 68. A count of 60
  // writes 28 words up to the end and 32 from the start, leaving the write offset at 32.
  const std::uint32_t free = rd > w ? rd - w : rd + size - w;
  const std::uint32_t n = std::min<std::uint32_t>(count, free);
  const std::uint32_t first = std::min(n, size - w);
  AdapterHandle* h = b->owner;
  if (WriteRamBlock(h, static_cast<std::uint16_t>(b->start + w), buffer,
                    static_cast<std::uint16_t>(first)) != kOk)
    return 0;
  r->writeOffset = static_cast<std::uint16_t>((w + first) % size);
  // Needed in case the write offset catches up with the read offset, which must then read as full
  // and not as empty.
  r->unread = 1;
  if (n > first) {
    // A posted PCI write is flushed by a read before the wrapped part follows.
    if (h->backend && h->backend->busClass == kBusPci) ReadRam(h, 0);
    if (WriteRamBlock(h, b->start, buffer + first, static_cast<std::uint16_t>(n - first)) != kOk)
      return static_cast<std::uint16_t>(first);
    r->writeOffset = static_cast<std::uint16_t>(n - first);
  }
  ClearLastError();
  return static_cast<std::uint16_t>(n);
}

// Changes the host's record alone. After op 3 on a bound receive block whose adapter pointer is at
// offset 64, the next ReadRtCircular takes 64 as the write offset and finds 64 words. An op other
// than 1, 2 or 3 does nothing and returns kOk.
std::int32_t ChangeRtCircularState(RamBlock* b, std::int32_t op) {
  if (const std::int32_t e = CheckCircular(b); e != kOk) return e;
  RtBlockRecord* r = Rec(b);
  if (op == 1)
    r->unread = 0;
  else if (op == 2)
    r->unread = 1;
  else if (op == 3)
    r->unread = 0, r->readOffset = r->writeOffset = 0;
  ClearLastError();
  return kOk;
}

// Returns the recorded offset without asking the adapter, so for a bound block it is as old as the
// last circular access. A zero may also mean an error or another value of which; the error code
// reveals the first.
std::uint16_t QueryRtCircularOffset(const RamBlock* b, std::int32_t which) {
  if (CheckKind(b, kRtDataBlockTag) != kOk) return 0;
  ClearLastError();
  if (which == 0) return Rec(b)->readOffset;
  if (which == 1) return Rec(b)->writeOffset;
  return 0;
}

std::int32_t MoveRtBlockPosition(RamBlock* b, std::uint16_t position) {
  if (const std::int32_t e = CheckBlock(b); e != kOk) return e;
  RtBlockRecord* r = Rec(b);
  AdapterHandle* h = b->owner;
  if (IsCircular(r->type)) {
    if (position >= b->size) return SetErrorCode(kErrCircularPosition);
    // The adapter's pointer is moved first, and the record follows only if that write succeeded,
    // so the two stay in step.
    if (IsBound(b))
      if (const std::int32_t e =
              WriteRam(h, RtBlockLookupWord(b), static_cast<std::uint16_t>(b->start + position));
          e != kOk)
        return e;
    // Equal offsets with unread clear leave the block empty at its new position.
    r->writeOffset = r->readOffset = position;
    r->unread = 0;
  } else if (r->type == kRtDouble) {
    // Position is a word offset here too, so only the starts of the two halves qualify; 32 is
    // recorded as half 1.
    if (position != 0 && position != 32) return SetErrorCode(kErrBlockType);
    if (IsBound(b))
      if (const std::int32_t e =
              WriteRam(h, RtBlockLookupWord(b), static_cast<std::uint16_t>(b->start + position));
          e != kOk)
        return e;
    r->currentHalf = static_cast<std::uint8_t>(position / 32);
  } else {
    return SetErrorCode(kErrBlockType);
  }
  ClearLastError();
  return kOk;
}

namespace detail {

// Undoes a block's binding in the tables so that its RAM can be given up. It does nothing for
// other object kinds, unbound blocks, or a handle that is no longer valid or has no tables.
void ForgetRtObject(RamBlock* b) {
  if (TagOf(b) != kRtDataBlockTag || !b->hostData || !IsBound(b)) return;
  AdapterHandle* h = b->owner;
  if (!IsHandle(h) || !h->rtTables) return;
  const RtBlockRecord* r = Rec(b);
  void*& entry = TableEntry(h, TableOf(b), r->section, SaOf(b));
  // When MapRtSubaddress has replaced a block, the entry already names its successor while the old
  // record still holds the binding. Without this test, freeing the old block would unbind the new
  // one.
  if (entry != b) return;
  // The adapter goes back to the default area instead of writing into freed RAM.
  entry = nullptr;
  WriteRam(h, RtBlockLookupWord(b), static_cast<std::uint16_t>(kRtDefaultArea + RtBase(h)));
  if (Emm(h)) {
    const std::uint16_t c = ControlWord(h, TableOf(b), SaOf(b));
    // Clears the section's five-bit field, and with it the circular size code; the other sections'
    // fields and bit 15 stay as they are.
    ChangeControlBits(h, c, static_cast<std::uint16_t>(0x1F << kSectionShift[r->section]), false);
  }
}

}  // namespace detail

}  // namespace zevl2
