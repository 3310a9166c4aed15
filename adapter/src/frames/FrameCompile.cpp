// Preparing the adapter for frames, compiling a frame into the protocol tester's program and
// waiting for a started frame to finish.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Internal.h"
#include "kplatform/Time.h"
#include "kshared/BoardRegisters.h"
#include "kshared/FrameControlCodes.h"
#include "zevl2/Access.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/Frames.h"
#include "zevl2/Models.h"

namespace zevl2 {

namespace {

namespace reg = kshared::board_register;

constexpr std::uint8_t kWordOrder[5] = {kWordCw1, kWordCw2, kWordSw1, kWordData, kWordSw2};
// The word that ends the compiled program: the stop's code without the no-parameter bit that
// a STOP entry carries.
constexpr std::uint16_t kEndMark = kshared::frame_control::kStop;
constexpr std::uint16_t kFill = 0xFFFF;

std::uint32_t waitLimitMs = 30000;

bool HasParameter(std::uint16_t code) {
  return (code & kshared::frame_control::kNoParameterBit) == 0;
}

// Command and status words without a gap of their own get the tester's 2 us.
std::uint16_t AdjustedCode(std::uint8_t bit, std::uint16_t code) {
  if (bit != kWordData && code < 0x200 && (code & 2) == 0)
    return static_cast<std::uint16_t>((code & 0x3F) | 0x200);
  return code;
}

struct Item {
  std::uint16_t code;
  std::uint16_t parameter;
  std::uint16_t value;
  WordSlot* result;  // the expected word whose answer this wait gathers
};

// The program as it is built: words, and which of them the tester writes (result words).
class Program {
 public:
  Program(std::uint32_t start, std::size_t expectedWords) : start_(start) {
    words_.reserve(expectedWords);
  }
  std::uint32_t Next() const { return start_ + static_cast<std::uint32_t>(words_.size()); }
  void Put(std::uint16_t w) { words_.push_back(w); }
  void Reserve() {
    results_.push_back(words_.size());
    words_.push_back(0);
  }
  void PutEntry(const Item& item) {
    Put(item.code);
    if (HasParameter(item.code)) Put(item.parameter);
    if (item.result != nullptr) item.result->resultAddress = Next();
    Put(item.value);
  }
  // The entries of words the tester sends, as PutEntry would put them one by one: a long
  // message's data words are most of a program, so their room is made once.
  void PutSent(const WordSlot* slots, unsigned n, std::uint8_t bit) {
    const std::size_t at = words_.size();
    words_.resize(at + 3 * std::size_t{n});
    std::uint16_t* to = words_.data() + at;
    for (unsigned d = 0; d < n; ++d) {
      const WordSlot& w = slots[d];
      const std::uint16_t code = AdjustedCode(bit, w.control);
      *to++ = code;
      if (HasParameter(code)) *to++ = w.parameter;
      *to++ = w.value;
    }
    words_.resize(static_cast<std::size_t>(to - words_.data()));
  }
  // Writes every word but the result words, a block for each run between them; the first
  // failing write's error, or 0.
  std::int32_t WriteTo(AdapterHandle* h) const {
    std::size_t i = 0;
    for (std::size_t k = 0; k <= results_.size(); ++k) {
      const std::size_t j = k < results_.size() ? results_[k] : words_.size();
      if (j > i) {
        const std::int32_t e =
            WriteTesterRamBlock(h, start_ + static_cast<std::uint32_t>(i), words_.data() + i,
                                static_cast<std::uint32_t>(j - i));
        if (e != kOk) return e;
      }
      i = j + 1;
    }
    return kOk;
  }
  std::size_t Size() const { return words_.size(); }

