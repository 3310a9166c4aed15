// Bus-controller message blocks and command stacks in adapter RAM.
#include "zevl2/BcObjects.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "core/LibraryRegisters.h"
#include "kshared/BoardRegisters.h"
#include "kshared/BusCommandWord.h"
#include "kshared/MessageFormats.h"
#include "ram/RamObjectCheck.h"
#include "zevl2/Models.h"

namespace zevl2 {

namespace {

using detail::CheckKind;
using detail::ReadWord;
namespace fmt = kshared::message_format;
namespace reg = kshared::board_register;
namespace lib = library_register;

constexpr std::uint16_t kStackAreaWord = 0x01;  // service area of the two stack pointers

// Several formats share one kind: kBcToRt and kRtToBc both give kBlockBcRt. DescribeBcBlock tells
// them apart again by the transmit bit of the first command word, so the block itself does not
// store the format.
std::uint16_t KindOfFormat(std::uint16_t format, bool* ok) {
  *ok = true;
  switch (format) {
    case fmt::kBcToRt:
    case fmt::kRtToBc: return fmt::kBlockBcRt;
    case fmt::kRtToRt: return fmt::kBlockRtToRt;
    case fmt::kBroadcastBcToRt: return fmt::kBlockBroadcast;
    case fmt::kBroadcastRtToRt: return fmt::kBlockBroadcastRtToRt;
    case fmt::kModeCode:
    case fmt::kModeCodeDataIn:
    case fmt::kModeCodeDataOut: return fmt::kBlockModeCode;
    case fmt::kBroadcastModeCode:
    case fmt::kBroadcastModeCodeData: return fmt::kBlockBroadcastModeCode;
    default: *ok = false; return 0;
  }
}

// The cast holds just for a block tagged kBcStackTag, so the tag must have been checked first.
BcStackRecord* RecordOf(RamBlock* stack) { return static_cast<BcStackRecord*>(stack->hostData); }

// The entries a stack of this handle may hold: register 7 bits 13-14.
std::uint32_t StackLimit(AdapterHandle* h) {
  // Codes 0 to 3 give 64, 128, 256 and 512 entries of four words each. The register is read at
  // each call, so the limit can change after a stack has been created.
  return 64u << reg::StackSizeCode(ReadRegister(h, reg::kEnhancedOptions));
}

std::uint16_t AreasInUse(const AdapterHandle* h) {
  // A handle with a reference uses the word it points to, and its own field otherwise.
  return h->serviceAreasInUseRef ? *h->serviceAreasInUseRef : h->serviceAreasInUse;
}

// The block's control word and CW1, decoded.
std::int32_t LayoutOf(RamBlock* b, BcBlockLayout* layout, std::uint16_t* length) {
  // The two words come from RAM, so the layout follows what the block holds now and not what it
  // was created with.
  std::uint16_t head[2] = {0, 0};
  if (const std::int32_t e = ReadRamBlock(b->owner, b->start, head, 2); e != kOk) return e;
  return DescribeBcBlock(head[0], head[1], length, layout);
}

// Ids below 32 are data words and the rest name single words. Index 0 can stand for a missing word
// because word 0 is the control word, which is not looked up here. With data at index 2 and four
// data words, id 3 gives index 5 and id 4 gives kErrNoSuchWord.
std::uint16_t WordIndex(const BcBlockLayout& l, std::uint8_t id, std::int32_t* error) {
  std::uint16_t index = 0;
  if (id < 32) {
    index = l.dataIndex ? static_cast<std::uint16_t>(l.dataIndex + id) : 0;
    // Data word ids beyond the block's data would reach the next object.
    if (l.dataIndex && id >= l.dataCount) index = 0;
  } else {
    switch (id) {
      case kBcWordCw2: index = l.commandWord2Index; break;
      case kBcWordStatus1: index = l.statusWord1Index; break;
      case kBcWordStatus2: index = l.statusWord2Index; break;
      case kBcWordLoopback: index = l.loopbackIndex; break;
      default: *error = kErrBadArgument; return 0;
    }
  }
  *error = index ? kOk : kErrNoSuchWord;
  return index;
}

// Takes entry i out of the stack, in RAM and in the record, keeping the adapter's pointer and
// counter on the same next message.
void RemoveEntry(RamBlock* stack, std::uint16_t i) {
  BcStackRecord* r = RecordOf(stack);
  AdapterHandle* h = stack->owner;
  const std::uint16_t n = r->entryCount;
  // The words behind the removed entry: with n = 5 and i = 1, entries 2 to 4 make 12 words that
  // move down by four. Taking out the last entry leaves nothing to move.
  const std::uint32_t tail = 4u * (n - 1u - i);
  if (tail) {
    // Room for 512 entries, the largest value StackLimit can give. The tail is read in full before
    // it is written back, because the old and new places overlap.
    std::uint16_t words[4 * 512];
    const std::uint32_t count = std::min<std::uint32_t>(tail, std::size(words));
    if (ReadRamBlock(h, static_cast<std::uint16_t>(stack->start + 4u * (i + 1u)), words,
                     static_cast<std::uint16_t>(count)) == kOk)
      WriteRamBlock(h, static_cast<std::uint16_t>(stack->start + 4u * i), words,
                    static_cast<std::uint16_t>(count));
  }
  FillRam(h, static_cast<std::uint16_t>(stack->start + 4u * (n - 1u)), 0, 4);
  // The destination lies before the source, which std::copy allows for overlapping ranges.
  std::copy(r->messages + i + 1, r->messages + n, r->messages + i);
  r->messages[n - 1] = nullptr;
  r->entryCount = static_cast<std::uint16_t>(n - 1);
  // No pointer word means that the stack is not active, so the adapter has nothing to be
  // corrected.
  if (r->pointerWord == 0) return;
  // The four words in the order ActivateCommandStack uses: current stack pointer, message counter,
  // initial pointer, initial counter.
  std::uint16_t pc[4] = {0, 0, 0, 0};
  if (ReadRamBlock(h, r->pointerWord, pc, 4) != kOk) return;
  // If the adapter stands behind the removed entry, its next message has moved down four words
  // while the number still to go is unchanged, so just the pointer is corrected.
  if (pc[0] >= stack->start + 4u * (i + 1u) && pc[0] >= 4) {
    // The removed message was still to come, so the counter moves one nearer to 0xFFFF: three left
    // is 0xFFFC and two left is 0xFFFD. At 0xFFFF none is left, and adding one would wrap to 0.
    WriteRam(h, r->pointerWord, static_cast<std::uint16_t>(pc[0] - 4));
  } else if (pc[0] >= stack->start && pc[1] != 0xFFFF) {
    WriteRam(h, static_cast<std::uint16_t>(r->pointerWord + 1),
             static_cast<std::uint16_t>(pc[1] + 1));
  }
  // The initial pair belongs to this stack just when its pointer matches. The start has not moved,
  // so the counter alone is renewed, from the entry count already lowered above.
  if (pc[2] == stack->start)
    WriteRam(h, static_cast<std::uint16_t>(r->pointerWord + 3),
             static_cast<std::uint16_t>(0xFFFF - r->entryCount));
}

}  // namespace

// Works from the two words alone and touches no RAM. Index 0 marks a word that the format lacks.
// Either output may be null. On an unknown kind the length is left alone and the layout holds just
// the two words passed in.
std::int32_t DescribeBcBlock(std::uint16_t control, std::uint16_t cw1, std::uint16_t* length,
                             BcBlockLayout* layout) {
  BcBlockLayout l{};
  l.controlWord = control;
  l.commandWord = cw1;
  const auto k = static_cast<std::uint16_t>(kshared::bus::CountOf(cw1));
  const bool transmit = kshared::bus::TransmitBit(cw1);
  const bool withData = kshared::bus::ModeCodeHasData(kshared::bus::ModeCodeOf(cw1));
  std::uint16_t len = 0;
  // Size is the whole block in words, with the control and command words counted in.
  auto set = [&](std::uint16_t format, std::uint16_t n, std::uint16_t size, std::uint16_t cw2,
                 std::uint16_t data, std::uint16_t s1, std::uint16_t s2, std::uint16_t loop) {
    l.format = format;
    l.dataCount = n;
    len = size;
    l.commandWord2Index = cw2;
    l.dataIndex = data;
    l.statusWord1Index = s1;
    l.statusWord2Index = s2;
    l.loopbackIndex = loop;
  };
  switch (control & fmt::kBlockKindBits) {
    case fmt::kBlockBcRt:
      // With k = 3 both directions take 7 words. A transmit block has loopback at 2, status at 3
      // and data at 4 to 6; a receive block has data at 2 to 4, loopback at 5 and status at 6.
      if (transmit)
        set(fmt::kRtToBc, k, k + 4, 0, 4, 3, 0, 2);
      else
        set(fmt::kBcToRt, k, k + 4, 0, 2, static_cast<std::uint16_t>(k + 3), 0,
            static_cast<std::uint16_t>(k + 2));
      break;
    // With k = 2 the block has 8 words: second command at 2, loopback at 3, first status at 4,
    // data at 5 and 6, second status at 7.
    case fmt::kBlockRtToRt:
      set(fmt::kRtToRt, k, k + 6, 2, 5, 4, static_cast<std::uint16_t>(k + 5), 3);
      break;
    // A broadcast gets no status word, so with k = 2 the block ends after data at 2 and 3 and
    // loopback at 4.
    case fmt::kBlockBroadcast:
      set(fmt::kBroadcastBcToRt, k, k + 3, 0, 2, 0, 0, static_cast<std::uint16_t>(k + 2));
      break;
    // The transmitting terminal still answers, so the first status stays at 4; the second one is
    // missing and the block is one word shorter than the plain RT-to-RT block.
    case fmt::kBlockBroadcastRtToRt: set(fmt::kBroadcastRtToRt, k, k + 5, 2, 5, 4, 0, 3); break;
    case fmt::kBlockModeCode:
      // The count field of a mode command holds the mode code, so k is not used and the data count
      // is 1 or 0. Data sent by the terminal come after its status, at 4; data sent to it come
      // first, at 2, and push loopback and status back by one.
      if (withData && transmit)
        set(fmt::kModeCodeDataOut, 1, 5, 0, 4, 3, 0, 2);
      else if (withData)
        set(fmt::kModeCodeDataIn, 1, 5, 0, 2, 4, 0, 3);
      else
        set(fmt::kModeCode, 0, 4, 0, 0, 3, 0, 2);
      break;
    case fmt::kBlockBroadcastModeCode:
      // The transmit bit plays no part here: a broadcast mode code with data has its word at 2.
      if (withData)
        set(fmt::kBroadcastModeCodeData, 1, 4, 0, 2, 0, 0, 3);
      else
        set(fmt::kBroadcastModeCode, 0, 3, 0, 0, 0, 0, 2);
      break;
    default:
      if (layout) *layout = l;
      return SetErrorCode(kErrFormat);
  }
  if (length) *length = len;
  if (layout) *layout = l;
  ClearLastError();
  return kOk;
}

// The block is laid out in a host buffer and written in one go. The handle, the format and the
// layout are checked before RAM is taken, so a refusal there has nothing to give back.
RamBlock* CreateBcMessageBlock(AdapterHandle* h, const MessageDescription* d) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  bool ok = false;
  // A null description leaves ok false and is reported as a format error.
  const std::uint16_t kind = d ? KindOfFormat(d->format, &ok) : 0;
  if (!ok) {
    SetErrorCode(kErrFormat);
    return nullptr;
  }
  // The caller's options are masked so that they cannot change the kind bits that fix the layout.
  const std::uint16_t control =
      static_cast<std::uint16_t>((d->options & fmt::kBlockOptionBits) | kind);
  BcBlockLayout l{};
  std::uint16_t length = 0;
  if (DescribeBcBlock(control, d->commandWord1, &length, &l) != kOk) return nullptr;
  // The longest block is RT-to-RT with k + 6 words, which makes 38 for 32 data words. Words that
  // the description does not supply go out as zero.
  std::uint16_t words[38] = {};
  words[0] = control;
  words[1] = d->commandWord1;
  // Without this test a format lacking a second command word would overwrite the control word at
  // index 0.
  if (l.commandWord2Index) words[l.commandWord2Index] = d->commandWord2;
  // From here on the format is the one derived from the command word, which can differ from the
  // caller's: kBcToRt with the transmit bit set becomes kRtToBc. A mode code's data word is taken
  // whatever dataCount says.
  if (l.format == fmt::kModeCodeDataIn || l.format == fmt::kBroadcastModeCodeData) {
    words[l.dataIndex] = d->dataWords[0];
  } else if (l.format != fmt::kModeCodeDataOut && l.dataIndex) {
    // The count is held to both the 32 words of the description and the block's own data: a
    // dataCount of 40 for a block of 8 copies 8.
    const std::uint16_t n =
        std::min<std::uint16_t>(std::min<std::uint16_t>(d->dataCount, 32), l.dataCount);
    std::copy(d->dataWords, d->dataWords + n, words + l.dataIndex);
  }
  // Unless the option bit lifts the page limit, the block must not cross a 256-word boundary.
  RamBlock* b = TestRegisterBits(h, BitCode(reg::kOptions, lib::kNoPageLimit))
                    ? AllocRamBlock(h, length)
                    : AllocRamBlockNoCross(h, length, 256);
  if (!b) return nullptr;
  b->tag = kBcBlockTag;
  // The block is handed out whatever this write answers, as the callers expect; a failed write
  // shows in the words read back.
  WriteRamBlock(h, b->start, words, length);
  ClearLastError();
  return b;
}

