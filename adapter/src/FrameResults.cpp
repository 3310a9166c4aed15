// Read-back of a run frame: each message's received words from the response lists the tester
// left in adapter RAM, judged against the message's reference.
#include <algorithm>
#include <cstring>

#include "Internal.h"
#include "kshared/BusCommandWord.h"
#include "kshared/StoredWordId.h"
#include "zevl2/Access.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/Frames.h"
#include "zevl2/PciBackend.h"

namespace zevl2 {

namespace {

namespace bus = kshared::bus;
using namespace kshared::word_id;

constexpr std::uint8_t kWordOrder[5] = {kWordCw1, kWordCw2, kWordSw1, kWordData, kWordSw2};

bool FrameUsable(FrameList* f) { return f != nullptr && f->tag == kFrameListTag && f->adapter != nullptr; }

void CopyShape(MessageDescription* to, const MessageDescription& from) {
  to->format = from.format;
  to->dataCount = from.dataCount;
  to->presentWords = from.presentWords;
  to->transmittedWords = from.transmittedWords;
  to->expectedWords = from.expectedWords;
  to->responseOptions = from.responseOptions;
  to->options = 0;
  std::memset(to->reserved, 0, sizeof to->reserved);
}

void SetWordField(MessageDescription* d, std::uint8_t slot, std::uint16_t v) {
  switch (slot) {
    case 0: d->commandWord1 = v; break;
    case 1: d->commandWord2 = v; break;
    case 2: d->statusWord1 = v; break;
    case 3: d->statusWord2 = v; break;
    default: d->dataWords[slot - 4] = v; break;
  }
}

// Walks the expected words of a message through the response lists: a word right after words
// the tester sent starts at the list its wait's result word points at, the others follow on.
// A wait that the compiler gave no result word has no answer to read.
// Where a block read gives the same words as single reads (memory-mapped access outside
// bus-lock mode), the pairs a caller says it may still need are read in one go: the words of a
// complete answer (and the pair after it that shows whether more came) exactly once, as single
// reads would; a short answer's list may be read ahead up to the words it lacks and that pair,
// never past the RAM.
class ResponseCursor {
 public:
  explicit ResponseCursor(AdapterHandle* h)
      : h_(h), blocks_(h->ops == GetPciDeviceOps() && !InBusLockMode(h)) {}
  void Start(const WordSlot& w) {
    valid_ = w.resultAddress != 0;
    address_ = valid_ ? ReadTesterRam(h_, w.resultAddress) : 0;
    held_ = used_ = 0;  // a new list, and ReadTesterRam has set the error word
  }
  // ahead: the pairs, this one included, that the caller reads at most before it stops or
  // starts another list.
  void Next(std::uint16_t* value, std::uint16_t* status, unsigned ahead = 1) {
    if (!valid_) {
      *value = *status = 0;
      return;
    }
    if (used_ + 2 > held_) Fetch(ahead);
    if (used_ + 2 <= held_) {
      *value = words_[used_];
      *status = words_[used_ + 1];
      used_ += 2;
    } else {
      *value = ReadRam(h_, address_);
      *status = ReadRam(h_, static_cast<std::uint16_t>(address_ + 1));
    }
    address_ = static_cast<std::uint16_t>(address_ + 2);
  }

 private:
  // A status word, the data words, the list's end.
  static constexpr unsigned kMaxPairs = bus::kMaxDataWords + 2;

  void Fetch(unsigned ahead) {
    held_ = used_ = 0;
    if (!blocks_) return;
    // Whole pairs below the RAM's end and below address 0x10000, where single reads wrap.
    const std::uint32_t limit = std::min<std::uint32_t>(h_->ramSize, 0x10000);
    if (address_ >= limit) return;
    const std::uint32_t room = (limit - address_) / 2;
    const std::uint32_t pairs = std::min<std::uint32_t>({ahead, kMaxPairs, room});
    if (pairs == 0) return;
    const auto n = static_cast<std::uint16_t>(2 * pairs);
    if (ReadRamBlock(h_, address_, words_, n) == kOk) held_ = n;
  }

