/*
 * Turns the stack entries a board has completed into packets for the host. MessageUpdatesSince
 * walks the stack from the pointer the host last heard of to the board's present one and has
 * BcUpdate or RtUpdate build one packet per entry. Both fill a Builder, which writes each RAM word
 * into the packet and also lists it with its value, so that the caller can mark it as known to the
 * host. Nothing is remembered between calls: the caller must hand the returned pointer back as the
 * next starting point.
 */
#include "MessageUpdates.h"

#include <algorithm>

#include "kshared/BoardRegisters.h"
#include "kshared/BusCommandWord.h"

namespace kbench::usb {

namespace {

namespace bus = kshared::bus;
namespace reg = kshared::board_register;

constexpr std::uint8_t kSync = 0xA5;
constexpr std::uint8_t kUpdate = 0x40;
// The top three bits of the address field tell the kind of message, which leaves 13 bits for the
// stack pointer.
constexpr std::uint16_t kBcMessage = 0x2000;
constexpr std::uint16_t kRtMessage = 0x4000;
constexpr std::uint16_t kRtMessageWithLookup = 0x8000;

class Builder {
 public:
  Builder(const BoardModel& board, std::uint16_t address) : board_(board) {
    u_.bytes = {kSync, kUpdate, static_cast<std::uint8_t>(address),
                static_cast<std::uint8_t>(address >> 8)};
  }
  void Value(std::uint16_t w) {
    u_.bytes.push_back(static_cast<std::uint8_t>(w));
    u_.bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    ++n_;
  }
  // An address beyond the RAM adds nothing, neither a value nor a count, so the packet is shorter
  // by that word.
  void Ram(std::uint32_t a) {
    if (a >= board_.Geometry().ramWords) return;
    const std::uint16_t w = board_.ReadRam(a);
    Value(w);
    u_.carried.emplace_back(a, w);
  }
  // The count is known only now and shares its byte with the packet kind: six words give 0x46. The
  // builder is empty afterwards.
  MessageUpdate Done() {
    u_.bytes[1] = static_cast<std::uint8_t>(kUpdate | n_);
    return std::move(u_);
  }