// The layout is taken from the first two words, and the rest of the block is then read in one
// transfer starting at word 2. The shortest layout has three words, so that transfer is not empty.
std::int32_t ReadBcMessage(RamBlock* block, MessageDescription* out) {
  if (const std::int32_t e = CheckKind(block, kBcBlockTag); e != kOk) return e;
  if (!out) return SetErrorCode(kErrBadArgument);
  BcBlockLayout l{};
  std::uint16_t length = 0;
  if (const std::int32_t e = LayoutOf(block, &l, &length); e != kOk) return e;
  std::uint16_t words[38] = {};
  if (const std::int32_t e =
          ReadRamBlock(block->owner, static_cast<std::uint16_t>(block->start + 2), words + 2,
                       static_cast<std::uint16_t>(length - 2));
      e != kOk)
    return e;
  // Index 0 means "no such word" and reads as 0.
  words[0] = 0;
  words[1] = l.commandWord;
  out->format = l.format;
  out->dataCount = l.dataCount;
  // The whole control word goes out, kind bits included. CreateBcMessageBlock masks them off
  // again, so a description read here can be handed back to it.
  out->options = l.controlWord;
  out->commandWord1 = l.commandWord;
  out->commandWord2 = words[l.commandWord2Index];
  // Words beyond the message's data read as zero and not as remains of an earlier message.
  std::fill(std::begin(out->dataWords), std::end(out->dataWords), std::uint16_t{0});
  if (l.dataIndex)
    std::copy(words + l.dataIndex, words + l.dataIndex + l.dataCount, out->dataWords);
  out->statusWord1 = words[l.statusWord1Index];
  out->statusWord2 = words[l.statusWord2Index];
  // The loopback word travels in the first reserved field. The other two are zero here, and
  // ReadBcStackEntry puts the first two words of the stack entry in them.
  out->reserved[0] = words[l.loopbackIndex];
  out->reserved[1] = 0;
  out->reserved[2] = 0;
  ClearLastError();
  return kOk;
}

