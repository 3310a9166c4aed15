// Read-back of a run frame: each message's received words from the response lists the tester
// left in adapter RAM, judged against the message's reference.
#include <algorithm>
#include <cstring>

#include "core/Internal.h"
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

bool FrameUsable(FrameList* f) {
  return f != nullptr && f->tag == kFrameListTag && f->adapter != nullptr;
}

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

namespace {

// The records as a read-back starts them: status with every word not judged, received empty
// (a control element's words read back as they stand), reference the element's own with the
// caller's format kept.
void StartRecords(FrameList* frame, std::int32_t i, const FrameMessage& e, bool control,
                  MessageDescription* status, MessageDescription* received,
                  MessageDescription* reference) {
  const MessageDescription& r = e.reference;
  if (status != nullptr) {
    CopyShape(status, r);
    status->commandWord1 = status->commandWord2 = kCodeNotJudged;
    status->statusWord1 = status->statusWord2 = kCodeNotJudged;
    std::fill(std::begin(status->dataWords), std::end(status->dataWords), kCodeNotJudged);
  }
  if (received != nullptr) {
    std::memset(received, 0, sizeof *received);
    // The judgement reads the same words in the same order as ReadMessageWords: it keeps what
    // it reads instead of reading the lists twice.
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
}

// The judgement of one message's answer: its expected words, in word order, read from the
// response lists and compared with the reference, each word kind's worst code kept.
class AnswerJudgement {
 public:
  AnswerJudgement(const FrameMessage& e, AdapterHandle* h, std::uint8_t statusAddressOnly,
                  MessageDescription* status, MessageDescription* received)
      : e_(e),
        r_(e.reference),
        cursor_(h),
        statusAddressOnly_(statusAddressOnly),
        channelB_((e.reference.responseOptions & kChannelBOption) != 0),
        status_(status),
        received_(received) {}

  // Judges every word of the word order the unit should send; the status record's command and
  // status word fields get their kinds' codes.
  void JudgeWords() {
    for (std::size_t k = 0; k < std::size(kWordOrder); ++k) {
      const std::uint8_t b = kWordOrder[k];
      if ((r_.presentWords & b) == 0) continue;
      const std::uint8_t s = SlotOfWordBit(b);
      // Data the unit does not send (the tester sends them, or nobody checks them): a word
      // after the answer is then not looked for.
      if (b == kWordData && (r_.expectedWords & b) == 0) noReply_ = true;
      if (r_.transmittedWords & b) {
        lastTransmitted_ = true;
        nothingYet_ = false;
        continue;
      }
      if ((r_.expectedWords & b) == 0) continue;
      if (lastTransmitted_ || nothingYet_) {
        cursor_.Start(e_.slots[s]);
        listLeft_ = PairsInList(r_, k);
      }
      const std::uint16_t w = b == kWordData ? JudgeDataWords() : JudgeWord(b, s);
      worst_[s < 4 ? s : 4] = w;
      top_ = std::max(top_, w);  // every judged word kind once, none left at kCodeNotJudged
      lastTransmitted_ = false;
      nothingYet_ = false;
    }
    if (status_ != nullptr) {
      status_->commandWord1 = worst_[0];
      status_->commandWord2 = worst_[1];
      status_->statusWord1 = worst_[2];
      status_->statusWord2 = worst_[3];
    }
  }

  // The answer stopped within its data words: the judgement read on right after the gap,
  // ReadMessageWords reads past all the data words, so the received words come from it.
  bool StoppedShort() const { return stoppedShort_; }

  // After an answer that ended with a word of the unit: whether the unit sent a word more.
  bool WordFollows() {
    if (lastTransmitted_ || nothingYet_ || noReply_) return false;
    std::uint16_t value, wordId;
    cursor_.Next(&value, &wordId, listLeft_);
    return value != 0 && wordId != 0;
  }

  // The worst code of the judged words.
  std::uint16_t Worst() const { return top_; }

 private:
  // The data words, each with its code in the status record: the worst of them, the words up
  // to the first missing one judged.
  std::uint16_t JudgeDataWords() {
    std::uint16_t w = 0;
    const unsigned n = std::min<unsigned>(r_.dataCount, bus::kMaxDataWords);
    for (unsigned d = 0; d < n; ++d) {
      std::uint16_t value, wordId, code;
      cursor_.Next(&value, &wordId, listLeft_--);
      if (value == 0 && wordId == 0) {
        code = kCodeMissing;
        noReply_ = true;
      } else if ((wordId & kIdError) || !(wordId & kIdDataSync) || (wordId & kIdCommandSync)) {
        code = kCodeBadForm;
      } else if (((wordId & kIdChannelB) != 0) != channelB_) {
        code = kCodeOtherChannel;
      } else if (value != r_.dataWords[d]) {
        code = kCodeWrongValue;
      } else {
        code = kCodeAsExpected;
      }
      if (status_ != nullptr) status_->dataWords[d] = code;
      if (received_ != nullptr) received_->dataWords[d] = value;
      w = std::max(w, code);
      if (code == kCodeMissing) {
        stoppedShort_ = d + 1 < n;
        break;
      }
    }
    return w;
  }

  // A command or status word (word bit b, slot s): its code.
  std::uint16_t JudgeWord(std::uint8_t b, std::uint8_t s) {
    std::uint16_t value, wordId;
    cursor_.Next(&value, &wordId, listLeft_--);
    if (received_ != nullptr) SetWordField(received_, s, value);
    const bool statusWord = b == kWordSw1 || b == kWordSw2;
    const std::uint16_t ref = e_.slots[s].value;
    // Busy is no fault of the value: it is judged on its own below.
    const std::uint16_t mask = statusWord && statusAddressOnly_
                                   ? bus::kStatusAddressBits
                                   : static_cast<std::uint16_t>(~bus::kStatusBusy);
    if (value == 0 && wordId == 0) {
      noReply_ = true;
      return kCodeMissing;
    }
    if ((wordId & kIdError) || !(wordId & kIdCommandSync)) return kCodeBadForm;
    if (statusWord && (wordId & kIdResponseTimeBits) == 0 && !(wordId & kIdDataSync)) {
      return kCodeBrokenGap;
    }
    if (((wordId & kIdChannelB) != 0) != channelB_) return kCodeOtherChannel;
    if ((value & mask) != (ref & mask)) return kCodeWrongValue;
    if (!statusAddressOnly_ && statusWord && (value & bus::kStatusBusy) &&
        !(ref & bus::kStatusBusy)) {
      return kCodeUnexpectedBusy;
    }
    return kCodeAsExpected;
  }

  const FrameMessage& e_;
  const MessageDescription& r_;
  ResponseCursor cursor_;
  const std::uint8_t statusAddressOnly_;
  const bool channelB_;
  MessageDescription* status_;
  MessageDescription* received_;
  std::uint16_t worst_[5] = {kCodeNotJudged, kCodeNotJudged, kCodeNotJudged, kCodeNotJudged,
                             kCodeNotJudged};
  std::uint16_t top_ = 0;  // the worst judgement of the words judged
  bool lastTransmitted_ = false;
  bool nothingYet_ = true;
  bool noReply_ = false;
  unsigned listLeft_ = 0;  // pairs this list may still give, so that one block read serves it
  bool stoppedShort_ = false;
};

// What a judged message answers by the worst code of its words.
std::int32_t ResultOfWorstCode(std::uint16_t worst) {
  switch (worst) {
    case kCodeWrongValue: return kResultWrongValue;
    case kCodeBadForm:
    case kCodeBrokenGap: return kResultBadWord;
    case kCodeOtherChannel: return kResultOtherChannel;
    case kCodeMissing: return kResultNoResponse;
    case kCodeUnexpectedBusy: return kResultUnexpectedBusy;
    default: return kResultAsExpected;
  }
}

}  // namespace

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
  const bool control = e->tag == kFrameControlTag;
  StartRecords(frame, i, *e, control, status, received, reference);
  if (control) return kResultAsExpected;

  AnswerJudgement judgement(*e, frame->adapter, statusAddressOnly, status, received);
  judgement.JudgeWords();
  if (received != nullptr && judgement.StoppedShort()) {
    // The error word stays as the judgement's reads left it.
    const std::int32_t error = GetLastErrorCode();
    ReadMessageWords(frame, i, received);
    SetErrorCode(error);
  }
  if (judgement.WordFollows()) return kResultWordFollows;
  return ResultOfWorstCode(judgement.Worst());
}

std::int32_t GetFrameResults(FrameList* frame, MessageDescription* statusRecords,
                             MessageDescription* receivedRecords,
                             MessageDescription* referenceRecords, std::uint8_t statusAddressOnly) {
  if (!FrameUsable(frame)) return SetErrorCode(kErrNotFrame);
  std::int32_t last = 0;
  for (std::int32_t i = 0; i < frame->count; ++i) {
    const std::int32_t r =
        GetMessageResult(frame, i, statusRecords ? statusRecords + i : nullptr,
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
