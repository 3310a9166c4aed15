// Frames and their elements: messages, control entries and word tables, and the words, control
// codes and overlays of a message.
#include <cassert>
#include <cstring>
#include <vector>

#include "kshared/FrameControlCodes.h"
#include "kshared/MessageFormats.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/Frames.h"
#include "zevl2/HostObjects.h"

namespace zevl2 {

namespace {

namespace frame_control = kshared::frame_control;

// These kinds are handed to AllocHostObject: frames, the copies AppendToFrame makes, elements
// built by NewElement, and the item arrays of word tables.
constexpr std::uint32_t kKindFrame = 1;
constexpr std::uint32_t kKindCopy = 2;
constexpr std::uint32_t kKindHeader = 3;
constexpr std::uint32_t kKindItems = 5;
// This is the order in which the walks below visit a message's words, and it is not the slot
// order: kWordSw2 has slot 3, yet it comes after the data words, which start at slot 4.
// TransmitsThenExpects gives wrong answers if the order changes.
constexpr std::uint8_t kWordOrder[5] = {kWordCw1, kWordCw2, kWordSw1, kWordData, kWordSw2};
constexpr std::uint16_t kMaxTime = 1023;  // what the ten bits of a code's time field hold

// Messages, control entries and tables share one struct, so the tag alone tells them apart. The
// memory NewElement returns has tag 0 and fails this check until its creator sets a tag.
bool IsElement(const FrameMessage* m) {
  return m != nullptr &&
         (m->tag == kFrameMessageTag || m->tag == kFrameControlTag || m->tag == kFrameTableTag);
}
// Leaves out control entries, so the functions that read or set a word by its id refuse them,
// while SetWordMode and the mask setters accept them through IsElement.
bool IsMessageOrTable(const FrameMessage* m) {
  return m != nullptr && (m->tag == kFrameMessageTag || m->tag == kFrameTableTag);
}
bool IsFrame(const FrameList* f) { return f != nullptr && f->tag == kFrameListTag; }

// The result is added to a base control code. The bases 18, 24 and 26 all have bit 4 clear, so the
// sum only sets that bit: 24 becomes 28 on channel B.
std::uint16_t ChannelBits(const MessageDescription& d) {
  return (d.responseOptions & kChannelBOption) ? 4 : 0;
}

// Keeps the description inside the element in step with its slots. The caller must have checked
// the slot against kSlotCount, because the default case indexes without a test; slot 6 writes
// dataWords[2].
void UpdateReferenceWord(FrameMessage* m, std::uint8_t slot, std::uint16_t value) {
  MessageDescription& r = m->reference;
  switch (slot) {
    case 0: r.commandWord1 = value; break;
    case 1: r.commandWord2 = value; break;
    case 2: r.statusWord1 = value; break;
    case 3: r.statusWord2 = value; break;
    default: r.dataWords[slot - 4] = value; break;
  }
}

// The slots of the words a bit names: one slot, or every data word.
template <typename F>
void ForEachSlotOfBit(FrameMessage* m, std::uint8_t bit, F f) {
  // One bit stands for all data words, so three data words mean slots 4, 5 and 6. The limit of 32
  // keeps the walk inside the data slots even if dataCount is larger.
  if (bit == kWordData) {
    for (unsigned i = 0; i < m->reference.dataCount && i < 32; ++i) f(m->slots[4 + i]);
  } else {
    f(m->slots[SlotOfWordBit(bit)]);
  }
}

FrameMessage* NewElement(AdapterHandle* h, std::uint32_t kind) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  auto* m = static_cast<FrameMessage*>(AllocHostObject(h, sizeof(FrameMessage), kind));
  if (m == nullptr) {
    SetErrorCode(kErrNoMemory);
    return nullptr;
  }
  // Zeroed memory gives every slot mode 0 and no control code, so CreateMessage can simply skip
  // the words a description does not hold.
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  return m;
}

void FreeBlock(void* block) {
  // FreeHostObject takes the address of a pointer, so a local copy is passed and the caller's own
  // pointer stays as it was.
  void* p = block;
  FreeHostObject(&p);
}

// The element becomes the frame's last.
void LinkLast(FrameList* frame, FrameMessage* element) {
  // The walks by index trust the count and the chain from first to last to agree.
  assert((frame->first == nullptr) == (frame->last == nullptr) &&
         (frame->count == 0) == (frame->first == nullptr) && "a frame's ends and count disagree");
  assert((frame->last == nullptr || frame->last->next == nullptr) && "a frame's last has a next");
  assert(element != frame->last && "an element linked twice into one frame");
  // An element copied by AppendToFrame still carries the next pointer of its source, which would
  // tie this frame to another chain.
  element->next = nullptr;
  if (frame->last != nullptr)
    frame->last->next = element;
  else
    frame->first = element;
  frame->last = element;
  // The cursor needs no reset here, because adding at the end changes no earlier index.
  ++frame->count;
  ClearLastError();
}

}  // namespace