namespace {

// Exactly one of the two pointers is meant to be set; if both are, the access is a read. The
// answer is the number of words moved, and the last error tells a failure from a request for zero
// words.
std::uint8_t DataAccess(RamBlock* block, std::uint16_t* read, const std::uint16_t* write,
                        std::uint8_t count) {
  if (CheckKind(block, kBcBlockTag) != kOk) return 0;
  if (!read && !write) {
    SetErrorCode(kErrBadArgument);
    return 0;
  }
  BcBlockLayout l{};
  std::uint16_t length = 0;
  if (LayoutOf(block, &l, &length) != kOk) return 0;
  if (l.dataIndex == 0) {
    SetErrorCode(kErrNoSuchWord);
    return 0;
  }
  // A longer request is cut and not refused: 40 words asked of an 8-word message move 8, and the
  // answer shows it.
  const std::uint16_t n = std::min<std::uint16_t>(count, l.dataCount);
  const std::uint16_t at = static_cast<std::uint16_t>(block->start + l.dataIndex);
  const std::int32_t e =
      read ? ReadRamBlock(block->owner, at, read, n) : WriteRamBlock(block->owner, at, write, n);
  if (e != kOk) return 0;
  ClearLastError();
  return static_cast<std::uint8_t>(n);
}

}  // namespace