 private:
  const BoardModel& board_;
  MessageUpdate u_;
  std::uint8_t n_ = 0;
};

std::uint32_t WordCount(std::uint16_t cw) { return static_cast<std::uint32_t>(bus::CountOf(cw)); }

// The bus controller tells the words it received: where in the block they went follows from
// the block's control word and command word.
MessageUpdate BcUpdate(const BoardModel& board, std::uint32_t entry, std::uint16_t sp) {
  Builder b(board, static_cast<std::uint16_t>(kBcMessage | (sp & 0x1FFF)));
  b.Ram(entry);
  b.Ram(entry + 1);
  const std::uint32_t block = board.ReadRam(entry + 3);
  const std::uint16_t ctrl = board.ReadRam(block);
  const std::uint16_t cw = board.ReadRam(block + 1);
  const std::uint32_t k = WordCount(cw);
  std::uint32_t c = 0, o = 0;
  // Picks c words starting o words into the block. With k = 4, a transmit command takes block+3 to
  // block+7, while a receive command takes only block+7, the one word behind data the host
  // supplied itself. With bit 0 set and bit 1 clear it is six words from block+4. Bit 1 alone
  // leaves c at 0, so just the two entry words go out.
  if (ctrl & 1) {
    c = (ctrl & 2) ? k + 1 : k + 2;
    o = 4;
  } else if (!(ctrl & 2)) {
    const bool mode = (ctrl & 4) != 0, transmit = bus::TransmitBit(cw);
    const bool data = bus::ModeCodeHasData(bus::ModeCodeOf(cw));
    if (!mode) {
      c = transmit ? k + 1 : 1;
      o = transmit ? 3 : k + 3;
    } else if (transmit) {
      c = data ? 2 : 1;
      o = 3;
    } else if (data) {
      c = 1;
      o = 4;
    }
  }
  for (std::uint32_t i = 0; i < c; ++i) b.Ram(block + o + i);
  return b.Done();
}

// A terminal tells the entry and the data it received; with control words in force the
// pointer the subaddress's lookup word holds now comes along.
MessageUpdate RtUpdate(const BoardModel& board, std::uint32_t entry, std::uint16_t sp) {
  const std::uint16_t r1 = board.ReadRegister(reg::kConfiguration),
                      r2 = board.ReadRegister(reg::kOptions);
  const std::uint16_t cw = board.ReadRam(entry + 3);
  const auto sa = static_cast<std::uint32_t>(bus::SubaddressOf(cw));
  const bool modeCode = bus::IsModeCommand(cw);
  const bool transmit = bus::TransmitBit(cw);
  const bool broadcast = (r2 & reg::kOwnBroadcast) && bus::IsBroadcast(cw);
  const bool lookupForm = (r2 & reg::kControlWords) && !modeCode;
  Builder b(board, static_cast<std::uint16_t>((lookupForm ? kRtMessageWithLookup : kRtMessage) |
                                              (sp & 0x1FFF)));
  for (std::uint32_t i = 0; i < 4; ++i) b.Ram(entry + i);
  std::uint32_t ring = 0;
  if (lookupForm) {
    // For area B and subaddress 5 the control word is at 0x225, and the lookup word at 0x1C5 for
    // receive, 0x1E5 for transmit or 0x205 for broadcast.
    const std::uint32_t base = (r1 & reg::kAreaB) ? 0x1C0 : 0x140;
    const std::uint16_t ctl = board.ReadRam(base + 0x60 + sa);
    std::uint32_t code = 0, lookup = 0;
    if (transmit) {
      code = (ctl >> 10) & 7;
      lookup = base + 0x20 + sa;
    } else if (broadcast) {
      code = ctl & 7;
      lookup = base + 0x40 + sa;
    } else {
      code = (ctl >> 5) & 7;
      lookup = base + sa;
    }
    b.Ram(lookup);
    // Code 1 means a ring of 128 words, code 3 one of 512; code 0 leaves the data running straight
    // on.
    if (code) ring = 128u << (code - 1);
  }
  // Transmitted data is not sent along, since it came out of the board's RAM; for a transmit
  // command the count stays 0.
  std::uint32_t count = 0;
  if (!transmit && modeCode)
    count = bus::ModeCodeHasData(bus::ModeCodeOf(cw)) ? 1 : 0;
  else if (!transmit)
    count = WordCount(cw);
  std::uint32_t at = board.ReadRam(entry + 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    b.Ram(at);
    // In a ring of 128 words, 0x47F is followed by 0x400, not 0x480.
    at = ring ? (at - at % ring) + (at % ring + 1) % ring : at + 1;
  }
  return b.Done();
}

}  // namespace

std::vector<MessageUpdate> MessageUpdatesSince(const BoardModel& board, std::uint16_t heardPointer,
                                               std::uint32_t* pointerWord, std::uint16_t* pointer) {
  const std::uint16_t r1 = board.ReadRegister(reg::kConfiguration);
  const bool bc = (r1 & reg::kModeBits) == reg::kModeBusController;
  const bool rt = (r1 & (reg::kModeBits | reg::kModeCombined)) == reg::kModeTerminal;
  *pointerWord = kNoPointerWord;
  *pointer = heardPointer;
  std::vector<MessageUpdate> updates;
  const std::uint32_t word = (r1 & reg::kAreaB) ? 0x104 : 0x100;
  if ((!bc && !rt) || word >= board.Geometry().ramWords) return updates;
  *pointerWord = word;
  const std::uint16_t sp = board.ReadRam(word);
  const std::uint32_t size = 256u << reg::StackSizeCode(board.ReadRegister(reg::kEnhancedOptions));
  std::uint32_t entry = heardPointer;
  // An entry is four words, so size / 4 steps are one full turn. The guard ends the walk if the
  // heard pointer is out of step with sp and would never meet it.
  for (std::uint32_t guard = 0; entry != sp && guard < size / 4; ++guard) {
    // Only the offset within the stack wraps: with 256 words, 0x00FC is followed by 0x0000.
    const std::uint32_t next = (entry & ~(size - 1)) | ((entry + 4) & (size - 1));
    if (entry + 3 >= board.Geometry().ramWords) break;
    // Each packet carries the pointer just past its own entry, not the board's final one, so the
    // host advances one message at a time.
    updates.push_back(bc ? BcUpdate(board, entry, static_cast<std::uint16_t>(next))
                         : RtUpdate(board, entry, static_cast<std::uint16_t>(next)));
    entry = next;
    *pointer = static_cast<std::uint16_t>(next);
  }
  return updates;
}

}  // namespace kbench::usb
