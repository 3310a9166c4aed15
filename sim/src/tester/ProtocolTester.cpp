#include "kbench/ProtocolTester.h"

#include <algorithm>
#include <utility>

#include "kshared/BoardRegisters.h"
#include "kshared/BusCommandWord.h"

namespace kbench {

using wire::BusWord;
using wire::Sync;
using wire::Tick;

namespace reg = kshared::board_register;
namespace {

constexpr Tick kTicksPerQuarterUs = wire::kTicksPerMicrosecond / 4;
constexpr Tick kDefaultWindow = 14 * wire::kTicksPerMicrosecond;
// The first word of an answer must start this soon after the wait begins (the bus standard's
// no-response time-out), each further word this soon after the word before it ends.
constexpr Tick kNoResponse = 14 * wire::kTicksPerMicrosecond;
// Between starting a word and acting on the next entry the tester needs this long (a word with
// a parameter word is read ahead, so it needs less).
constexpr Tick kLatency = 60;
constexpr Tick kLatencyWithParameter = 48;
// A response time within the standard's 4 to 12 us is reported in the status. The edge
// tolerance of the receiver is no allowance here: the simulated answer starts on its tick.
constexpr Tick kResponseMin = wire::kResponseMinTicks;
constexpr Tick kResponseMax = wire::kResponseMaxTicks;

// The control entries the tester passes over, as the adapter library compiles them.
namespace frame_control = kshared::frame_control;
constexpr std::uint16_t kControlMarker = frame_control::kMarker | frame_control::kNoParameterBit;
constexpr std::uint16_t kControlLoop = frame_control::kLoop | frame_control::kNoParameterBit;
constexpr std::uint16_t kControlStop = frame_control::kStop | frame_control::kNoParameterBit;

std::uint16_t SyncBits(const BusWord& w) {
  return w.sync == Sync::Command ? ProtocolTester::kStatusCommandSync
                                 : ProtocolTester::kStatusDataSync;
}

}  // namespace

ProtocolTester::ProtocolTester(BoardModel& board, const std::vector<TerminalConfig>& terminals)
    : board_(board) {
  const std::uint32_t ram = std::min<std::uint32_t>(board.Geometry().ramWords, 0x10000);
  monitorWords_ = ram / 4;
  responseBase_ = ram / 4;
  responseEnd_ = ram >= 2 ? ram - 2 : 0;
  int source = Bus::kTesterSource;
  for (const TerminalConfig& c : terminals) {
    terminals_.push_back(std::make_unique<RemoteTerminal>(c, ++source));
    bus_.AddTerminal(terminals_.back().get());
  }
  bus_.SetObserver([this](const BusWord& w) { Observe(w); });
}

void ProtocolTester::OnCommand(std::uint16_t value) {
  if (value == 1)
    Reset();
  else if (value == 2)
    Run();
}

void ProtocolTester::Reset() {
  bus_.Clear();
  waiting_ = false;
  board_.SetRegister(
      reg::kConfiguration,
      static_cast<std::uint16_t>(board_.ReadRegister(reg::kConfiguration) & ~kBusyBits));
  board_.SetRegister(reg::kMonitorCount, 0);
}

void ProtocolTester::Run() {
  stats_ = RunStats{};
  bus_.Clear();
  cursor_ = 0;
  afterWord_ = false;
  monitorUsed_ = 0;
  monitorLastEnd_ = 0;
  for (int c = 0; c < 2; ++c) {
    modeCodeMessage_[c] = broadcastMessage_[c] = lastWasTesterCommand_[c] = false;
    idBits_[c] = MessageIdBits(c);
  }
  std::fill(std::begin(recentEnds_), std::end(recentEnds_), Tick{0});
  recentMax_ = 0;
  recentNext_ = 0;
  segmentEnd_[0] = segmentEnd_[1] = -1;
  unclaimed_.clear();
  responseNext_ = responseBase_;
  overflow_ = false;
  resultWords_.clear();
  board_.SetRegister(
      reg::kConfiguration,
      static_cast<std::uint16_t>(board_.ReadRegister(reg::kConfiguration) | reg::kTesterBusy));
  board_.SetRegister(reg::kMonitorCount, 0);
  board_.WriteRam(responseEnd_, 0);
  board_.WriteRam(responseEnd_ + 1, 0);

  // Only sized: the run writes every word up to monitorUsed_ and responseNext_ before they
  // are stored, and nothing past them is.
  monitor_.resize(monitorWords_);
  responses_.resize(responseEnd_ + 2 - responseBase_);
  const std::uint32_t size = board_.Geometry().testerWords;
  std::uint32_t a = board_.ReadRegister(reg::kTesterProgram);
  // The program is read in blocks; the tester writes only result words, which it never reads.
  // Most programs are short: the blocks start small and grow with a long one.
  std::vector<std::uint16_t>& block = program_;
  block.clear();
  std::uint32_t blockStart = 0;
  std::uint32_t blockWords = 256;
  std::size_t entries = 0;  // counted here: the calls below could change any member
  while (a < size) {
    // The entry's words (up to three; past the memory's end they read 0), straight from the
    // block, which is read again from the entry on when it does not hold them all.
    const std::uint32_t words = std::min<std::uint32_t>(size - a, 3);
    if (a < blockStart || a - blockStart + words > block.size()) {
      blockStart = a;
      block.resize(std::min<std::uint32_t>(blockWords, size - a));
      blockWords = std::min<std::uint32_t>(2 * blockWords, 4096);
      board_.ReadTesterBlock(a, block.data(), static_cast<std::uint32_t>(block.size()));
    }
    const std::uint16_t* entry = block.data() + (a - blockStart);
    const auto at = [&](std::uint32_t k) -> std::uint16_t { return k < words ? entry[k] : 0; };
    const std::uint16_t code = entry[0];
    if (code == kEndMark) {
      stats_.ended = true;
      break;
    }
    ++entries;
    if ((code & 7) == 7) {
      Wait(static_cast<Tick>(at(1)) * kTicksPerQuarterUs, a + 2);
      a += 3;
    } else if ((code & 7) == 1) {
      Wait(kDefaultWindow, a + 1);
      a += 2;
    } else if (code == kControlMarker || code == kControlLoop || code == kControlStop) {
      a += 2;
      if (code == kControlStop) {
        stats_.ended = true;
        break;
      }
    } else {
      const bool hasParameter = (code & frame_control::kNoParameterBit) == 0;
      const std::uint16_t parameter = hasParameter ? at(1) : 0;
      const std::uint16_t value = at(hasParameter ? 2 : 1);
      Word(code, parameter, value, hasParameter);
      a += hasParameter ? 3 : 2;
    }
  }
  stats_.entries = entries;
  bus_.Drain();
  // What the run stored, into adapter RAM in two blocks, and the waits' result words.
  board_.WriteRamBlock(0, monitor_.data(), monitorUsed_);
  board_.WriteRamBlock(responseBase_, responses_.data(), responseNext_ - responseBase_);
  board_.WriteTesterWords(resultWords_.data(), resultWords_.size());
  board_.SetRegister(reg::kMonitorCount, static_cast<std::uint16_t>(monitorUsed_));
  stats_.busTicks = std::max(cursor_, bus_.LastEnd());
  totalBusTicks_ += stats_.busTicks;
  stats_.words = bus_.WordCount();
  // Without an end mark the tester runs on past its memory, as the board would: it stays busy
  // until it is reset.
  if (stats_.ended)
    board_.SetRegister(
        reg::kConfiguration,
        static_cast<std::uint16_t>(board_.ReadRegister(reg::kConfiguration) & ~kBusyBits));
}

// Always inline: the run's loop calls it for most entries, and the compiler, left to itself,
// keeps it apart now that it holds the bus's inline way of sending a word.
[[gnu::always_inline]] inline void ProtocolTester::Word(std::uint16_t code, std::uint16_t parameter,
                                                        std::uint16_t value, bool hasParameter) {
  wire::Outgoing o;
  o.value = value;
  o.sync = (code & 0x8) ? Sync::Command : Sync::Data;
  o.channel = (code & 0x4) ? wire::kChannelIndexB : wire::kChannelIndexA;
  o.injection = hasParameter ? parameter : 0;
  const Tick gap = static_cast<Tick>(code >> 6) * kTicksPerQuarterUs;
  Tick base = std::max(cursor_, bus_.BusyUntil(o.channel));
  if (afterWord_)
    base = std::max(cursor_ + (hasParameter ? kLatencyWithParameter : kLatency),
                    bus_.BusyUntil(o.channel));
  const Tick start = base + gap;
  if (!afterWord_) {  // a new stretch of words: earlier answers are over
    segmentEnd_[0] = segmentEnd_[1] = -1;
    unclaimed_.clear();
  }
  bus_.DeliverUntil(start);
  const Tick end = bus_.Transmit(Bus::kTesterSource, o, start);
  cursor_ = start;
  afterWord_ = true;
  lastTesterEnd_ = end;
  segmentEnd_[o.channel] = end;
}

void ProtocolTester::Wait(Tick window, std::uint32_t resultWord) {
  const Tick from = afterWord_ ? std::max(cursor_, lastTesterEnd_) : cursor_;
  const std::uint32_t listStart = responseNext_;
  stored_ = responseNext_ + 2 <= responseEnd_;
  waitChannel_ = -1;
  for (int c = 0; c < 2; ++c) {
    waitFrom_[c] = segmentEnd_[c] >= 0 ? segmentEnd_[c] : from;
    waitLimit_[c] = waitFrom_[c] + std::min(window, kNoResponse);
  }
  lastTakenEnd_ = from;
  waiting_ = true;
  // The answers heard before the wait, taken in the order they began; the two lists trade
  // their buffers, so that waiting allocates nothing.
  std::vector<BusWord>& earlier = earlier_;
  earlier.clear();
  earlier.swap(unclaimed_);
  std::sort(earlier.begin(), earlier.end(),
            [](const BusWord& a, const BusWord& b) { return a.start < b.start; });
  for (const BusWord& w : earlier) {
    if (Candidate(w))
      Take(w, w.previousEnd);
    else
      unclaimed_.push_back(w);
  }
  auto bound = [this] {
    return waitChannel_ >= 0 ? waitLimit_[waitChannel_] : std::max(waitLimit_[0], waitLimit_[1]);
  };
  while (bus_.DeliverOneStartingBefore(bound())) {
  }
  waiting_ = false;
  if (stored_) {
    responses_[responseNext_ - responseBase_] = 0;
    responses_[responseNext_ + 1 - responseBase_] = 0;
    responseNext_ += 2;
  } else {
    overflow_ = true;
  }
  resultWords_.push_back(
      {resultWord, static_cast<std::uint16_t>(stored_ ? listStart : responseEnd_)});
  // The tester waits out its window, or the answer when that runs longer.
  cursor_ = std::max(from + window, lastTakenEnd_);
  afterWord_ = false;
}

bool ProtocolTester::Candidate(const BusWord& w) const {
  if (w.source == Bus::kTesterSource) return false;
  if (waitChannel_ >= 0 && w.channel != waitChannel_) return false;
  return w.start >= waitFrom_[w.channel] && w.start < waitLimit_[w.channel];
}

inline void ProtocolTester::Take(const BusWord& w, Tick previousEnd) {
  std::uint16_t status = static_cast<std::uint16_t>(
      SyncBits(w) | (w.channel == wire::kChannelIndexB ? kStatusChannelB : 0) |
      (w.Valid() ? 0 : kStatusError));
  if (w.sync == Sync::Command && w.Valid()) {
    // Middle of the previous word's parity bit to the middle of this word's sync.
    const Tick response = (w.start + 36) - (previousEnd - 12);
    if (response >= kResponseMin && response <= kResponseMax) {
      const Tick us = std::clamp<Tick>((response + 12) / wire::kTicksPerMicrosecond, 1, 63);
      status = static_cast<std::uint16_t>(status | us << 10);
    }
  }
  PutPair(w.value, status);
  waitChannel_ = w.channel;
  lastTakenEnd_ = std::max(lastTakenEnd_, w.end);
  waitLimit_[w.channel] = w.end + kNoResponse;
}

inline void ProtocolTester::NoteEnd(Tick end) {
  Tick& slot = recentEnds_[recentNext_++ % std::size(recentEnds_)];
  const Tick evicted = std::exchange(slot, end);
  if (end >= recentMax_)
    recentMax_ = end;
  else if (evicted == recentMax_)
    recentMax_ = *std::max_element(std::begin(recentEnds_), std::end(recentEnds_));
}

inline void ProtocolTester::Monitor(const BusWord& w, int c) {
  if (monitorUsed_ + 2 <= monitorWords_) {
    // The dead time in half microseconds, up to 255; none when the word overlaps the one before.
    const Tick gap = w.start - monitorLastEnd_;
    const auto halfUs = static_cast<std::uint64_t>(gap) * 2 / wire::kTicksPerMicrosecond;
    const Tick dead = gap <= 0 ? 0 : static_cast<Tick>(std::min<std::uint64_t>(halfUs, 255));
    const std::uint16_t id = static_cast<std::uint16_t>(SyncBits(w) | idBits_[c] |
                                                        (w.Valid() ? 0 : kStatusError) | dead << 8);
    monitor_[monitorUsed_] = w.value;
    monitor_[monitorUsed_ + 1] = id;
    monitorUsed_ += 2;
  }
  monitorLastEnd_ = std::max(monitorLastEnd_, w.end);
}

void ProtocolTester::Observe(const BusWord& w) {
  // The tester's own words, most of what the bus carries, take the short way: they are not
  // timed and no wait takes them.
  if (w.source != Bus::kTesterSource) {
    ObserveAnswer(w);
    return;
  }
  NoteEnd(w.end);
  const int c = w.channel;
  const bool command = w.sync == Sync::Command;
  if (command) {
    // A command word starts a message; the second command word of a terminal-to-terminal
    // transfer belongs to the message of the first.
    const bool modeCode = kshared::bus::IsModeCommand(w.value);
    const bool broadcast = kshared::bus::IsBroadcast(w.value);
    if (lastWasTesterCommand_[c]) {
      broadcastMessage_[c] = broadcastMessage_[c] || broadcast;
    } else {
      modeCodeMessage_[c] = modeCode;
      broadcastMessage_[c] = broadcast;
    }
    idBits_[c] = MessageIdBits(c);
  }
  lastWasTesterCommand_[c] = command;
  Monitor(w, c);
}

void ProtocolTester::ObserveAnswer(const BusWord& w) {
  // The word before it in time: the latest one that had ended when it began (words end in
  // about the order they are delivered, so every such word is among the recent ends). Most
  // answers begin after every recent word has ended: then the latest end is the one.
  const Tick previous = recentMax_ <= w.start ? recentMax_ : EndBefore(w.start);
  NoteEnd(w.end);
  const int c = w.channel;
  lastWasTesterCommand_[c] = false;
  Monitor(w, c);
  if (waiting_ && Candidate(w)) {
    Take(w, previous);
  } else {
    unclaimed_.push_back(w);
    unclaimed_.back().previousEnd = previous;
  }
}

Tick ProtocolTester::EndBefore(Tick start) const {
  Tick previous = 0;
  for (Tick end : recentEnds_) previous = std::max(previous, end <= start ? end : Tick{0});
  return previous;
}

std::uint16_t ProtocolTester::MessageIdBits(int c) const {
  return static_cast<std::uint16_t>((c == 1 ? kStatusChannelB : 0) |
                                    (modeCodeMessage_[c] ? 0 : kIdNotModeCode) |
                                    (broadcastMessage_[c] ? 0 : kIdNotBroadcast));
}

void ProtocolTester::PutPair(std::uint16_t value, std::uint16_t status) {
  // The last two words of the list's room stay for its (0, 0) end.
  if (!stored_ || responseNext_ + 4 > responseEnd_) {
    overflow_ = true;
    return;
  }
  responses_[responseNext_ - responseBase_] = value;
  responses_[responseNext_ + 1 - responseBase_] = status;
  responseNext_ += 2;
}

}  // namespace kbench