std::uint8_t ReadBcMessageData(RamBlock* block, std::uint16_t* buffer, std::uint8_t max) {
  if (!buffer) {
    // A bad block is reported in preference to the missing buffer, so kErrBadArgument is set just
    // when the block itself passes.
    if (CheckKind(block, kBcBlockTag) == kOk) SetErrorCode(kErrBadArgument);
    return 0;
  }
  return DataAccess(block, buffer, nullptr, max);
}

std::uint8_t WriteBcMessageData(RamBlock* block, const std::uint16_t* words, std::uint8_t count) {
  if (!words) {
    if (CheckKind(block, kBcBlockTag) == kOk) SetErrorCode(kErrBadArgument);
    return 0;
  }
  return DataAccess(block, nullptr, words, count);
}

std::uint16_t ReadBcMessageWord(RamBlock* block, std::uint8_t id) {
  if (CheckKind(block, kBcBlockTag) != kOk) return 0;
  std::uint16_t head[2] = {0, 0};
  if (ReadRamBlock(block->owner, block->start, head, 2) != kOk) return 0;
  // Control word, command word and count are answered from the two words already read, without a
  // layout, so they can be read even if the kind bits are unknown. Both count ids use the first
  // command word.
  switch (id) {
    case kBcWordControl: ClearLastError(); return head[0];
    case kBcWordCw1: ClearLastError(); return head[1];
    case kBcWordCount:
    case kBcWordCount2: ClearLastError(); return kshared::bus::CountFieldOf(head[1]);
    default: break;
  }
  BcBlockLayout l{};
  if (DescribeBcBlock(head[0], head[1], nullptr, &l) != kOk) return 0;
  std::int32_t e = kOk;
  const std::uint16_t index = WordIndex(l, id, &e);
  if (e != kOk) {
    SetErrorCode(e);
    return 0;
  }
  // The value comes back through a pointer so that a failed read can be told from a stored 0.
  std::uint16_t v = 0;
  if (ReadWord(block->owner, block->start + index, &v) != kOk) return 0;
  ClearLastError();
  return v;
}