FrameList* CreateFrame(AdapterHandle* h) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  auto* f = static_cast<FrameList*>(AllocHostObject(h, sizeof(FrameList), kKindFrame));
  if (f == nullptr) {
    SetErrorCode(kErrNoMemory);
    return nullptr;
  }
  f->tag = kFrameListTag;
  f->first = f->last = nullptr;
  f->adapter = h;
  f->count = 0;
  // Index -1 with a null cursor means that no position is remembered yet, so GetFrameElement
  // starts at the first element.
  f->cursorIndex = -1;
  f->cursor = nullptr;
  ClearLastError();
  return f;
}

// Returns 0 both for an empty frame and for a bad one; only the last error tells the two apart.
std::int32_t GetFrameSize(FrameList* frame) {
  if (!IsFrame(frame)) {
    SetErrorCode(kErrNotFrame);
    return 0;
  }
  ClearLastError();
  return frame->count;
}

// Walks the chain to element i and remembers where it ended, so reading a frame in rising order
// costs one step per element instead of a new walk from the start each time.
FrameMessage* GetFrameElement(FrameList* frame, std::int32_t i) {
  if (!IsFrame(frame)) {
    SetErrorCode(kErrNotFrame);
    return nullptr;
  }
  if (i < 0 || i >= frame->count) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  std::int32_t k = 0;
  FrameMessage* e = frame->first;
  // The chain has no way back, so the cursor helps only when it is at or before i. With the cursor
  // at 4, index 6 takes two steps from there, while index 2 starts again at the first element.
  if (frame->cursor != nullptr && frame->cursorIndex >= 0 && frame->cursorIndex <= i) {
    k = frame->cursorIndex;
    e = frame->cursor;
  }
  for (; k < i && e != nullptr; ++k) e = e->next;
  if (e == nullptr) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  frame->cursorIndex = i;
  frame->cursor = e;
  ClearLastError();
  return e;
}

// The frame gets its own copy, so the caller still owns the element passed in and may change or
// destroy it afterwards.
std::int32_t AppendToFrame(FrameList* frame, const FrameMessage* element) {
  if (!IsFrame(frame) || element == nullptr) return SetErrorCode(kErrNotFrame);
  if (!IsElement(element)) return SetErrorCode(kErrNotElement);
  auto* copy =
      static_cast<FrameMessage*>(AllocHostObject(frame->adapter, sizeof(FrameMessage), kKindCopy));
  if (copy == nullptr) return SetErrorCode(kErrNoMemory);
  // The copy is shallow: for a table, both headers point at the same items, so a change to an item
  // through one header is seen through the other.
  std::memcpy(static_cast<void*>(copy), element, sizeof *copy);
  LinkLast(frame, copy);
  return kOk;
}

// The frame takes over the element itself. DestroyFrame will free it, so the caller must not pass
// it to DestroyMessage or link it into a second frame.
std::int32_t MoveToFrame(FrameList* frame, FrameMessage* element) {
  if (!IsFrame(frame) || element == nullptr) return SetErrorCode(kErrNotFrame);
  if (!IsElement(element)) return SetErrorCode(kErrNotElement);
  // A long frame makes one element a message: linked in place, it is neither copied nor freed.
  LinkLast(frame, element);
  return kOk;
}

