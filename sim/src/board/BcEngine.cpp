#include "board/BcEngine.h"

#include <algorithm>

#include "kshared/BlockStatus.h"
#include "kshared/BoardRegisters.h"
#include "kshared/BusCommandWord.h"
#include "kshared/MessageFormats.h"

namespace kbench {

using wire::BusWord;
using wire::Sync;
using wire::Tick;
namespace bus = kshared::bus;
namespace fmt = kshared::message_format;
namespace reg = kshared::board_register;
namespace block_status = kshared::block_status;

namespace {

constexpr Tick kUs = wire::kTicksPerMicrosecond;
constexpr Tick kNoResponse = 14 * kUs;       // a response word must start this soon
constexpr Tick kMinimumGap = 4 * kUs;        // between the last word of a message and the next one
constexpr int kSource = Bus::kTesterSource;  // the board's own words

constexpr std::uint16_t kErrors = block_status::kFormatError | block_status::bc::kNoResponse |
                                  block_status::bc::kLoopbackFailed |
                                  block_status::bc::kWordCountError | block_status::bc::kWrongSync |
                                  block_status::bc::kInvalidWord;

// Where a block's words lie; 0 for a word the block has not.
struct Layout {
  int format = 0;
  int count = 0;
  int cw2 = 0, data = 0, status1 = 0, status2 = 0, loop = 0;
  bool valid = true;
};

Layout Decode(std::uint16_t control, std::uint16_t cw1) {
  const int k = bus::CountOf(cw1);
  const bool transmit = bus::TransmitBit(cw1);
  const bool withData = bus::ModeCodeHasData(bus::ModeCodeOf(cw1));
  Layout l;
  auto set = [&l](int f, int n, int cw2, int data, int s1, int s2, int loop) {
    l.format = f, l.count = n, l.cw2 = cw2, l.data = data, l.status1 = s1, l.status2 = s2,
    l.loop = loop;
  };
  switch (control & fmt::kBlockKindBits) {
    case fmt::kBlockBcRt:
      transmit ? set(fmt::kRtToBc, k, 0, 4, 3, 0, 2) : set(fmt::kBcToRt, k, 0, 2, k + 3, 0, k + 2);
      break;
    case fmt::kBlockRtToRt: set(fmt::kRtToRt, k, 2, 5, 4, k + 5, 3); break;
    case fmt::kBlockBroadcast: set(fmt::kBroadcastBcToRt, k, 0, 2, 0, 0, k + 2); break;
    case fmt::kBlockBroadcastRtToRt: set(fmt::kBroadcastRtToRt, k, 2, 5, 4, 0, 3); break;
    case fmt::kBlockModeCode:
      if (withData && transmit)
        set(fmt::kModeCodeDataOut, 1, 0, 4, 3, 0, 2);
      else if (withData)
        set(fmt::kModeCodeDataIn, 1, 0, 2, 4, 0, 3);
      else
        set(fmt::kModeCode, 0, 0, 0, 3, 0, 2);
      break;
    case fmt::kBlockBroadcastModeCode:
      withData ? set(fmt::kBroadcastModeCodeData, 1, 0, 2, 0, 0, 3)
               : set(fmt::kBroadcastModeCode, 0, 0, 0, 0, 0, 2);
      break;
    default: l.valid = false; break;
  }
  return l;
}

// The data words the bus controller sends itself (the others come from a terminal).
bool SendsData(int format) {
  return format == fmt::kBcToRt || format == fmt::kModeCodeDataIn ||
         format == fmt::kBroadcastBcToRt || format == fmt::kBroadcastModeCodeData;
}
bool ReceivesData(int format) {
  return format == fmt::kRtToBc || format == fmt::kRtToRt || format == fmt::kModeCodeDataOut ||
         format == fmt::kBroadcastRtToRt;
}

// The words the bus controller sends: the command words and its own data words.
std::vector<wire::Outgoing> Outgoing(BoardModel& board, std::uint32_t block, const Layout& l,
                                     std::uint16_t cw1, int channel) {
  std::vector<wire::Outgoing> words;
  auto add = [&](std::uint16_t value, Sync sync) {
    wire::Outgoing o;
    o.value = value;
    o.sync = sync;
    o.channel = channel;
    words.push_back(o);
  };
  add(cw1, Sync::Command);
  if (l.cw2) add(board.ReadRam(block + l.cw2), Sync::Command);
  if (SendsData(l.format))
    for (int i = 0; i < l.count; ++i) add(board.ReadRam(block + l.data + i), Sync::Data);
  return words;
}

// How many words come back, in order: the (transmitting) terminal's status, its data, and in a
// transfer between terminals the receiving terminal's status.
int ExpectedAnswers(const Layout& l) {
  switch (l.format) {
    case fmt::kBcToRt:
    case fmt::kModeCode:
    case fmt::kModeCodeDataIn: return 1;
    case fmt::kRtToBc:
    case fmt::kBroadcastRtToRt: return 1 + l.count;
    case fmt::kRtToRt: return 2 + l.count;
    case fmt::kModeCodeDataOut: return 2;
    default: return 0;
  }
}

// The answer on the message's channel, from the words heard after t: each word must start
// within the response time of the one before; one word past the expected ones is kept (a word
// count error) and ends the listening.
std::vector<BusWord> Listen(Bus& bus, const std::vector<BusWord>& heard, int channel, int expected,
                            Tick t) {
  std::vector<BusWord> answer;
  Tick limit = t + kNoResponse;
  std::size_t seen = 0;
  auto take = [&] {
    for (; seen < heard.size(); ++seen) {
      const BusWord& w = heard[seen];
      if (w.source == kSource || w.channel != channel || w.start >= limit) continue;
      if (static_cast<int>(answer.size()) < expected) {
        answer.push_back(w);
        limit = w.end + kNoResponse;
      } else if (expected > 0) {
        answer.push_back(w);  // one word too many: a word count error
        return;
      }
    }
  };
  while (static_cast<int>(answer.size()) <= expected && bus.DeliverOneStartingBefore(limit)) take();
  bus.Drain();
  take();
  return answer;
}

// The loopback: the last of its own words the board heard back is stored in the block and must
// be the last word it sent, valid.
std::uint16_t LoopbackStatus(BoardModel& board, std::uint32_t block, const Layout& l,
                             const std::vector<BusWord>& heard, std::uint16_t lastSent) {
  const BusWord* loopback = nullptr;
  for (const BusWord& w : heard)
    if (w.source == kSource) loopback = &w;
  if (loopback && l.loop) board.WriteRam(block + l.loop, loopback->value);
  if (!loopback || !loopback->Valid() || loopback->value != lastSent)
    return block_status::bc::kLoopbackFailed;
  return 0;
}

// The answer judged and stored word by word in the block: the status bits of what is wrong.
std::uint16_t AnswerStatus(BoardModel& board, std::uint32_t block, const Layout& l,
                           std::uint16_t cw1, const std::vector<BusWord>& answer, int expected) {
  std::uint16_t status = 0;
  const int got = std::min<int>(static_cast<int>(answer.size()), expected);
  if (expected > 0 && answer.empty())
    status |= block_status::bc::kNoResponse;
  else if (static_cast<int>(answer.size()) != expected)
    status |= block_status::bc::kWordCountError;
  // Position of each answer word in the block, and whether it is a status word.
  const int address = bus::AddressOf(cw1);
  for (int i = 0; i < got; ++i) {
    const BusWord& w = answer[i];
    const bool isStatus = i == 0 || (l.format == fmt::kRtToRt && i == expected - 1);
    const int index = i == 0 ? l.status1 : isStatus ? l.status2 : l.data + (i - 1);
    if (!w.Valid()) status |= block_status::bc::kInvalidWord;
    if ((w.sync == Sync::Command) != isStatus) status |= block_status::bc::kWrongSync;
    if (isStatus) {
      const int from = l.format == fmt::kRtToRt || l.format == fmt::kBroadcastRtToRt
                           ? bus::AddressOf(board.ReadRam(block + l.cw2))
                           : address;
      const int expectedAddress = (l.format == fmt::kRtToRt && i == expected - 1) ? address : from;
      if (bus::StatusAddressOf(w.value) != expectedAddress) status |= block_status::kFormatError;
      if (bus::StatusFlagsOf(w.value)) status |= block_status::bc::kStatusSet;
    }
    if (index) board.WriteRam(block + index, w.value);
  }
  return status;
}

}  // namespace

BcEngine::BcEngine(BoardModel& board, std::shared_ptr<BusLine> line)
    : board_(board), line_(std::move(line)) {}

void BcEngine::OnCommand(std::uint16_t value) {
  if (value == 2) Run();
}

void BcEngine::Run() {
  std::lock_guard lock(line_->RunMutex());
  Bus& bus = line_->TheBus();
  bus.Clear();
  bus.SetObserver([this](const BusWord& w) { heard_.push_back(w); });
  stats_ = RunStats{};
  const std::uint16_t r1 = board_.ReadRegister(reg::kConfiguration);
  const std::uint32_t pointerWord = (r1 & reg::kAreaB) ? 0x104 : 0x100;
  std::uint32_t p = board_.ReadRam(pointerWord);
  std::uint16_t counter = board_.ReadRam(pointerWord + 1);
  // The stack pointer wraps within the stack area the enhanced options allow.
  const std::uint32_t area =
      4u * (64u << reg::StackSizeCode(board_.ReadRegister(reg::kEnhancedOptions)));
  Tick t = 0;
  while (counter != 0xFFFF && stats_.messages < 0x10000) {
    t = Message(p, t);
    ++counter;
    ++stats_.messages;
    p = (p & ~(area - 1)) | ((p + 4) & (area - 1));
    board_.WriteRam(pointerWord, static_cast<std::uint16_t>(p));
    board_.WriteRam(pointerWord + 1, counter);
  }
  bus.Drain();
  bus.SetObserver(nullptr);
  stats_.busTicks = std::max(t, bus.LastEnd());
  clockUs_ += static_cast<std::uint32_t>(stats_.busTicks / kUs);
  if (board_.ReadRegister(reg::kConfiguration) & reg::kFrameRepeat) {
    board_.WriteRam(pointerWord, board_.ReadRam(pointerWord + 2));
    board_.WriteRam(pointerWord + 1, board_.ReadRam(pointerWord + 3));
  }
}

Tick BcEngine::Message(std::uint32_t entry, Tick start) {
  Bus& bus = line_->TheBus();
  const std::uint16_t gap = board_.ReadRam(entry + 2);
  const std::uint32_t block = board_.ReadRam(entry + 3);
  const std::uint16_t control = board_.ReadRam(block);
  const std::uint16_t cw1 = board_.ReadRam(block + 1);
  const Layout l = Decode(control, cw1);
  const int channel = (control & 0x80) ? wire::kChannelIndexB : wire::kChannelIndexA;
  const std::uint16_t channelBit = channel == wire::kChannelIndexB ? block_status::kChannelB : 0;
  board_.WriteRam(entry, static_cast<std::uint16_t>(block_status::kInProgress | channelBit));
  board_.WriteRam(entry + 1, static_cast<std::uint16_t>(clockUs_ + start / kUs));
  if (!l.valid) {
    board_.WriteRam(entry,
                    static_cast<std::uint16_t>(block_status::kEndOfMessage | channelBit |
                                               block_status::kError | block_status::kFormatError));
    return start;
  }

  const std::vector<wire::Outgoing> words = Outgoing(board_, block, l, cw1, channel);
  heard_.clear();
  Tick t = start;
  for (const wire::Outgoing& o : words) {
    bus.DeliverUntil(t);
    t = bus.Transmit(kSource, o, t);
  }

  const int expected = ExpectedAnswers(l);
  const std::vector<BusWord> answer = Listen(bus, heard_, channel, expected, t);
  std::uint16_t status = channelBit;
  status |= LoopbackStatus(board_, block, l, heard_, words.back().value);
  status |= AnswerStatus(board_, block, l, cw1, answer, expected);
  if (status & kErrors) status |= block_status::kError;
  if (ReceivesData(l.format) && !(status & kErrors)) status |= block_status::bc::kGoodData;
  board_.WriteRam(entry, static_cast<std::uint16_t>(block_status::kEndOfMessage | status));

  const Tick last = std::max(t, answer.empty() ? t : answer.back().end);
  return std::max(start + static_cast<Tick>(gap) * kUs, last + kMinimumGap);
}

}  // namespace kbench