std::int32_t WriteBcMessageWord(RamBlock* block, std::uint8_t id, std::uint16_t value) {
  if (const std::int32_t e = CheckKind(block, kBcBlockTag); e != kOk) return e;
  std::uint16_t head[2] = {0, 0};
  if (const std::int32_t e = ReadRamBlock(block->owner, block->start, head, 2); e != kOk) return e;
  AdapterHandle* h = block->owner;
  std::int32_t e = kOk;
  switch (id) {
    case kBcWordControl:
      // The kind bits stay: they fix the block's layout.
      e = WriteRam(h, block->start,
                   static_cast<std::uint16_t>((value & fmt::kBlockOptionBits) |
                                              (head[0] & fmt::kBlockKindBits)));
      break;
    // The layout is derived from the stored words at each use, so a new count or transmit bit also
    // moves where later calls look for data and status. The block's allocated length stays as it
    // was.
    case kBcWordCw1: e = WriteRam(h, static_cast<std::uint16_t>(block->start + 1), value); break;
    case kBcWordCount:
    case kBcWordCount2:
      e = WriteRam(h, static_cast<std::uint16_t>(block->start + 1),
                   kshared::bus::WithCountField(head[1], value));
      break;
    default: {
      BcBlockLayout l{};
      if (const std::int32_t d = DescribeBcBlock(head[0], head[1], nullptr, &l); d != kOk) return d;
      const std::uint16_t index = WordIndex(l, id, &e);
      // The word is looked up before the write, so an unknown id or a word that the format lacks
      // changes nothing in RAM.
      if (e != kOk) return SetErrorCode(e);
      e = WriteRam(h, static_cast<std::uint16_t>(block->start + index), value);
      break;
    }
  }
  // After a failure the last error is left standing for the caller.
  if (e == kOk) ClearLastError();
  return e;
}

RamBlock* CreateCommandStack(AdapterHandle* h, std::uint16_t frameTime, std::uint16_t capacity) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  // Capacity and limit both count messages, and a message takes four words: a capacity of 64 needs
  // 256 words.
  const std::uint32_t limit = StackLimit(h);
  if (capacity > limit) {
    SetErrorCode(kErrStackFull);
    return nullptr;
  }
  if (capacity == 0) {  // a stack of no words cannot be placed
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  const std::uint32_t words = 4u * capacity;
  // The start is a multiple of four, and the stack stays within one area of the configured stack
  // size: at a limit of 64 it does not cross a 256-word boundary.
  RamBlock* s = AllocRamBlockAlignedNoCross(h, words, 4, 4 * limit);
  if (!s) return nullptr;
  // The record ends in an array of block pointers, one per message it can hold.
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  const std::size_t bytes = offsetof(BcStackRecord, messages) + capacity * sizeof(RamBlock*);
  // This form of new answers null instead of throwing, so the RAM already taken can be given back.
  // The error is set after that, which makes it the one the caller sees.
  void* memory = ::operator new(bytes, std::nothrow);
  if (!memory) {
    FreeRamObject(s);
    SetErrorCode(kErrNoMemory);
    return nullptr;
  }
  auto* r = static_cast<BcStackRecord*>(memory);
  // The memory comes raw from operator new, so each field and each message pointer has to be given
  // a value here. A pointer word of 0 marks the stack as not active.
  r->pointerWord = 0;
  r->readPosition = 0;
  r->frameTime = frameTime;
  r->capacity = capacity;
  r->entryCount = 0;
  std::fill(r->messages, r->messages + capacity, nullptr);
  s->tag = kBcStackTag;
  s->hostData = r;
  s->extra = kBcEntryReader;
  FillRam(h, s->start, 0, static_cast<std::uint16_t>(words));
  ClearLastError();
  return s;
}