 private:
  std::uint32_t start_;
  std::vector<std::uint16_t> words_;
  std::vector<std::size_t> results_;  // indices of the result words, ascending
};

std::vector<Item> BuildWordList(FrameMessage* e, std::uint16_t waitUnits) {
  std::vector<Item> items;
  if (e->tag == kFrameTableTag) {
    for (std::uint32_t k = 0; k < e->tableCount && items.size() < 100; ++k)
      items.push_back(
          {e->tableItems[3 * k], e->tableItems[3 * k + 1], e->tableItems[3 * k + 2], nullptr});
    return items;
  }
  const MessageDescription& r = e->reference;
  for (std::uint8_t b : kWordOrder) {
    if ((r.presentWords & b) == 0) continue;
    const std::uint8_t s = SlotOfWordBit(b);
    if (r.transmittedWords & b) {
      const unsigned n = b == kWordData ? std::min<unsigned>(r.dataCount, 32) : 1;
      for (unsigned d = 0; d < n; ++d) {
        const WordSlot& w = e->slots[s + d];
        items.push_back({w.control, w.parameter, w.value, nullptr});
      }
    } else if (r.expectedWords & b) {
      items.push_back(
          {static_cast<std::uint16_t>(waitUnits ? 7 : 0x11), waitUnits, 0, &e->slots[s]});
      break;
    }
  }
  if (items.size() > 100) items.resize(100);
  return items;
}

// Only the first slot of a word kind (CW1, CW2, SW1, SW2, the first data word) ever gets a
// result word, so only those are cleared: an element is large and a frame long.
void ForgetResults(FrameMessage* e) {
  for (int s = 0; s <= 4; ++s) e->slots[s].resultAddress = 0;
}

int Variant(FrameMessage* before) {
  if (before == nullptr) return 0;
  for (std::uint8_t b : {kWordSw2, kWordData, kWordSw1, kWordCw2, kWordCw1}) {
    if ((before->reference.presentWords & b) == 0) continue;
    if (before->reference.expectedWords & b) return 1;
    if (before->reference.transmittedWords & b) return 0;
  }
  return 0;
}

void CompileOverlay(Program& p, FrameMessage* before, FrameMessage* a, FrameMessage* b,
                    std::uint16_t waitUnits) {
  std::vector<Item> la = BuildWordList(a, waitUnits);
  std::vector<Item> lb = BuildWordList(b, waitUnits);
  float offset = b->overlayOffset;
  if (!(offset >= 0.0f)) offset = 0.0f;  // also NaN
  offset = std::min(offset, 100000.0f);
  const long f = static_cast<long>(offset) / 20;
  const float remainder = offset - 20.0f * static_cast<float>(f);
  const int variant = f == 0 ? Variant(before) : 0;
  const long lenA = static_cast<long>(la.size());
  const long lenB = static_cast<long>(lb.size());
  if (f < lenA) {
    long ia = 0, ib = 0;
    for (long pos = 0; pos < lenA + lenB; ++pos) {
      if (ia < lenA) p.PutEntry(la[ia++]);
      if (pos >= f && ib < lenB) {
        Item item = lb[ib];
        if (ib == 0) {
          const std::uint16_t nextA = ia < lenA ? la[ia].code : kFill;
          item.code = static_cast<std::uint16_t>(
              (item.code & 0x3F) | ComputeGap(remainder, item.code, nextA, variant) << 6);
        }
        p.PutEntry(item);
        ++ib;
      }
    }
  } else {
    for (const Item& item : la) p.PutEntry(item);
    for (long ib = 0; ib < lenB; ++ib) {
      Item item = lb[ib];
      if (ib == 0) {
        long h = static_cast<long>(remainder / 0.25f) + (f - lenA + 1) * 80;
        h = std::min(h, 1022L);
        item.code = static_cast<std::uint16_t>(item.code | h << 6);
      }
      p.PutEntry(item);
    }
  }
}

void CompileMessage(Program& p, FrameMessage* e, std::uint16_t waitUnits) {
  const MessageDescription& r = e->reference;
  bool waitDone = false;
  for (std::uint8_t b : kWordOrder) {
    if ((r.presentWords & b) == 0) continue;
    const std::uint8_t s = SlotOfWordBit(b);
    if (r.transmittedWords & b) {
      waitDone = false;
      const unsigned n = b == kWordData ? std::min<unsigned>(r.dataCount, 32) : 1;
      p.PutSent(&e->slots[s], n, b);
    } else if ((r.expectedWords & b) && !waitDone) {
      waitDone = true;
      WordSlot& w = e->slots[s];
      const std::uint16_t code = AdjustedCode(b, w.control);
      if ((code & 7) == 1) {
        p.Put(1);
      } else if ((code & 7) == 7) {
        p.Put(7);
        p.Put(w.parameter);
      } else if (waitUnits != 0) {
        p.Put(7);
        p.Put(waitUnits);
      } else {
        p.Put(1);
      }
      w.resultAddress = p.Next();
      p.Reserve();
    }
  }
}

}  // namespace

std::uint16_t ComputeGap(float remainder, std::uint16_t codeB, std::uint16_t codeA, int variant) {
  const int rowB = (codeB & 0x10) ? 0 : 1;
  const int colA = (codeA == 0xFFC0 || codeA == 7 || codeA == 3) ? 2 : (codeA & 0x10) ? 0 : 1;
  static constexpr float kOffsets[2][2] = {{2.5f, 2.0f}, {3.5f, 3.0f}};
  static constexpr int kLimits[2][2][3][2] = {
      {{{6, 60}, {6, 62}, {6, 1022}}, {{8, 62}, {8, 64}, {8, 1022}}},
      {{{2, 56}, {2, 58}, {2, 1022}}, {{4, 58}, {4, 60}, {4, 1022}}}};
  const int v = variant ? 1 : 0;
  const long gap = static_cast<long>((remainder - kOffsets[v][rowB]) * 4.0f);
  const int* limit = kLimits[v][rowB][colA];
  return static_cast<std::uint16_t>(std::clamp<long>(gap, limit[0], limit[1]));
}

std::int32_t InitTesterMode(AdapterHandle* h, std::uint32_t modeFlags, std::uint8_t clearMemory) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  WriteCommandRegister(h, 1);
  std::int32_t e = SetMode(h, modeFlags | 0x20);
  if (e == kOk) e = WriteRam(h, 256, 0);
  if (e == kOk) e = WriteRegister(h, reg::kTesterProgram, 0);
  if (e == kOk && clearMemory != 0) {
    const std::uint32_t size = GetRamSize(h);
    e = FillTesterRam(h, 0, 0, size <= 0xFFFF ? size : 4096);
  }
  return SetErrorCode(e);
}