std::int32_t DestroyFrame(FrameList* frame) {
  if (!IsFrame(frame)) return SetErrorCode(kErrNotFrame);
  std::vector<FrameMessage*> elements;
  elements.reserve(static_cast<std::size_t>(frame->count > 0 ? frame->count : 0));
  // All elements are collected before any is freed. A chain shorter than the count therefore
  // returns an error with the frame still whole, and no next pointer is read from freed memory.
  for (FrameMessage* e = frame->first; static_cast<std::int32_t>(elements.size()) < frame->count;
       e = e->next) {
    if (e == nullptr) return SetErrorCode(kErrNoElement);
    elements.push_back(e);
  }
  // Newest first. (clang 14 cannot take libstdc++ 12's reverse_view, which the analysis uses.)
  // NOLINTNEXTLINE(modernize-loop-convert)
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    (*it)->tag = 0;
    FreeBlock(*it);
  }
  frame->tag = 0;
  FreeBlock(frame);
  ClearLastError();
  return kOk;
}

FrameMessage* CreateMessage(AdapterHandle* h, const MessageDescription* d) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  if (d == nullptr) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  FrameMessage* m = NewElement(h, kKindHeader);
  if (m == nullptr) return nullptr;
  m->tag = kFrameMessageTag;
  m->reference = *d;
  const std::uint16_t channel = ChannelBits(*d);
  const std::uint16_t values[4] = {d->commandWord1, d->commandWord2, d->statusWord1,
                                   d->statusWord2};
  const std::uint8_t bits[4] = {kWordCw1, kWordCw2, kWordSw1, kWordSw2};
  for (int s = 0; s < 4; ++s) {
    WordSlot& w = m->slots[s];
    // An absent word keeps its zeroed slot; its value remains only in the reference copy of the
    // description.
    if ((d->presentWords & bits[s]) == 0) continue;
    w.value = values[s];
    w.control = static_cast<std::uint16_t>((s == 1 ? 26 : 24) + channel);
    // Transmission is tested first, so a word in both masks is sent with mode 1. A present word in
    // neither mask keeps its value and control code but stays at mode 0.
    if (d->transmittedWords & bits[s]) {
      w.mode = 1;
    } else if (d->expectedWords & bits[s]) {
      w.mode = 3;
      w.control = 7;
      // The position depends on the other words too: WordPosition counts the expected words from
      // this one up to the next transmitted word.
      w.parameter = WordPosition(bits[s], *d);
    }
  }
  // What every data word shares, worked out once: the slots' stores could alias d's fields.
  const unsigned count = d->dataCount < 32 ? d->dataCount : 32;
  // Gives 18 on channel A and 22 on channel B.
  const auto control = static_cast<std::uint16_t>(18 + channel);
  const std::uint8_t mode = (d->transmittedWords & kWordData) ? 1
                            : (d->expectedWords & kWordData)  ? 3
                                                              : 0;
  for (unsigned i = 0; i < count; ++i) {
    WordSlot& w = m->slots[4 + i];
    w.value = d->dataWords[i];
    w.control = control;
    w.mode = mode;
  }
  ClearLastError();
  return m;
}

// The unchecked format sets no word bits and the extra words are 0, so every slot stays empty.
// dataCount is 0 as well, which lets SetWordMode add data words from id 0 upwards.
FrameMessage* CreateBlankMessage(AdapterHandle* h, std::uint8_t responseOptions) {
  MessageDescription d;
  InitMessageDescription(&d, kshared::message_format::kUnchecked, 0, 0, 0, 0, 0, nullptr, 0);
  SetMessageWordFlags(&d, nullptr, 0xFFFF, 0xFFFF, responseOptions, 0);
  return CreateMessage(h, &d);
}

// Use this for an element the caller still owns. One that MoveToFrame linked into a frame belongs
// to that frame, whose chain would otherwise lead into freed memory.
std::int32_t DestroyMessage(FrameMessage* element) {
  if (!IsElement(element)) return SetErrorCode(kErrNotElement);
  // A table's items stay: the frame's copy of the header points at them. They go with the
  // adapter's other frame memory.
  element->tag = 0;
  FreeBlock(element);
  ClearLastError();
  return kOk;
}