// Appends one entry behind the last. The counter of an active stack is not changed here;
// RestartCommandStack writes one that takes in the new message.
std::int32_t AddMessageToStack(RamBlock* stack, RamBlock* block, std::uint16_t gap) {
  if (const std::int32_t e = CheckKind(stack, kBcStackTag); e != kOk) return e;
  if (const std::int32_t e = CheckKind(block, kBcBlockTag); e != kOk) return e;
  // An entry holds just the block's RAM address, which would point at something else in another
  // adapter's RAM.
  if (stack->owner != block->owner) return SetErrorCode(kErrOtherHandle);
  BcStackRecord* r = RecordOf(stack);
  if (r->entryCount >= r->capacity) return SetErrorCode(kErrStackFull);
  // The first two words start at zero, and ReadBcStackEntry later reports what they hold. The gap
  // and the block's address follow.
  const std::uint16_t entry[4] = {0, 0, gap, block->start};
  if (const std::int32_t e = WriteRamBlock(
          stack->owner, static_cast<std::uint16_t>(stack->start + 4u * r->entryCount), entry, 4);
      e != kOk)
    return e;
  // The record grows after the write has succeeded, so a failed write leaves the stack with its
  // former entries.
  r->messages[r->entryCount++] = block;
  ClearLastError();
  return kOk;
}

// The list ends at a null pointer. The first failure stops it, and messages added before that stay
// in the stack. Without gaps each message gets a gap of 0; an empty list succeeds without the
// stack being checked.
std::int32_t AddMessageListToStack(RamBlock* stack, RamBlock* const* blocks,
                                   const std::uint16_t* gaps) {
  if (!blocks) return SetErrorCode(kErrBadArgument);
  for (std::uint32_t i = 0; blocks[i]; ++i)
    if (const std::int32_t e = AddMessageToStack(stack, blocks[i], gaps ? gaps[i] : 0); e != kOk)
      return e;
  return kOk;
}

// Each element points to a variable that holds the block, so the block used is the one stored
// there at the time of the call.
std::int32_t AddMessagePointerListToStack(RamBlock* stack, RamBlock* const* const* blocks,
                                          const std::uint16_t* gaps) {
  if (!blocks) return SetErrorCode(kErrBadArgument);
  for (std::uint32_t i = 0; blocks[i]; ++i)
    if (const std::int32_t e = AddMessageToStack(stack, *blocks[i], gaps ? gaps[i] : 0); e != kOk)
      return e;
  return kOk;
}

std::int32_t AddIndexedMessagesToStack(RamBlock* stack, const std::uint16_t* indices,
                                       RamBlock* const* blocks, std::uint32_t blockCount,
                                       const std::uint16_t* gaps) {
  if (!indices || !blocks) return SetErrorCode(kErrBadArgument);
  // The value 0xFFFF ends the list and so cannot be used as an index. Repeats are allowed: 2, 0,
  // 2, 0xFFFF adds block 2 twice, with block 0 between.
  for (std::uint32_t i = 0; indices[i] != 0xFFFF; ++i) {
    if (indices[i] >= blockCount) return SetErrorCode(kErrBadArgument);
    if (const std::int32_t e = AddMessageToStack(stack, blocks[indices[i]], gaps ? gaps[i] : 0);
        e != kOk)
      return e;
  }
  return kOk;
}

RamBlock* GetStackMessage(RamBlock* stack, std::uint32_t index) {
  if (CheckKind(stack, kBcStackTag) != kOk) return nullptr;
  const BcStackRecord* r = RecordOf(stack);
  if (index >= r->entryCount) {
    SetErrorCode(kErrStackEntry);
    return nullptr;
  }
  ClearLastError();
  return r->messages[index];
}

// Gives back the block that was in the entry; it is not freed here.
RamBlock* ReplaceStackMessage(RamBlock* stack, std::uint32_t index, RamBlock* block) {
  if (CheckKind(stack, kBcStackTag) != kOk || CheckKind(block, kBcBlockTag) != kOk) return nullptr;
  if (stack->owner != block->owner) {
    SetErrorCode(kErrOtherHandle);
    return nullptr;
  }
  BcStackRecord* r = RecordOf(stack);
  if (index >= r->entryCount) {
    SetErrorCode(kErrStackEntry);
    return nullptr;
  }
  const std::uint16_t at = static_cast<std::uint16_t>(stack->start + 4u * index);
  // The first two words are cleared so that the new message does not show the old one's results.
  // Word 2, the gap, is left as it was.
  if (WriteRam32(stack->owner, at, 0) != kOk ||
      WriteRam(stack->owner, static_cast<std::uint16_t>(at + 3), block->start) != kOk)
    return nullptr;
  RamBlock* old = r->messages[index];
  r->messages[index] = block;
  ClearLastError();
  return old;
}

