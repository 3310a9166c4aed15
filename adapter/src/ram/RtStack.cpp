// The remote-terminal command stack: created aligned on its size, activated in stack area A or
// B, its entries read back with the message's data from the buffer the message used.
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

// Bit of the claimed-areas mask that ActivateRtCommandStack requires before it writes a stack
// pointer word at 0x100 or 0x104.
constexpr std::uint16_t kStackPointerArea = 0x01;

// The host-side record of a stack. Its pointerWord is the RAM address of the stack pointer while
// the stack is active and 0 while it is idle; ActivateRtCommandStack tests and sets it.
StackPointers* PointersOf(RamBlock* s) { return static_cast<StackPointers*>(s->hostData); }

// The entry to read: a special number resolved, then checked against the stack's size.
std::int32_t ResolveEntry(RamBlock* s, std::uint32_t* entry) {
  // Numbers from kEntryBeforeRead to kEntryLastWritten are requests, not positions; FindStackEntry
  // replaces the number in place, so callers go on with a real index.
  if (*entry >= kEntryBeforeRead && *entry <= kEntryLastWritten)
    if (const std::int32_t e = FindStackEntry(s, entry); e != kOk) return e;
  // An entry takes four words, so a 256-word stack accepts 0 to 63 and refuses 64. The product is
  // 64 bits wide because 0x40000000 * 4 would wrap to 0 in 32 bits and pass.
  if (static_cast<std::uint64_t>(*entry) * 4 >= s->size) return SetErrorCode(kErrStackEntry);
  return kOk;
}

// Table 0 or 1 of the area the stack is active in, -1 when it is idle.
int ActiveTable(RamBlock* s) {
  // Slots 2 and 3 are the ones ActivateRtCommandStack fills for areas 0 and 1, so the result also
  // serves as an index into rtTables->tables.
  AdapterHandle* h = s->owner;
  if (h->stackSlots[2] == s) return 0;
  if (h->stackSlots[3] == s) return 1;
  return -1;
}

// Picks the table section a message used. Transmit is tested first, and a broadcast has its own
// section only while kOwnBroadcast is set; otherwise it shares the receive section.
unsigned SectionOf(AdapterHandle* h, std::uint16_t flags) {
  if (flags & kDecodedTransmit) return kRtTransmit;
  if ((flags & kDecodedBroadcast) && RegisterBit(h, reg::kOptions, reg::kOwnBroadcast))
    return kRtBroadcast;
  return kRtReceive;
}

// A mode code's data word: the pointer word itself, or the word it points at.
std::int32_t ModeData(AdapterHandle* h, std::uint16_t pointer, std::uint16_t* data) {
  // With enhanced mode codes the third word of the entry already holds the data, so reading RAM at
  // that "address" would return an unrelated word.
  if (RegisterBit(h, reg::kEnhancedOptions, reg::kEnhancedModeCodes)) {
    *data = pointer;
    return kOk;
  }
  return ReadWord(h, pointer, data);
}

}  // namespace

// Stack size in words: 256 shifted left by the size code, so code 0 gives 256 words (64 entries)
// and code 3 gives 2048 (512 entries). There is no status result; a caller has to look at the last
// error.
std::uint16_t RtStackWords(AdapterHandle* h) {
  return static_cast<std::uint16_t>(256u
                                    << reg::StackSizeCode(ReadRegister(h, reg::kEnhancedOptions)));
}

RamBlock* CreateRtCommandStack(AdapterHandle* h) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  const std::uint16_t n = RtStackWords(h);
  if (GetLastErrorCode() != kOk) return nullptr;  // the size register could not be read
  // The host record is allocated before the RAM block, so a failed RAM allocation has just this
  // record to undo. The nothrow form reports exhaustion as null.
  auto* r = static_cast<RtStackRecord*>(::operator new(sizeof(RtStackRecord), std::nothrow));
  if (!r) {
    SetErrorCode(kErrNoMemory);
    return nullptr;
  }
  *r = RtStackRecord{0, 0};
  // Size and alignment are the same number: a 512-word stack starts on a multiple of 512.
  RamBlock* s = AllocRamBlockAligned(h, n, n);
  if (!s) {
    ::operator delete(r);
    return nullptr;
  }
  // CheckKind compares this tag, which is how the read and activate functions tell a stack from
  // other RAM objects.
  s->tag = kRtStackTag;
  s->hostData = r;
  s->extra = kRtEntryReader;
  FillRam(h, s->start, 0, n);
  ClearLastError();
  return s;
}