FrameControlEntry* CreateControlEntry(AdapterHandle* h, std::uint16_t opcode, std::uint16_t value) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  if (!frame_control::IsControlCode(opcode)) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  // A control entry is a blank message with a new tag. Its word masks are all 0, and everything it
  // carries sits in slot 0.
  FrameMessage* m = CreateBlankMessage(h, 0x40);
  if (m == nullptr) return nullptr;
  m->tag = kFrameControlTag;
  m->reference.format = kshared::message_format::kTerminalCommand;
  WordSlot& w = m->slots[0];
  // A pause keeps its plain code, while each other code gets the no-parameter bit added. The value
  // goes into the slot's parameter in both cases.
  w.control = opcode == frame_control::kPause
                  ? frame_control::kPause
                  : static_cast<std::uint16_t>(opcode | frame_control::kNoParameterBit);
  w.parameter = value;
  // Only a marker repeats its value as the slot's word; a pause repeats it in commandWord1 of the
  // reference instead.
  w.value = opcode == frame_control::kMarker ? value : 0;
  if (opcode == frame_control::kPause) m->reference.commandWord1 = value;
  ClearLastError();
  return m;
}

FrameWordTable* CreateWordTable(AdapterHandle* h, std::uint32_t count) {
  FrameMessage* m = NewElement(h, kKindHeader);
  if (m == nullptr) return nullptr;
  m->tag = kFrameTableTag;
  // The check comes after the header is allocated, so this path has to free it. With at most 65535
  // items, the size of 393210 bytes fits easily in 32 bits.
  if (count == 0 || count > 0xFFFF) {
    FreeBlock(m);
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  // An item is three 16-bit fields, six bytes in all. Field 0 holds the control code and field 2
  // the word's value, which is why the accessors use slot * 3 and slot * 3 + 2.
  auto* items = static_cast<std::uint16_t*>(AllocHostObject(h, count * 6, kKindItems));
  if (items == nullptr) {
    FreeBlock(m);
    SetErrorCode(kErrDriver);
    return nullptr;
  }
  std::memset(items, 0, count * 6);
  m->tableItems = items;
  m->tableCount = count;
  ClearLastError();
  return m;
}

// Builds a temporary message, applies the control list to it and appends a copy to the frame.
std::int32_t AddMessageToFrame(FrameList* frame, const MessageDescription* d,
                               const WordControl* list) {
  if (!IsFrame(frame)) return SetErrorCode(kErrNotFrame);
  FrameMessage* m = CreateMessage(frame->adapter, d);
  if (m == nullptr) return GetLastErrorCode();
  std::int32_t result = kOk;
  if (list != nullptr && SetWordControlList(m, list) == nullptr) result = GetLastErrorCode();
  if (result == kOk) result = AppendToFrame(frame, m);
  // The temporary goes away on success and failure alike, since the frame holds its own copy.
  // DestroyMessage clears the last error, so the saved result is set again afterwards.
  DestroyMessage(m);
  return SetErrorCode(result);
}

// Stops at the first message that fails and returns its error; the messages added before it stay
// in the frame. A count of 0 or less adds nothing and succeeds.
std::int32_t AddMessagesToFrame(FrameList* frame, std::int32_t n, const MessageDescription* d,
                                const WordControl* records) {
  if (frame == nullptr) return SetErrorCode(kErrNotFrame);
  if (!IsFrame(frame)) return SetErrorCode(kErrNotElement);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t e = AddMessageToFrame(frame, d + i, records ? records + i : nullptr);
    if (e != kOk) return e;
  }
  return kOk;
}

std::int32_t SetTransmittedWords(FrameMessage* m, std::uint8_t setBits, std::uint8_t clearBits) {
  if (!IsElement(m)) return SetErrorCode(kErrNotElement);
  MessageDescription& r = m->reference;
  // Clearing wins over setting: from an empty mask, setBits 3 with clearBits 1 leaves 2.
  r.presentWords = static_cast<std::uint8_t>((r.presentWords | setBits) & ~clearBits);
  r.transmittedWords = static_cast<std::uint8_t>((r.transmittedWords | setBits) & ~clearBits);
  for (std::uint8_t b : kWordOrder)
    if (setBits & b)
      ForEachSlotOfBit(m, b, [](WordSlot& w) {
        // The old control code is dropped along with its channel and time, so SetWordControl has
        // to come after this call, not before it.
        w.control = 0;
        w.mode = 1;
      });
  ClearLastError();
  return kOk;
}