// A frame time of one covers 100 units of gap. Adjusting still answers false for this call. It
// changes the record alone; the register gets the new value when the stack is activated with frame
// repeat.
bool CheckFrameTime(RamBlock* stack, std::uint8_t adjust) {
  if (CheckKind(stack, kBcStackTag) != kOk) return false;
  BcStackRecord* r = RecordOf(stack);
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < r->entryCount; ++i) {
    std::uint16_t gap = 0;
    if (ReadWord(stack->owner, stack->start + 4 * i + 2, &gap) != kOk) return false;
    sum += gap;
  }
  ClearLastError();
  // With a frame time of 100 and gaps adding up to 12345, the frame covers 10000 and is too short;
  // rounding up makes it 124. The adjusted value stops at 0xFFFF.
  if (static_cast<std::uint32_t>(r->frameTime) * 100 >= sum) return true;
  if (adjust)
    r->frameTime = static_cast<std::uint16_t>(std::min<std::uint32_t>((sum + 99) / 100, 0xFFFF));
  return false;
}

// 0 can be a real answer, for example the entry count of an empty stack, so the last error must be
// looked at to tell it from a refusal.
std::uint16_t GetCommandStackInfo(RamBlock* stack, std::uint8_t which) {
  if (CheckKind(stack, kBcStackTag) != kOk) return 0;
  const BcStackRecord* r = RecordOf(stack);
  switch (which) {
    case 0: ClearLastError(); return r->frameTime;
    case 1: ClearLastError(); return r->entryCount;
    case 2: ClearLastError(); return r->capacity;
    default: SetErrorCode(kErrBadArgument); return 0;
  }
}

std::int32_t SetCommandStackInfo(RamBlock* stack, std::uint8_t which, std::uint16_t value) {
  if (const std::int32_t e = CheckKind(stack, kBcStackTag); e != kOk) return e;
  // The frame time can be set; the entry count and the capacity follow from the stack itself and
  // are refused.
  if (which != 0) return SetErrorCode(kErrBadArgument);
  RecordOf(stack)->frameTime = value;
  ClearLastError();
  return kOk;
}

// Bit 0 of flags picks pointer area A or B, and bit 1 turns on frame repeat. The conditions are
// tested before the handle, the record or RAM is changed.
std::int32_t ActivateCommandStack(RamBlock* stack, std::uint32_t flags) {
  if (const std::int32_t e = CheckKind(stack, kBcStackTag); e != kOk) return e;
  AdapterHandle* h = stack->owner;
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  BcStackRecord* r = RecordOf(stack);
  if (!(h->mode & 1)) return SetErrorCode(kErrWrongMode);
  if (!(AreasInUse(h) & kStackAreaWord)) return SetErrorCode(kErrServiceArea);
  if (r->pointerWord != 0) return SetErrorCode(kErrInUse);
  // The register that sets the limit may have changed since the stack was created, so the size is
  // compared again.
  if (stack->size > 4 * StackLimit(h)) return SetErrorCode(kErrStackSize);
  const unsigned slot = (flags & 1) ? 1 : 0;
  const std::uint16_t pointer = slot ? kStackAreaB : kStackAreaA;
  // The stack that had this slot is marked idle, so two stacks never claim the same slot's pointer
  // word and RemoveEntry does not correct the pointer on behalf of the old one.
  if (auto* before = static_cast<RamBlock*>(h->stackSlots[slot]); before && before != stack)
    RecordOf(before)->pointerWord = 0;
  h->stackSlots[slot] = stack;
  r->pointerWord = pointer;
  r->readPosition = stack->start;
  // The counter holds 0xFFFF less the messages to go: three messages give 0xFFFC, and an empty
  // stack gives 0xFFFF.
  const std::uint16_t counter = static_cast<std::uint16_t>(0xFFFF - r->entryCount);
  if (const std::int32_t e = WriteRam(h, pointer, stack->start); e != kOk) return e;
  if (const std::int32_t e = WriteRam(h, static_cast<std::uint16_t>(pointer + 1), counter);
      e != kOk)
    return e;
  // Frame repeat needs a second pointer and counter in the next two words, and the frame time. The
  // repeat bit is set last, so that these values are in place when it takes effect.
  if (flags & 2) {
    const std::uint16_t initial[2] = {stack->start, counter};
    if (const std::int32_t e =
            WriteRamBlock(h, static_cast<std::uint16_t>(pointer + 2), initial, 2);
        e != kOk)
      return e;
    if (const std::int32_t e = WriteRegister(h, lib::kFrameTime, r->frameTime); e != kOk) return e;
    if (const std::int32_t e =
            SetRegisterBits(h, BitCode(reg::kConfiguration, reg::kFrameRepeat), 1);
        e != kOk)
      return e;
  }
  ClearLastError();
  return kOk;
}

