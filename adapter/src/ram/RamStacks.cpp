// Access shared by every stack kind: entries by position, the special positions, the host's
// read position and the adapter's pointer word, freeing; and command-word decoding.
//
// Entry positions are checked against the stack's size (4 x entry below size), so no entry
// read or pointer move reaches the word after the stack.
#include "kshared/BoardRegisters.h"
#include "kshared/BusCommandWord.h"
#include "kshared/MessageFormats.h"
#include "ram/RamObjectCheck.h"
#include "zevl2/BcObjects.h"
#include "zevl2/Models.h"
#include "zevl2/RtObjects.h"

namespace zevl2 {

namespace {

using detail::CheckKind;
using detail::IsStackTag;
using detail::TagOf;
namespace fmt = kshared::message_format;
namespace reg = kshared::board_register;

// 0 for a stack of kinds 0x88880020 to 0x88880022, else 21 or 22 recorded.
std::int32_t CheckReadableStack(const void* s) {
  if (!s || !IsRamObject(s)) return SetErrorCode(kErrNotRamObject);
  const std::uint32_t tag = TagOf(s);
  if (tag < kBcStackTag || tag > kStackTag2) return SetErrorCode(kErrWrongObject);
  return kOk;
}

RamBlock* AsBlock(void* s) { return static_cast<RamBlock*>(s); }
StackPointers* PointersOf(RamBlock* s) { return static_cast<StackPointers*>(s->hostData); }

std::uint32_t End(const RamBlock* s) { return static_cast<std::uint32_t>(s->start) + s->size; }

// The entry whose first word lies 4 words before address, the last one for the stack's start
// (or for an address never set).
std::uint32_t EntryBefore(const RamBlock* s, std::uint32_t address) {
  std::uint32_t p = address >= s->start + 4u && address <= End(s) ? address - 4 : End(s) - 4;
  return (p - s->start) / 4;
}

bool CompleteEntry(RamBlock* s, std::uint32_t entry) {
  std::uint16_t w0 = 0;
  return detail::ReadWord(s->owner, s->start + 4 * entry, &w0) == kOk && (w0 & kEntryComplete);
}

}  // namespace

std::uint16_t ReadStackEntry(void* stack, std::uint32_t entry, std::uint32_t word) {
  if (CheckReadableStack(stack) != kOk) return 0;
  RamBlock* s = AsBlock(stack);
  if (static_cast<std::uint64_t>(entry) * 4 >= s->size) {
    SetErrorCode(kErrStackEntry);
    return 0;
  }
  if (word >= 4) {
    SetErrorCode(kErrBadArgument);
    return 0;
  }
  std::uint16_t v = 0;
  if (detail::ReadWord(s->owner, s->start + 4 * entry + word, &v) != kOk) return 0;
  ClearLastError();
  return v;
}

std::int32_t GetStackEntryStatus(void* stack, std::uint32_t entry) {
  if (entry >= kEntryBeforeRead && entry <= kEntryLastWritten) {
    entry = ResolveStackIndex(stack, entry);
    if (GetLastErrorCode() != kOk) return 0;
  }
  const std::uint16_t w0 = ReadStackEntry(stack, entry, 0);
  if (w0 & kEntryInProgress) return 1;
  return (w0 & kEntryComplete) ? 2 : 0;
}

std::uint32_t ResolveStackIndex(void* stack, std::uint32_t special) {
  if (CheckReadableStack(stack) != kOk) return 0;
  RamBlock* s = AsBlock(stack);
  const StackPointers* p = PointersOf(s);
  switch (special) {
    case kEntryBeforeRead: ClearLastError(); return EntryBefore(s, p->readPosition);
    case kEntryAtRead:
      ClearLastError();
      return p->readPosition >= s->start ? (p->readPosition - s->start) / 4u : 0u;
    case kEntryLastWritten: {
      // The error number is the answer too, as the callers expect: they look at the last error.
      if (p->pointerWord == 0) return static_cast<std::uint32_t>(SetErrorCode(kErrStackIdle));
      std::uint16_t v = 0;
      if (detail::ReadWord(s->owner, p->pointerWord, &v) != kOk) return 0;
      if (v < s->start || v > End(s)) {
        SetErrorCode(kErrStackEntry);
        return 0;
      }
      ClearLastError();
      return EntryBefore(s, v);
    }
    default: SetErrorCode(kErrBadArgument); return 0;
  }
}

std::int32_t FindStackEntry(void* stack, std::uint32_t* request) {
  if (!stack || !IsRamObject(stack) || !IsStackTag(TagOf(stack)))
    return SetErrorCode(stack && IsRamObject(stack) ? kErrWrongObject : kErrNotRamObject);
  if (!request) return SetErrorCode(kErrBadArgument);
  RamBlock* s = AsBlock(stack);
  const StackPointers* p = PointersOf(s);
  const bool bc = TagOf(stack) == kBcStackTag;
  auto adapterPointer = [&](std::uint16_t* v) -> std::int32_t {
    if (p->pointerWord == 0) return SetErrorCode(kErrStackIdle);
    if (const std::int32_t e = detail::ReadWord(s->owner, p->pointerWord, v); e != kOk) return e;
    if (*v < s->start || *v > End(s)) return SetErrorCode(kErrStackEntry);
    return kOk;
  };
  switch (*request) {
    case kEntryBeforeRead: *request = EntryBefore(s, p->readPosition); return kOk;
    case kEntryAtRead: {
      std::uint16_t v = 0;
      if (const std::int32_t e = adapterPointer(&v); e != kOk) return e;
      std::uint32_t g = p->readPosition;
      // A read position one past the end (a bus-controller stack read to its last entry) goes
      // on from the start once the adapter has begun again.
      if (g < s->start || (g >= End(s) && (v < g || !bc))) g = s->start;
      if (v == g) return SetErrorCode(kErrNothingNew);
      const std::uint32_t entry = (g - s->start) / 4;
      // The entry just before the adapter's pointer may still be in progress.
      const bool beingWritten = g + 4 == v || (v == s->start && g + 4 == End(s));
      if (!bc && beingWritten && !CompleteEntry(s, entry)) return SetErrorCode(kErrIncomplete);
      *request = entry;
      return kOk;
    }
    case kEntryLastWritten: {
      std::uint16_t v = 0;
      if (const std::int32_t e = adapterPointer(&v); e != kOk) return e;
      const std::uint32_t f = EntryBefore(s, v);
      if (!CompleteEntry(s, f)) return SetErrorCode(kErrIncomplete);
      *request = f;
      return kOk;
    }
    default: return kOk;
  }
}

void SetStackReadPosition(void* stack, std::uint32_t entry) {
  if (!stack || !IsRamObject(stack) || !IsStackTag(TagOf(stack))) return;
  RamBlock* s = AsBlock(stack);
  // A bus-controller stack's read position may stand one past its last entry (the adapter's
  // pointer does so after the last message); the rings of the other kinds wrap.
  std::uint64_t offset = 4ull * entry;
  if (TagOf(stack) == kBcStackTag ? offset > s->size : offset >= s->size) offset = 0;
  PointersOf(s)->readPosition = static_cast<std::uint16_t>(s->start + offset);
}

std::int32_t SetStackPointers(void* stack, std::uint32_t entry) {
  if (!stack || !IsRamObject(stack) || !IsStackTag(TagOf(stack)))
    return SetErrorCode(kErrNotRamObject);
  RamBlock* s = AsBlock(stack);
  StackPointers* p = PointersOf(s);
  const std::uint32_t b = s->start + 4u * entry;
  if (const std::int32_t e = WriteRam(s->owner, p->pointerWord, static_cast<std::uint16_t>(b));
      e != kOk)
    return e;
  p->readPosition = static_cast<std::uint16_t>(b);
  ClearLastError();
  return kOk;
}

std::int32_t MoveStackPointer(void* stack, std::uint32_t entry) {
  if (!stack || !IsRamObject(stack)) return SetErrorCode(kErrNotRamObject);
  const std::uint32_t tag = TagOf(stack);
  if (tag != kRtStackTag && tag != kStackTag2) return SetErrorCode(kErrWrongObject);
  RamBlock* s = AsBlock(stack);
  if (PointersOf(s)->pointerWord == 0) return SetErrorCode(kErrStackIdle);
  if (static_cast<std::uint64_t>(entry) * 4 >= s->size) return SetErrorCode(kErrStackEntry);
  return SetStackPointers(stack, entry);
}

std::int32_t CallStackHandler(void* stack, std::uint32_t entry, void* out) {
  if (const std::int32_t e = CheckReadableStack(stack); e != kOk) return e;
  switch (AsBlock(stack)->extra) {
    case kBcEntryReader:
      return ReadBcStackEntry(stack, entry, static_cast<MessageDescription*>(out));
    case kRtEntryReader:
      return ReadRtStackEntry(stack, entry, static_cast<MessageDescription*>(out));
    default: return SetErrorCode(kErrWrongObject);
  }
}

std::int32_t FreeStackObject(void* stack) {
  // FreeRamObject empties the owner's stack slots that hold it.
  return FreeRamObject(stack);
}

void DecodeCommandWord(AdapterHandle* h, std::uint16_t options, std::uint16_t cw,
                       std::uint16_t* format, std::uint16_t* count, std::uint16_t* flags,
                       std::uint16_t* subaddress) {
  const bool transmit = kshared::bus::TransmitBit(cw);
  const int sa = kshared::bus::SubaddressOf(cw);
  // The board can be set to take address 31 and subaddress 31 as plain ones.
  const bool broadcast = kshared::bus::IsBroadcast(cw) &&
                         !TestRegisterBits(h, BitCode(reg::kAddressOptions, reg::kBroadcastOff));
  const bool rtToRt = (options & kshared::block_status::rt::kRtToRt) != 0;
  const bool modeCode =
      sa == 0 ||
      (sa == 31 && !TestRegisterBits(h, BitCode(reg::kEnhancedOptions, reg::kSubaddress31Plain)));
  std::uint16_t f = 0;
  std::uint16_t n = 0;
  if (!modeCode) {
    f = rtToRt     ? (broadcast ? fmt::kBroadcastRtToRt : fmt::kRtToRt)
        : transmit ? fmt::kRtToBc
                   : (broadcast ? fmt::kBroadcastBcToRt : fmt::kBcToRt);
    n = static_cast<std::uint16_t>(kshared::bus::CountOf(cw));
  } else if (kshared::bus::ModeCodeHasData(kshared::bus::ModeCodeOf(cw))) {
    f = transmit ? fmt::kModeCodeDataOut
                 : (broadcast ? fmt::kBroadcastModeCodeData : fmt::kModeCodeDataIn);
    n = 1;
  } else {
    f = broadcast ? fmt::kBroadcastModeCode : fmt::kModeCode;
  }
  if (format) *format = f;
  if (count) *count = n;
  if (flags)
    *flags = static_cast<std::uint16_t>(
        (rtToRt ? kDecodedRtToRt : 0) | (transmit ? kDecodedTransmit : 0) |
        (broadcast ? kDecodedBroadcast : 0) | (modeCode ? kDecodedModeCode : 0));
  if (subaddress) *subaddress = static_cast<std::uint16_t>(sa);
}

namespace detail {

void ForgetRamObject(RamBlock* b) {
  const std::uint32_t tag = TagOf(b);
  if (IsStackTag(tag) && IsHandle(b->owner)) {
    const unsigned first = 2 * (tag - kBcStackTag);
    for (unsigned i = first; i < first + 2; ++i)
      if (b->owner->stackSlots[i] == b) b->owner->stackSlots[i] = nullptr;
  }
  ForgetBcObject(b);
  ForgetRtObject(b);
}

}  // namespace detail

}  // namespace zevl2