std::int32_t SetExpectedWords(FrameMessage* m, std::uint8_t setBits, std::uint8_t clearBits) {
  if (!IsElement(m)) return SetErrorCode(kErrNotElement);
  MessageDescription& r = m->reference;
  // clearBits takes a word out of the expected mask only; the word stays present.
  r.presentWords |= setBits;
  r.expectedWords = static_cast<std::uint8_t>((r.expectedWords | setBits) & ~clearBits);
  for (std::uint8_t b : kWordOrder) {
    if ((setBits & b) == 0) continue;
    // The masks must be updated first, because WordPosition reads them and returns 0 for a word
    // that is not expected. All data words get the same position.
    const std::uint16_t position = WordPosition(b, r);
    ForEachSlotOfBit(m, b, [position](WordSlot& w) {
      w.mode = 3;
      w.control = 7;
      w.parameter = position;
    });
  }
  ClearLastError();
  return kOk;
}

// Mode 0 makes a word absent, 1 marks it as transmitted, and 2 and 3 mark it as expected. The
// word's value, control code and parameter are replaced in every case.
std::int32_t SetWordMode(FrameMessage* m, std::uint8_t wordId, std::uint8_t mode,
                         std::uint16_t value) {
  if (!IsElement(m)) return SetErrorCode(kErrNotElement);
  const std::uint8_t slot = SlotOfWordId(wordId);
  if (slot >= kSlotCount || mode > 3) return SetErrorCode(kErrBadArgument);
  MessageDescription& r = m->reference;
  if (slot >= 4) {
    const unsigned index = slot - 4u;  // data words are set in order, without gaps
    // Naming the next free data word extends the message by one. With dataCount 2, index 2 raises
    // it to 3, while index 4 would leave a gap and is refused.
    if (index == r.dataCount) ++r.dataCount;
    if (index >= r.dataCount) return SetErrorCode(kErrBadArgument);
  }
  WordSlot& w = m->slots[slot];
  w.value = value;
  w.parameter = 0;
  w.control = static_cast<std::uint16_t>((slot < 4 ? 26 : 18) + ChannelBits(r));
  // WordBitOfSlot knows only slot 4 as a data word, so the shared data bit is chosen here for the
  // later slots.
  const std::uint8_t bit = slot >= 4 ? kWordData : WordBitOfSlot(slot);
  if (mode == 0) {
    r.presentWords &= static_cast<std::uint8_t>(~bit);
  } else if (mode == 1) {
    r.presentWords |= bit;
    r.transmittedWords |= bit;
  } else {
    r.presentWords |= bit;
    r.expectedWords |= bit;
  }
  w.mode = mode;
  UpdateReferenceWord(m, slot, value);
  ClearLastError();
  return kOk;
}

// Does two different things: in a table the item is removed and the later ones move up, while in a
// message the slot stays and its value and mode become 0.
std::int32_t ClearMessageWord(FrameMessage* m, std::uint8_t wordId) {
  if (!IsMessageOrTable(m)) return SetErrorCode(kErrNotElement);
  const std::uint8_t slot = SlotOfWordId(wordId);
  if (m->tag == kFrameTableTag) {
    if (slot >= m->tableCount) return SetErrorCode(kErrBadArgument);
    // With five items and slot 1, the three items behind it, 18 bytes, move down by one place.
    // Source and target overlap, which memmove allows. For the last item the length is 0.
    std::memmove(m->tableItems + slot * 3, m->tableItems + (slot + 1) * 3,
                 (m->tableCount - slot - 1) * 6u);
    --m->tableCount;
    return SetErrorCode(kOk);
  }
  if (slot >= kSlotCount) return SetErrorCode(kErrBadArgument);
  m->slots[slot].value = 0;
  m->slots[slot].mode = 0;
  // Slot 4 carries the bit shared by all data words. Later data slots yield 0 here, so clearing
  // them leaves the masks alone.
  const std::uint8_t bit = WordBitOfSlot(slot);
  MessageDescription& r = m->reference;
  r.presentWords &= static_cast<std::uint8_t>(~bit);
  r.transmittedWords &= static_cast<std::uint8_t>(~bit);
  r.expectedWords &= static_cast<std::uint8_t>(~bit);
  return SetErrorCode(kOk);
}