// Sends the adapter and the host's read position back to the first entry. The counter is worked
// out anew, so messages added since the activation are included.
std::int32_t RestartCommandStack(RamBlock* stack) {
  if (const std::int32_t e = CheckKind(stack, kBcStackTag); e != kOk) return e;
  AdapterHandle* h = stack->owner;
  BcStackRecord* r = RecordOf(stack);
  if (!(h->mode & 1)) return SetErrorCode(kErrWrongMode);
  if (r->pointerWord == 0) return SetErrorCode(kErrStackIdle);
  if (r->pointerWord != kStackAreaA && r->pointerWord != kStackAreaB)
    return SetErrorCode(kErrStackPointerWord);
  const std::uint16_t words[2] = {stack->start, static_cast<std::uint16_t>(0xFFFF - r->entryCount)};
  if (const std::int32_t e = WriteRamBlock(h, r->pointerWord, words, 2); e != kOk) return e;
  r->readPosition = stack->start;
  // While frame repeat is on, the initial pair has to follow too, or later frames would start with
  // the old message count.
  if (TestRegisterBits(h, BitCode(reg::kConfiguration, reg::kFrameRepeat))) {
    if (const std::int32_t e =
            WriteRamBlock(h, static_cast<std::uint16_t>(r->pointerWord + 2), words, 2);
        e != kOk)
      return e;
  }
  ClearLastError();
  return kOk;
}

std::int32_t ReadBcStackEntry(void* object, std::uint32_t index, MessageDescription* out) {
  auto* stack = static_cast<RamBlock*>(object);
  if (const std::int32_t e = CheckKind(stack, kBcStackTag); e != kOk) return e;
  if (!out) return SetErrorCode(kErrBadArgument);
  // Indices in this range are requests for a relative position. FindStackEntry turns them into an
  // entry number, which is then checked like one given by the caller.
  if (index >= kEntryBeforeRead && index <= kEntryLastWritten) {
    std::uint32_t request = index;
    if (const std::int32_t e = FindStackEntry(stack, &request); e != kOk) return e;
    index = request;
  }
  BcStackRecord* r = RecordOf(stack);
  if (index >= r->entryCount) return SetErrorCode(kErrStackEntry);
  if (const std::int32_t e = ReadBcMessage(r->messages[index], out); e != kOk) return e;
  std::uint16_t entry[2] = {0, 0};
  if (const std::int32_t e = ReadRamBlock(
          stack->owner, static_cast<std::uint16_t>(stack->start + 4 * index), entry, 2);
      e != kOk)
    return e;
  // These two fields were zeroed by ReadBcMessage, so they are filled after it has run.
  out->reserved[1] = entry[0];
  out->reserved[2] = entry[1];
  // A message whose data come from the terminal shows none when the board did not mark its
  // data block good (with kEnhanced set): the words in RAM are stale then.
  if ((out->format & fmt::kTerminalDataBit) && !(entry[0] & kBcGoodDataBlock) &&
      TestRegisterBits(stack->owner, BitCode(reg::kEnhancedOptions, reg::kEnhanced)))
    out->dataCount = 0;
  // A bus-controller stack's read position may stand one past its last entry.
  const std::uint32_t next = 4u * (index + 1);
  // In a stack of four entries, reading index 3 gives next = 16, equal to the size, so the
  // position becomes start + 16 and not the start again.
  r->readPosition = static_cast<std::uint16_t>(stack->start + (next > stack->size ? 0 : next));
  ClearLastError();
  return kOk;
}

namespace detail {

// Takes a message block out of the stacks that refer to it, so that no entry keeps its address.
// Other tags, a bad handle or a handle without pools end it quietly. Just the first pool is
// searched.
void ForgetBcObject(RamBlock* b) {
  if (TagOf(b) != kBcBlockTag || !IsHandle(b->owner) || !b->owner->ramPools) return;
  RamPool* pool = b->owner->ramPools[0];
  if (!pool) return;
  // The list is a ring that ends at its own head. RemoveEntry changes a stack's contents but not
  // the ring, so stepping on from s is still valid.
  for (RamBlock* s = pool->usedHead.next; s != &pool->usedHead; s = s->next) {
    if (s->tag != kBcStackTag || !s->hostData) continue;
    BcStackRecord* r = RecordOf(s);
    // Going from the last entry down keeps the indices still to be visited unchanged when
    // RemoveEntry moves later entries, and a block entered several times is removed each time.
    for (std::uint16_t i = r->entryCount; i-- > 0;)
      if (r->messages[i] == b) RemoveEntry(s, i);
  }
}

}  // namespace detail

}  // namespace zevl2