FrameList* CompileFrame(FrameList* frame, std::uint16_t waitTime) {
  if (frame == nullptr || frame->tag != kFrameListTag || !IsHandle(frame->adapter)) {
    SetErrorCode(kErrNotFrame);
    return nullptr;
  }
  AdapterHandle* h = frame->adapter;
  // A board without tester memory would start whatever its registers point at.
  if (h->testerMemorySize == 0) {
    SetErrorCode(kErrNotSupported);
    return nullptr;
  }
  const std::uint16_t start = ReadRegister(h, reg::kTesterProgram);
  if (GetLastErrorCode() != kOk) return nullptr;
  const std::uint16_t waitUnits = static_cast<std::uint16_t>(waitTime * 4u);
  // Most messages take a few words per entry; the vector grows for the longer ones.
  Program p(start, 8 * static_cast<std::size_t>(std::max(frame->count, 0)) + 1);
  FrameMessage* before = nullptr;
  const std::int32_t count = frame->count;
  for (std::int32_t i = 0; i < count; ++i) {
    FrameMessage* e = GetFrameElement(frame, i);
    if (e == nullptr) return nullptr;
    detail::PrefetchAfter(e);
    ForgetResults(e);
    if (e->next != nullptr) ForgetResults(e->next);
    if (e->tag == kFrameControlTag) {
      const WordSlot& w = e->slots[0];
      p.PutEntry({w.control, w.parameter, w.value, nullptr});
      before = e;
      continue;
    }
    if (e->overlaid && CanOverlayMessage(frame, i) != 1) e->overlaid = 0;
    FrameMessage* next = i + 1 < count ? e->next : nullptr;
    if (next != nullptr && next->overlaid && CanOverlayMessage(frame, i + 1) != 1)
      next->overlaid = 0;
    if (next != nullptr && next->overlaid) {
      CompileOverlay(p, before, e, next, waitUnits);
      before = next;
      ++i;
      continue;
    }
    if (e->tag == kFrameTableTag) {
      for (std::uint32_t k = 0; k < e->tableCount; ++k)
        p.PutEntry(
            {e->tableItems[3 * k], e->tableItems[3 * k + 1], e->tableItems[3 * k + 2], nullptr});
    } else {
      CompileMessage(p, e, waitUnits);
    }
    before = e;
  }
  p.Put(kEndMark);
  // A program that does not fit would run on into stale memory.
  if (static_cast<std::uint64_t>(start) + p.Size() > h->testerMemorySize) {
    SetErrorCode(kErrRange);
    return nullptr;
  }
  const std::int32_t e = p.WriteTo(h);
  if (e != kOk) {
    SetErrorCode(e);
    return nullptr;
  }
  ClearLastError();
  return frame;
}

void SetFrameWaitLimit(std::uint32_t milliseconds) { waitLimitMs = milliseconds; }
std::uint32_t FrameWaitLimit() { return waitLimitMs; }

std::int32_t WaitFrameDone(AdapterHandle* h) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  constexpr std::uint32_t kIdleReads = 101;  // in a row, to be sure the tester has stopped
  const long started = platform::Clock();
  std::uint32_t idle = 0;
  std::uint32_t reads = 0;
  std::uint16_t polled[kIdleReads];
  for (;;) {
    // The reads that could end the wait go to the board at once where the register allows it
    // (a frame is waited for hundreds of times a plan, each time with a hundred reads); the
    // words are then taken one by one, as single reads would have given them.
    std::uint32_t got =
        detail::ReadRegisterRepeated(h, reg::kConfiguration, polled, kIdleReads - idle);
    if (got == 0) {
      polled[0] = ReadRegister(h, reg::kConfiguration);
      const std::int32_t e = GetLastErrorCode();
      if (e != kOk) return e;
      got = 1;
    }
    for (std::uint32_t k = 0; k < got; ++k) {
      if ((polled[k] & reg::kBusyBits) == 0) {
        if (++idle >= kIdleReads) return SetErrorCode(kOk);
        continue;
      }
      idle = 0;
      if (static_cast<std::uint32_t>(platform::Clock() - started) >= waitLimitMs)
        return SetErrorCode(kErrFrameTimeout);
      if (++reads % 64 == 0) platform::Sleep(1);  // a long frame: let the board work
    }
  }
}

}  // namespace zevl2