// Makes an idle stack the current one of area 0 or 1. The checks all come before the first change,
// so a refused call leaves the slot, the displaced stack and the pointer word as they were.
std::int32_t ActivateRtCommandStack(RamBlock* s, std::uint32_t area) {
  if (const std::int32_t e = CheckKind(s, kRtStackTag); e != kOk) return e;
  AdapterHandle* h = s->owner;
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (!(h->mode & 2)) return SetErrorCode(kErrWrongMode);
  const std::uint16_t inUse =
      h->serviceAreasInUseRef ? *h->serviceAreasInUseRef : h->serviceAreasInUse;
  if (!(inUse & kStackPointerArea)) return SetErrorCode(kErrServiceArea);
  // The size register may have changed since creation. A 256-word stack is refused once the
  // register asks for 512, since the board would run past its end; a larger stack passes.
  if (s->size < RtStackWords(h)) return SetErrorCode(kErrStackSize);
  StackPointers* p = PointersOf(s);
  // A nonzero pointer word means the stack is already active, so one stack cannot serve both areas
  // at once.
  if (p->pointerWord != 0) return SetErrorCode(kErrInUse);
  if (area > 1) return SetErrorCode(kErrBadArgument);
  // The area was limited to 0 or 1 just above, which keeps this index at 2 or 3.
  void*& slot = h->stackSlots[2 + area];
  // The stack being displaced goes back to idle; without this it would be refused with kErrInUse
  // when activated again.
  if (auto* before = static_cast<RamBlock*>(slot); before && before != s)
    PointersOf(before)->pointerWord = 0;
  slot = s;
  // With an RtBase of 0, area 0 uses word 0x100 and area 1 uses word 0x104. Reading starts over at
  // the first entry, where the board's pointer is set too.
  p->pointerWord = static_cast<std::uint16_t>((area ? 0x104 : 0x100) + RtBase(h));
  p->readPosition = s->start;
  const std::int32_t e = WriteRam(h, p->pointerWord, s->start);
  if (e == kOk) ClearLastError();
  return e;
}

// Activation has to come first because it points the board at the start of the stack; the move
// then goes to the wanted entry. If the move fails, the stack stays active.
std::int32_t ActivateRtCommandStackAt(RamBlock* s, std::uint32_t entry, std::uint32_t area) {
  if (const std::int32_t e = ActivateRtCommandStack(s, area); e != kOk) return e;
  return MoveStackPointer(s, entry);
}

// Reads one entry, decodes its command word and copies the message's data. The stack may be active
// or idle; that decides whether the buffer's layout comes from the RT table or from the data block
// found at the pointer.
std::int32_t ReadRtStackEntry(void* object, std::uint32_t entry, MessageDescription* out) {
  auto* s = static_cast<RamBlock*>(object);
  if (const std::int32_t e = CheckKind(s, kRtStackTag); e != kOk) return e;
  if (!out) return SetErrorCode(kErrBadArgument);
  if (const std::int32_t e = ResolveEntry(s, &entry); e != kOk) return e;
  AdapterHandle* h = s->owner;
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (!h->rtTables) return SetErrorCode(kErrWrongMode);
  std::uint16_t words[4] = {};
  if (const std::int32_t e =
          ReadRamBlock(h, static_cast<std::uint16_t>(s->start + 4 * entry), words, 4);
      e != kOk)
    return e;
  // Entry layout: block status word, time tag, data pointer, command word.
  const std::uint16_t bsw = words[0], pointer = words[2], cw = words[3];
  out->reserved[1] = bsw;
  out->reserved[2] = words[1];
  out->commandWord1 = cw;
  out->commandWord2 = 0;
  std::uint16_t flags = 0, sa = 0;
  DecodeCommandWord(h, bsw, cw, &out->format, &out->dataCount, &flags, &sa);
  std::int32_t e = kOk;
  if (!(flags & kDecodedModeCode)) {
    const unsigned section = SectionOf(h, flags);
    const int t = ActiveTable(s);
    const bool emm = RegisterBit(h, reg::kOptions, reg::kControlWords);
    RamBlock* blk = nullptr;
    bool hold = false;
    // Holding the double buffer matters for received data in an active stack. Transmit data is not
    // overwritten by the board, and an idle stack has no table in use.
    if (t >= 0 && section != kRtTransmit &&
        (ReadRegister(h, lib::kHandleFlags) & lib::kHoldDoubleBuffers) &&
        RegisterBit(h, reg::kEnhancedOptions, reg::kEnhanced) && IsRtOnline(h)) {
      // Each section has 32 table places, one per subaddress.
      blk = static_cast<RamBlock*>(h->rtTables->tables[t][section * 32 + sa]);
      if (blk && static_cast<RtBlockRecord*>(blk->hostData)->type == kRtDouble) {
        std::uint16_t lookup = 0;
        if (ReadWord(h, RtBlockLookupWord(blk), &lookup) == kOk && lookup != pointer)
          // The board switches halves only while kDoubleBuffer allows it; with control
          // words the block's own double-buffer flag must ask for it as well.
          hold = RegisterBit(h, reg::kOptions, reg::kDoubleBuffer) &&
                 (!emm || HasRtBlockFlag(blk, kRtRxDouble));
      }
    }
    // Zero means the data lies in one straight run; otherwise it is the length at which reading
    // wraps back to the ring's start.
    std::uint32_t ring = 0;
    if (t >= 0) {
      std::uint16_t c = 0;
      if (emm &&
          ReadWord(h, static_cast<std::uint16_t>(0x1A0 + 128 * t + sa + RtBase(h)), &c) == kOk) {
        // The control word packs three 3-bit size codes: receive at bit 5, transmit at bit 10,
        // broadcast at bit 0. Code 1 gives a ring of 128 words and code 7 one of 8192; code 0
        // means no ring.
        const unsigned code = (c >> (section == kRtReceive    ? 5
                                     : section == kRtTransmit ? 10
                                                              : 0)) &
                              7;
        if (code) ring = 128u << (code - 1);
      }
    } else if (RamBlock* b = FindRamObject(h, pointer); b && b->tag == kRtDataBlockTag) {
      ring = b->size;
    }
    // The lookup word names the other half, so stopping the switch keeps the board from coming
    // back to the half being read. With control words this touches one block; without them the
    // register bit affects all of them.
    if (hold) {
      if (emm)
        ChangeRtBlockFlag(blk, kRtRxDouble, 0);
      else
        SetRegisterBits(h, BitCode(reg::kOptions, reg::kDoubleBuffer), 0);
    }
    e = ring ? ReadRamRing(h, pointer, out->dataWords, out->dataCount, ring, nullptr)
             : ReadRamBlock(h, pointer, out->dataWords, out->dataCount);
    // Restored before the read's result is examined, so a failed read does not leave double
    // buffering off.
    if (hold) {
      if (emm)
        ChangeRtBlockFlag(blk, kRtRxDouble, 1);
      else
        SetRegisterBits(h, BitCode(reg::kOptions, reg::kDoubleBuffer), 1);
    }
  } else if (out->dataCount == 1) {
    // A mode code without data skips this and leaves dataWords as the caller had it.
    e = ModeData(h, pointer, &out->dataWords[0]);
  }
  if (e != kOk) return e;
  // The read position moves on success alone, so a failed entry can be read again with the same
  // relative number.
  SetStackReadPosition(s, entry + 1);
  ClearLastError();
  return kOk;
}