  AdapterHandle* h_;
  const bool blocks_;
  bool valid_ = false;
  std::uint16_t address_ = 0;
  // Only the first held_ words are ever read, so the buffer is left unfilled: a cursor is made
  // for every message read back.
  std::uint16_t words_[2 * kMaxPairs];
  unsigned held_ = 0;
  unsigned used_ = 0;
};

// The pairs that the judgement of a message reads at most from the list that starts at word
// order position k: the expected words up to the next transmitted one, and after the last list
// the pair that shows whether the unit sent more than it should.
unsigned PairsInList(const MessageDescription& r, std::size_t k) {
  unsigned pairs = 0;
  for (; k < std::size(kWordOrder); ++k) {
    const std::uint8_t b = kWordOrder[k];
    if ((r.presentWords & b) == 0) continue;
    if (r.transmittedWords & b) return pairs;
    if (r.expectedWords & b) {
      pairs += b == kWordData ? std::min<unsigned>(r.dataCount, bus::kMaxDataWords) : 1;
    }
  }
  return pairs + 1;
}

}  // namespace

std::int32_t ReadMessageWords(FrameList* frame, std::int32_t i, MessageDescription* received) {
  FrameMessage* e = GetFrameElement(frame, i);
  if (e == nullptr) return GetLastErrorCode();
  if (received == nullptr) return SetErrorCode(kOk);
  const MessageDescription& r = e->reference;
  CopyShape(received, r);
  ResponseCursor cursor(frame->adapter);
  bool sent = true;  // at the start a list begins, as after a transmitted word
  for (std::uint8_t b : kWordOrder) {
    if ((r.presentWords & b) == 0) continue;
    const std::uint8_t s = SlotOfWordBit(b);
    if (r.transmittedWords & b) {
      sent = true;
      continue;
    }
    if ((r.expectedWords & b) == 0) continue;
    if (sent) cursor.Start(e->slots[s]);
    sent = false;
    const unsigned n = b == kWordData ? std::min<unsigned>(r.dataCount, bus::kMaxDataWords) : 1;
    for (unsigned d = 0; d < n; ++d) {
      std::uint16_t value, status;
      cursor.Next(&value, &status, n - d);
      SetWordField(received, static_cast<std::uint8_t>(s + d), value);
    }
  }
  return SetErrorCode(kOk);
}

std::int32_t GetMessageResult(FrameList* frame, std::int32_t i, MessageDescription* status,
                              MessageDescription* received, MessageDescription* reference,
                              std::uint8_t statusAddressOnly) {
  if (!FrameUsable(frame)) {
    SetErrorCode(kErrNotFrame);
    return kErrNotFrame;
  }
  FrameMessage* e = GetFrameElement(frame, i);
  if (e == nullptr) return kErrNoElement;
  detail::PrefetchAfter(e);
  const MessageDescription& r = e->reference;
  if (status != nullptr) {
    CopyShape(status, r);
    status->commandWord1 = status->commandWord2 = kCodeNotJudged;
    status->statusWord1 = status->statusWord2 = kCodeNotJudged;
    std::fill(std::begin(status->dataWords), std::end(status->dataWords), kCodeNotJudged);
  }
  const bool control = e->tag == kFrameControlTag;
  if (received != nullptr) {
    std::memset(received, 0, sizeof *received);
    // The judgement below reads the same words in the same order as ReadMessageWords: it
    // keeps what it reads instead of reading the lists twice.
    if (control) {
      ReadMessageWords(frame, i, received);
    } else {
      CopyShape(received, r);
    }
  }
  if (reference != nullptr) {
    const std::uint16_t format = reference->format;
    *reference = r;
    reference->format = format;
    reference->options = 0;
    std::memset(reference->reserved, 0, sizeof reference->reserved);
  }
  if (control) return kResultAsExpected;

  AdapterHandle* h = frame->adapter;
  ResponseCursor cursor(h);
  std::uint16_t worst[5] = {kCodeNotJudged, kCodeNotJudged, kCodeNotJudged, kCodeNotJudged,
                            kCodeNotJudged};
  std::uint16_t top = 0;  // the worst judgement of the words judged
  bool lastTransmitted = false, nothingYet = true, noReply = false;
  const bool channelB = (r.responseOptions & kChannelBOption) != 0;
  unsigned listLeft = 0;  // pairs this list may still give, so that one block read serves it
  // An answer that stops within its data words: the judgement reads on right after the gap,
  // ReadMessageWords past all the data words, so the received words are read by it after all.
  bool stoppedShort = false;
  for (std::size_t k = 0; k < std::size(kWordOrder); ++k) {
    const std::uint8_t b = kWordOrder[k];
    if ((r.presentWords & b) == 0) continue;
    const std::uint8_t s = SlotOfWordBit(b);
    std::uint16_t w = 0;
    // Data the unit does not send (the tester sends them, or nobody checks them): a word after
    // the answer is then not looked for.
    if (b == kWordData && (r.expectedWords & b) == 0) noReply = true;
    if (r.transmittedWords & b) {
      lastTransmitted = true;
      nothingYet = false;
      continue;
    }
    if ((r.expectedWords & b) == 0) continue;
    if (lastTransmitted || nothingYet) {
      cursor.Start(e->slots[s]);
      listLeft = PairsInList(r, k);
    }
    if (b == kWordData) {
      const unsigned n = std::min<unsigned>(r.dataCount, bus::kMaxDataWords);
      for (unsigned d = 0; d < n; ++d) {
        std::uint16_t value, wordId, code;
        cursor.Next(&value, &wordId, listLeft--);
        if (value == 0 && wordId == 0) {
          code = kCodeMissing;
          noReply = true;
        } else if ((wordId & kIdError) || !(wordId & kIdDataSync) ||
                   (wordId & kIdCommandSync)) {
          code = kCodeBadForm;
        } else if (((wordId & kIdChannelB) != 0) != channelB) {
          code = kCodeOtherChannel;
        } else if (value != r.dataWords[d]) {
          code = kCodeWrongValue;
        } else {
          code = kCodeAsExpected;
        }
        if (status != nullptr) status->dataWords[d] = code;
        if (received != nullptr) received->dataWords[d] = value;
        w = std::max(w, code);
        if (code == kCodeMissing) {
          stoppedShort = d + 1 < n;
          break;
        }
      }
    } else {
      std::uint16_t value, wordId;
      cursor.Next(&value, &wordId, listLeft--);
      if (received != nullptr) SetWordField(received, s, value);
      const bool statusWord = b == kWordSw1 || b == kWordSw2;
      const std::uint16_t ref = e->slots[s].value;
      // Busy is no fault of the value: it is judged on its own below.
      const std::uint16_t mask = statusWord && statusAddressOnly
                                     ? bus::kStatusAddressBits
                                     : static_cast<std::uint16_t>(~bus::kStatusBusy);
      if (value == 0 && wordId == 0) {
        w = kCodeMissing;
        noReply = true;
      } else if ((wordId & kIdError) || !(wordId & kIdCommandSync)) {
        w = kCodeBadForm;
      } else if (statusWord && (wordId & kIdResponseTimeBits) == 0 && !(wordId & kIdDataSync)) {
        w = kCodeBrokenGap;
      } else if (((wordId & kIdChannelB) != 0) != channelB) {
        w = kCodeOtherChannel;
      } else if ((value & mask) != (ref & mask)) {
        w = kCodeWrongValue;
      } else if (!statusAddressOnly && statusWord && (value & bus::kStatusBusy) &&
                 !(ref & bus::kStatusBusy)) {
        w = kCodeUnexpectedBusy;
      }
    }
    worst[s < 4 ? s : 4] = w;
    top = std::max(top, w);  // every judged word kind once, none left at kCodeNotJudged
    lastTransmitted = false;
    nothingYet = false;
  }
  if (status != nullptr) {
    status->commandWord1 = worst[0];
    status->commandWord2 = worst[1];
    status->statusWord1 = worst[2];
    status->statusWord2 = worst[3];
  }
  if (received != nullptr && stoppedShort) {
    // The error word stays as the judgement's reads left it.
    const std::int32_t error = GetLastErrorCode();
    ReadMessageWords(frame, i, received);
    SetErrorCode(error);
  }
  if (!lastTransmitted && !nothingYet && !noReply) {
    std::uint16_t value, wordId;
    cursor.Next(&value, &wordId, listLeft);
    if (value != 0 && wordId != 0) return kResultWordFollows;
  }
  switch (top) {
    case kCodeWrongValue: return kResultWrongValue;
    case kCodeBadForm: case kCodeBrokenGap: return kResultBadWord;
    case kCodeOtherChannel: return kResultOtherChannel;
    case kCodeMissing: return kResultNoResponse;
    case kCodeUnexpectedBusy: return kResultUnexpectedBusy;
    default: return kResultAsExpected;
  }
}

std::int32_t GetFrameResults(FrameList* frame, MessageDescription* statusRecords,
                             MessageDescription* receivedRecords,
                             MessageDescription* referenceRecords, std::uint8_t statusAddressOnly) {
  if (!FrameUsable(frame)) return SetErrorCode(kErrNotFrame);
  std::int32_t last = 0;
  for (std::int32_t i = 0; i < frame->count; ++i) {
    const std::int32_t r = GetMessageResult(
        frame, i, statusRecords ? statusRecords + i : nullptr,
        receivedRecords ? receivedRecords + i : nullptr,
        referenceRecords ? referenceRecords + i : nullptr, statusAddressOnly);
    if (r != 0) last = r;
  }
  return last;
}

std::uint16_t GetWordGap(FrameList* frame, std::int32_t i, std::uint8_t wordId) {
  if (frame == nullptr || frame->tag != kFrameListTag) {
    SetErrorCode(kErrNotFrame);
    return 0;
  }
  if (i < 0 || i > frame->count) {
    SetErrorCode(kErrBadArgument);
    return 0;
  }
  FrameMessage* e = GetFrameElement(frame, i);
  if (e == nullptr) return 0;
  if (e->tag != kFrameMessageTag) {
    SetErrorCode(kErrNotElement);
    return 0;
  }
  const std::uint8_t slot = SlotOfWordId(wordId);
  if (slot >= kSlotCount) {
    SetErrorCode(kErrBadArgument);
    return 0;
  }
  ClearLastError();
  return static_cast<std::uint16_t>((e->slots[slot].control >> 6) / 2);
}

}  // namespace zevl2
