#include "board/RtEngine.h"

#include "kbench/StatusAndModeCodes.h"
#include "kshared/BlockStatus.h"
#include "kshared/BoardRegisters.h"

namespace kbench {

using namespace command;
using wire::BusWord;
using wire::Outgoing;
using wire::Sync;
using wire::Tick;

namespace {

constexpr Tick kUs = wire::kTicksPerMicrosecond;
namespace reg = kshared::board_register;
namespace block_status = kshared::block_status;
constexpr Tick kAnswerDelay = 6 * kUs;  // 8 us response time, mid-parity to mid-sync
constexpr Tick kMaxDataGap = 2 * kUs;   // a longer gap between data words is a message error

constexpr unsigned kSectionShift[3] = {5, 10, 0};

}  // namespace

RtEngine::RtEngine(BoardModel& board, std::shared_ptr<BusLine> line, int address)
    : board_(board), line_(std::move(line)), address_(address & 31), source_(line_->NewSource()) {
  lastStatus_ = MakeStatusWord(address_, 0);
  line_->AddStation(this);
}

RtEngine::~RtEngine() { line_->RemoveStation(this); }

bool RtEngine::Online() const {
  return (board_.ReadRegister(reg::kConfiguration) & reg::kModeBits) == reg::kModeTerminal;
}

std::uint16_t RtEngine::Status() const {
  return MakeStatusWord(address_, (me_ ? kME : 0) | (bcr_ ? kBCR : 0) | (msg_.busy ? kBusy : 0));
}

std::uint32_t RtEngine::Data(std::uint32_t i) const {
  if (!msg_.ring) return msg_.pointer + i;
  const std::uint32_t base = msg_.pointer - msg_.pointer % msg_.ring;
  return base + (msg_.pointer - base + i) % msg_.ring;
}

void RtEngine::OnWord(const BusWord& w, std::vector<Outgoing>& out) {
  if (w.source == source_ || !Online()) return;
  const int address = AddressOf(w.value);
  const bool broadcastOn = !(board_.ReadRegister(reg::kAddressOptions) & reg::kBroadcastOff);
  const bool toUs = address == address_ || (address == kBroadcastAddress && broadcastOn);
  if (phase_ != Phase::Idle && w.channel != msg_.channel) {
    // The other bus matters to a message in progress only with a new command to this terminal.
    if (!w.Valid() || w.sync != Sync::Command || !toUs) return;
  }
  if (!w.Valid()) {
    if (phase_ != Phase::Idle) Abandon(block_status::kFormatError);
    return;
  }
  if (w.sync == Sync::Data) {
    DataWord(w, out);
    return;
  }
  if (phase_ == Phase::Data && !msg_.rtToRt && msg_.received == 0 && !msg_.mode &&
      TransmitBit(w.value) && address != address_ && address != 31 &&
      w.start - msg_.lastEnd <= kMaxDataGap) {
    // The transmit command of a transfer to this terminal from another one.
    msg_.rtToRt = true;
    msg_.transmitter = address;
    msg_.flags |= block_status::rt::kRtToRt;
    msg_.lastEnd = w.end;
    phase_ = Phase::AwaitStatus;
    return;
  }
  if (phase_ == Phase::AwaitStatus && address == msg_.transmitter) {
    phase_ = Phase::Data;
    msg_.lastEnd = w.end;
    return;
  }
  if (phase_ != Phase::Idle) Abandon(block_status::rt::kWordCount);  // superseded
  if (toUs) Begin(w, out);
}

void RtEngine::Begin(const BusWord& w, std::vector<Outgoing>& out) {
  const std::uint16_t cw = w.value;
  const std::uint16_t r1 = board_.ReadRegister(reg::kConfiguration),
                      r2 = board_.ReadRegister(reg::kOptions),
                      r7 = board_.ReadRegister(reg::kEnhancedOptions);
  const unsigned t = (r1 & reg::kAreaB) ? 1 : 0;
  const unsigned sa = SubaddressOf(cw);
  msg_ = Message{};
  msg_.command = cw;
  msg_.channel = w.channel;
  msg_.lastEnd = w.end;
  msg_.transmit = TransmitBit(cw);
  // The board can be set to take address 31 and subaddress 31 as plain ones.
  msg_.broadcast =
      IsBroadcast(cw) && !(board_.ReadRegister(reg::kAddressOptions) & reg::kBroadcastOff);
  msg_.mode = sa == 0 || (sa == 31 && !(r7 & reg::kSubaddress31Plain));
  const unsigned own = msg_.broadcast ? 0 : 1;
  const unsigned bc = 1 - own;
  const unsigned tx = msg_.transmit ? 1 : 0;
  if (w.channel == wire::kChannelIndexB) msg_.flags |= block_status::kChannelB;
  if (!(r7 & reg::kNoIllegalTable)) {
    const std::uint16_t cell = board_.ReadRam(0x300u + 128 * own + ((cw >> 4) & 0x7F));
    msg_.illegal = (cell >> (cw & 15)) & 1;
  }
  if (!msg_.mode && (r7 & reg::kEnhanced) && (r2 & reg::kBusyTable)) {
    const std::uint16_t bits = board_.ReadRam(0x240u + 4 * bc + 2 * tx + (sa >> 4));
    msg_.busy = (bits >> (sa & 15)) & 1;
  }
  const int code = ModeCodeOf(cw);
  if (msg_.mode) {
    const bool withData = ModeCodeHasData(code);
    if (withData) {
      const std::uint32_t base = msg_.transmit                                   ? 0x120
                                 : (msg_.broadcast && (r2 & reg::kOwnBroadcast)) ? 0x130
                                                                                 : 0x110;
      msg_.pointer = base + (code & 15);
    }
    msg_.expected = withData && !msg_.transmit ? 1 : 0;
    if ((r7 & reg::kEnhanced) && (r7 & reg::kEnhancedModeCodes)) {
      const std::uint16_t bits = board_.ReadRam(0x108u + 2 * tx + 4 * bc + ((cw >> 4) & 1));
      if ((bits >> (cw & 15)) & 1) board_.RaiseInterrupt();
    }
  } else {
    const unsigned s = msg_.transmit ? 1 : (msg_.broadcast && (r2 & reg::kOwnBroadcast)) ? 2 : 0;
    msg_.lookup = 0x140 + 128 * t + 32 * s + sa;
    msg_.pointer = board_.ReadRam(msg_.lookup);
    const bool emm = (r2 & reg::kControlWords) != 0;
    const std::uint16_t control = emm ? board_.ReadRam(0x1A0 + 128 * t + sa) : 0;
    const unsigned bufferCode = (control >> kSectionShift[s]) & 7;
    if (emm && bufferCode) msg_.ring = 128u << (bufferCode - 1);
    msg_.doubleBuffer =
        !msg_.ring && s != 1 && (emm ? (control & 0x8000) != 0 : (r2 & reg::kDoubleBuffer) != 0);
    msg_.expected = msg_.transmit ? 0 : CountOf(cw);
  }
  // The stack entry, and the pointer moved on at once: the host sees the message in progress.
  const std::uint32_t pointerWord = t ? 0x104 : 0x100;
  const std::uint32_t size = 256u << reg::StackSizeCode(r7);
  msg_.entry = board_.ReadRam(pointerWord);
  const std::uint32_t next = (msg_.entry & ~(size - 1)) | ((msg_.entry + 4) & (size - 1));
  board_.WriteRam(pointerWord, static_cast<std::uint16_t>(next));
  board_.WriteRam(msg_.entry, static_cast<std::uint16_t>(block_status::kInProgress | msg_.flags));
  board_.WriteRam(msg_.entry + 1, static_cast<std::uint16_t>(w.start / kUs));
  board_.WriteRam(msg_.entry + 2, static_cast<std::uint16_t>(msg_.pointer));
  board_.WriteRam(msg_.entry + 3, cw);
  board_.SetRegister(reg::kCurrentEntry, static_cast<std::uint16_t>(msg_.entry));
  board_.SetRegister(reg::kCurrentDataPointer, static_cast<std::uint16_t>(msg_.pointer));
  if (msg_.expected > 0) {
    phase_ = Phase::Data;
    return;
  }
  Finish(w.end, out);
}

void RtEngine::DataWord(const BusWord& w, std::vector<Outgoing>& out) {
  if (phase_ == Phase::AwaitStatus) {
    Abandon(block_status::kFormatError);  // data without the transmitting terminal's status
    return;
  }
  if (phase_ != Phase::Data) return;
  if (w.start - msg_.lastEnd > kMaxDataGap) {
    Abandon(block_status::rt::kWordCount);
    return;
  }
  if (!msg_.illegal && !msg_.busy && msg_.received < 32)
    board_.WriteRam(Data(static_cast<std::uint32_t>(msg_.received)), w.value);
  ++msg_.received;
  msg_.lastEnd = w.end;
  if (msg_.received == msg_.expected) Finish(w.end, out);
}

void RtEngine::Complete(std::uint16_t flags) {
  board_.WriteRam(msg_.entry,
                  static_cast<std::uint16_t>(block_status::kEndOfMessage | msg_.flags | flags));
  board_.SetRegister(reg::kCurrentDataPointer, static_cast<std::uint16_t>(msg_.pointer));
}

void RtEngine::Abandon(std::uint16_t why) {
  me_ = true;
  phase_ = Phase::Idle;
  Complete(static_cast<std::uint16_t>(block_status::kError | why));
  lastStatus_ = Status();
  msg_ = Message{};
}

void RtEngine::Finish(Tick end, std::vector<Outgoing>& out) {
  phase_ = Phase::Idle;
  const std::uint16_t cw = msg_.command;
  const int code = ModeCodeOf(cw);
  const bool moves = !msg_.illegal && !msg_.busy;
  const bool keepsStatus =
      msg_.mode && !msg_.illegal && (code == kTransmitStatus || code == kTransmitLastCommand);
  std::vector<std::uint16_t> data;
  std::uint16_t flags = 0;
  if (msg_.illegal) flags |= block_status::rt::kIllegal;
  if (msg_.busy) flags |= block_status::rt::kBusy;
  if (msg_.mode) {
    if (ModeCodeHasData(code) && msg_.transmit && moves)
      data.push_back(code == kTransmitLastCommand ? lastCommand_ : board_.ReadRam(msg_.pointer));
    // A mode code's data word stands in the entry itself while kEnhancedModeCodes is set.
    if (ModeCodeHasData(code) &&
        (board_.ReadRegister(reg::kEnhancedOptions) & reg::kEnhancedModeCodes))
      board_.WriteRam(msg_.entry + 2, board_.ReadRam(msg_.pointer));
  } else if (moves) {
    const std::uint32_t n = msg_.transmit ? static_cast<std::uint32_t>(CountOf(cw))
                                          : static_cast<std::uint32_t>(msg_.received);
    if (msg_.transmit)
      for (std::uint32_t i = 0; i < n; ++i) data.push_back(board_.ReadRam(Data(i)));
    if (msg_.ring) {
      if (msg_.pointer % msg_.ring + n >= msg_.ring) flags |= block_status::rt::kWrapped;
      board_.WriteRam(msg_.lookup, static_cast<std::uint16_t>(Data(n)));
    } else if (msg_.doubleBuffer && !msg_.transmit) {
      board_.WriteRam(msg_.lookup, static_cast<std::uint16_t>(msg_.pointer ^ 0x20));
    }
  }
  if (!keepsStatus) {
    me_ = msg_.illegal;
    bcr_ = false;
  }
  const std::uint16_t status = keepsStatus ? lastStatus_ : Status();
  if (msg_.broadcast) bcr_ = true;
  if (!keepsStatus) lastStatus_ = status;
  if (!(msg_.mode && code == kTransmitLastCommand)) lastCommand_ = cw;
  Complete(flags);
  if (msg_.broadcast) {
    msg_ = Message{};
    return;
  }
  Outgoing s;
  s.value = status;
  s.sync = Sync::Command;
  s.channel = msg_.channel;
  s.start = end + kAnswerDelay;
  out.push_back(s);
  for (std::uint16_t d : data) {
    Outgoing o;
    o.value = d;
    o.sync = Sync::Data;
    o.channel = msg_.channel;
    o.followsPrevious = true;
    out.push_back(o);
  }
  msg_ = Message{};
}

}  // namespace kbench