// Reads just the entry's last two words, the data pointer and the command word. Either output may
// be null. An entry that is not a mode code gives kErrNotModeCode and does not move the read
// position.
std::int32_t ReadRtModeCodeEntry(RamBlock* s, std::uint32_t entry, std::uint16_t* commandWord,
                                 std::uint16_t* data) {
  if (const std::int32_t e = CheckKind(s, kRtStackTag); e != kOk) return e;
  if (const std::int32_t e = ResolveEntry(s, &entry); e != kOk) return e;
  AdapterHandle* h = s->owner;
  std::uint16_t words[2] = {};
  if (const std::int32_t e =
          ReadRamBlock(h, static_cast<std::uint16_t>(s->start + 4 * entry + 2), words, 2);
      e != kOk)
    return e;
  std::uint16_t format = 0, count = 0, flags = 0;
  DecodeCommandWord(h, 0, words[1], &format, &count, &flags, nullptr);
  if (!(flags & kDecodedModeCode)) return SetErrorCode(kErrNotModeCode);
  if (commandWord) *commandWord = words[1];
  if (count == 1 && data)
    if (const std::int32_t e = ModeData(h, words[0], data); e != kOk) return e;
  SetStackReadPosition(s, entry + 1);
  ClearLastError();
  return kOk;
}

// Returns the entry's words with the block and offset they refer to, without copying message data.
// Unlike ReadRtStackEntry it needs an active stack, because the block comes from the RT table.
std::int32_t ReadRtStackEntryRaw(RamBlock* s, std::uint32_t entry, RtEntryRecord* out) {
  if (const std::int32_t e = CheckKind(s, kRtStackTag); e != kOk) return e;
  AdapterHandle* h = s->owner;
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (!out) return SetErrorCode(kErrBadArgument);
  if (const std::int32_t e = ResolveEntry(s, &entry); e != kOk) return e;
  std::uint16_t words[4] = {};
  if (const std::int32_t e =
          ReadRamBlock(h, static_cast<std::uint16_t>(s->start + 4 * entry), words, 4);
      e != kOk)
    return e;
  out->blockStatusWord = words[0];
  out->timeTag = words[1];
  out->dataPointer = words[2];
  out->commandWord = words[3];
  const int t = ActiveTable(s);
  // The four raw words are already in the output when an idle stack is reported.
  if (t < 0) return SetErrorCode(kErrStackIdle);
  std::uint16_t flags = 0, sa = 0;
  DecodeCommandWord(h, words[0], words[3], &out->format, &out->dataCount, &flags, &sa);
  if (!h->rtTables) return SetErrorCode(kErrWrongMode);
  out->block = static_cast<RamBlock*>(h->rtTables->tables[t][SectionOf(h, flags) * 32 + sa]);
  // A pointer of 0x0A20 into a block starting at 0x0A00 gives offset 0x20; with no block bound the
  // offset is 0.
  out->blockOffset =
      out->block ? static_cast<std::uint16_t>(out->dataPointer - out->block->start) : 0;
  SetStackReadPosition(s, entry + 1);
  ClearLastError();
  return kOk;
}

}  // namespace zevl2