std::int32_t SetMessageWord(FrameMessage* m, std::uint8_t wordId, std::uint16_t value) {
  if (!IsMessageOrTable(m)) return SetErrorCode(kErrNotElement);
  const std::uint8_t slot = SlotOfWordId(wordId);
  if (m->tag == kFrameTableTag) {
    if (slot >= m->tableCount) return SetErrorCode(kErrBadArgument);
    m->tableItems[slot * 3 + 2] = value;
    return SetErrorCode(kOk);
  }
  if (slot >= kSlotCount) return SetErrorCode(kErrBadArgument);
  m->slots[slot].value = value;
  UpdateReferenceWord(m, slot, value);
  return SetErrorCode(kOk);
}

// A result of 0 can be a real word or a failure; the last error decides which.
std::uint16_t GetMessageWord(FrameMessage* m, std::uint8_t wordId) {
  if (!IsMessageOrTable(m)) {
    SetErrorCode(kErrNotElement);
    return 0;
  }
  const std::uint8_t slot = SlotOfWordId(wordId);
  if (m->tag == kFrameTableTag) {
    if (slot >= m->tableCount) {
      SetErrorCode(kErrBadArgument);
      return 0;
    }
    ClearLastError();
    return m->tableItems[slot * 3 + 2];
  }
  if (slot >= kSlotCount) {
    SetErrorCode(kErrBadArgument);
    return 0;
  }
  ClearLastError();
  return m->slots[slot].value;
}

FrameMessage* SetWordControl(FrameMessage* m, std::uint8_t wordId, std::uint16_t time,
                             std::uint8_t flags, std::uint16_t parameter) {
  if (!IsMessageOrTable(m)) {
    SetErrorCode(kErrNotElement);
    return nullptr;
  }
  const std::uint8_t slot = SlotOfWordId(wordId);
  // 255 is what SlotOfWordId returns for an id that names no word. It is refused before the slot
  // is compared with any table size.
  if (time > kMaxTime || slot == 255) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  // The time fills bits 6 to 15 of the control code, above the six code bits: time 5 becomes 320.
  const std::uint16_t timeBits = static_cast<std::uint16_t>(time << 6);
  if (m->tag == kFrameTableTag) {
    if (slot >= m->tableCount) {
      SetErrorCode(kErrBadArgument);
      return nullptr;
    }
    std::uint16_t& code = m->tableItems[slot * 3];
    const std::uint8_t f = static_cast<std::uint8_t>(flags ^ 0x10);
    // Bits 1 to 5 of the item's code survive and the time is added. The parameter has no effect on
    // a table item.
    code = static_cast<std::uint16_t>((code & (f | 0x3E)) | timeBits);
    ClearLastError();
    return m;
  }
  if (slot >= kSlotCount) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  WordSlot& w = m->slots[slot];
  // The flag works in reverse: control bit 0x10 is set when flag 0x10 is absent.
  const std::uint16_t s = (flags & 0x10) ? 0 : 0x10;
  const std::uint8_t f = static_cast<std::uint8_t>(flags & ~0x10);
  // 0xC000 means that no parameter is given, so the slot keeps the one it has. The branch for flag
  // 1 stores it all the same.
  if (parameter != 0xC000) w.parameter = parameter;
  if (f & 1) {
    w.control = 7;
    w.parameter = parameter;
  } else if (f & 0x40) {
    if (s == 0) w.control &= static_cast<std::uint16_t>(~0x10);
    // Flag 0x40 adds to the present code and removes none of its other bits. Code 24 with flags
    // 0x44 and time 5 becomes 24 | 4 | 320, which is 348.
    w.control = static_cast<std::uint16_t>(w.control | (f & 0x3F) | timeBits);
    if (parameter == 0xC000) w.control |= 0x10;
  } else if (f & 0x80) {
    if (s == 0) w.control = static_cast<std::uint16_t>((w.control ^ 0x10) & 0x3E);
    // Flag 0x80 toggles code bits 1 to 5 and replaces the time. Code 26 with flags 0x84 and time 0
    // becomes 30.
    w.control = static_cast<std::uint16_t>(((w.control ^ (f & 0x3F)) & 0x3E) | timeBits);
    if (parameter == 0xC000) w.control |= 0x10;
  } else {
    // Without a special flag the whole code is replaced: flags 8 and time 5 give 8 | 16 | 320,
    // which is 344.
    w.control = static_cast<std::uint16_t>((f & 0x3F) | s | timeBits);
  }
  ClearLastError();
  return m;
}

FrameMessage* SetWordControlRecord(FrameMessage* m, const WordControl* record) {
  if (record == nullptr) {
    SetErrorCode(kErrBadArgument);
    return m;
  }
  return SetWordControl(m, record->wordId, record->time, record->flags, record->parameter);
}

FrameMessage* SetWordControlList(FrameMessage* m, const WordControl* list) {
  if (list == nullptr) {
    SetErrorCode(kErrBadArgument);
    return m;
  }
  // A list ends at word id 0xFF and holds at most 36 records. The end is looked for before
  // anything is applied, so a list without one changes no word.
  int n = 0;
  while (n < 37 && list[n].wordId != 0xFF) ++n;
  if (n == 37) {
    SetErrorCode(kErrBadArgument);
    return m;
  }
  for (int i = 0; i < n; ++i)
    if (SetWordControlRecord(m, &list[i]) == nullptr) return nullptr;
  return m;
}

// Switching the overlay off leaves the old offset in place; only the overlaid field says whether
// it counts.
std::int32_t SetOverlayOffset(FrameMessage* m, std::uint8_t flags, float offset) {
  if (!IsMessageOrTable(m)) return SetErrorCode(kErrNotElement);
  if (flags & 1) {
    m->overlaid = 1;
    m->overlayOffset = offset;
  } else {
    m->overlaid = 0;
  }
  return SetErrorCode(kOk);
}

namespace {

// Channel bit (4) of the first word an element transmits; 0 (channel A) when it sends none.
std::uint16_t FirstTransmittedChannel(const FrameMessage* m) {
  for (std::uint8_t b : kWordOrder)
    if ((m->reference.presentWords & b) && (m->reference.transmittedWords & b))
      return m->slots[SlotOfWordBit(b)].control & 4;
  return 0;
}

// No expected word before the first transmitted one, no transmitted word after an expected one.
bool TransmitsThenExpects(const FrameMessage* m) {
  // Command sent, then status and data expected, passes. Command sent, status expected, then data
  // sent fails at the data word. An element with no words in either mask passes too.
  bool sent = false, expecting = false;
  for (std::uint8_t b : kWordOrder) {
    const bool t = (m->reference.transmittedWords & b) && (m->reference.presentWords & b);
    const bool e = (m->reference.expectedWords & b) != 0;
    if (t) {
      if (expecting) return false;
      sent = true;
    } else if (e) {
      if (!sent) return false;
      expecting = true;
    }
  }
  return true;
}

}  // namespace

std::int32_t CanOverlayMessage(FrameList* frame, std::int32_t i) {
  if (!IsFrame(frame)) {
    SetErrorCode(kErrNotFrame);
    return 0;
  }
  if (i < 0 || i >= frame->count) {
    SetErrorCode(kErrBadArgument);
    return 0;
  }
  ClearLastError();
  // The first element has nothing before it to overlay. This and the refusals below return 0
  // without an error, which SetMessageOverlay relies on.
  if (i == 0) return 0;
  FrameMessage* before = frame->first;
  // Stops one element early, since the rules need both neighbours: for i = 3 it takes two steps to
  // element 2, and its next is element 3.
  for (std::int32_t k = 0; k < i - 1; ++k) before = before->next;
  FrameMessage* m = before->next;
  assert(m != nullptr && "a frame shorter than its count");
  if (m->tag != kFrameMessageTag) return 0;
  if (before->tag != kFrameMessageTag && before->tag != kFrameControlTag) return 0;
  // An overlaid message cannot carry another overlay, so overlays never form a chain.
  if (before->overlaid) return 0;
  // The two must transmit on different channels. A control entry as created sends no word and
  // counts as channel A, so a message after it has to send on channel B.
  if (FirstTransmittedChannel(m) == FirstTransmittedChannel(before)) return 0;
  return TransmitsThenExpects(m) && TransmitsThenExpects(before) ? 1 : 0;
}

std::int32_t SetMessageOverlay(FrameList* frame, std::int32_t i, float offset) {
  if (CanOverlayMessage(frame, i) != 1) {
    // A bad frame or index has already left its own error. If none is set, the arguments were good
    // and the overlay rules refused, which is reported as kErrOverlay.
    const std::int32_t e = GetLastErrorCode();
    return SetErrorCode(e != kOk ? e : kErrOverlay);
  }
  return SetOverlayOffset(GetFrameElement(frame, i), 1, offset);
}

}  // namespace zevl2
