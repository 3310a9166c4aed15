// Message descriptions: validation of a message's parameters, its command words and the masks
// of the words it holds, transmits and expects.
#include <cstring>

#include "kshared/BusCommandWord.h"
#include "kshared/MessageFormats.h"
#include "kshared/ModeCodes.h"
#include "zevl2/Errors.h"
#include "zevl2/Frames.h"
#include "zevl2/Models.h"

namespace zevl2 {

namespace {

namespace fmt = kshared::message_format;

// WordPosition walks the words in this order, so it decides which expected words count as
// following each other.
constexpr std::uint8_t kWordOrder[5] = {kWordCw1, kWordCw2, kWordSw1, kWordData, kWordSw2};

bool Broadcast(std::uint8_t format) { return (format & fmt::kBroadcastBit) != 0; }

// The meaning of the parameters depends on the format: for a mode code, rtB holds the mode number
// rather than an address. Relative to the plain formats, that branch needs its own rules and
// returns before the address checks below.
bool Valid(std::uint8_t format, std::uint8_t rtA, std::uint8_t saA, std::uint8_t rtB,
           std::uint16_t saB, std::uint8_t count, std::uint32_t opts) {
  const bool plainAddress = (opts & kOptionPlainAddress31) != 0;
  const bool plainSa31 = (opts & kOptionPlainSubaddress31) != 0;
  auto addressOk = [&](std::uint8_t rt) {
    // Address 31 is the broadcast address, so it passes only in a broadcast format or when the
    // options make it an ordinary address.
    return rt <= 31 && (rt != 31 || Broadcast(format) || plainAddress);
  };
  // Subaddress 0, and 31 unless the options say otherwise, announces a mode code and cannot name a
  // data buffer.
  auto subaddressOk = [&](unsigned sa) { return sa <= 31 && sa != 0 && (sa != 31 || plainSa31); };
  if (format & fmt::kModeCodeBit) {
    const std::uint8_t mode = rtB;
    if (!(saA == 0 || (saA == 31 && !plainSa31))) return false;
    if (!addressOk(rtA) || mode > 31) return false;
    // Modes 0 to 15 carry no data word, so only the two formats without data fit. From 16 up, the
    // direction of the mode's data word picks the format.
    if (mode <= 15) {
      if (format != fmt::kModeCode && format != fmt::kBroadcastModeCode) return false;
      if (Broadcast(format) && kshared::mode_code::BroadcastForbidden(mode)) return false;
    } else if (kshared::mode_code::TransmitsData(mode)) {
      if (format != fmt::kModeCodeDataOut) return false;
    } else if (kshared::mode_code::ReceivesData(mode)) {
      if (format != fmt::kModeCodeDataIn && format != fmt::kBroadcastModeCodeData) return false;
    }
    return true;
  }
  if ((format & fmt::kRtToRtBits) == fmt::kRtToRtBits) {
    // rtA is the transmitting terminal and cannot be the broadcast address, even in a broadcast
    // transfer. That is why it is tested here and not with addressOk.
    if (rtA > 31 || (rtA == 31 && !plainAddress)) return false;
    return addressOk(rtB) && subaddressOk(saA) && subaddressOk(saB) &&
           count <= kshared::bus::kMaxDataWords;
  }
  return addressOk(rtA) && subaddressOk(saA) && count <= kshared::bus::kMaxDataWords;
}

constexpr unsigned kBroadcast = kshared::bus::kBroadcastAddress;

std::uint16_t Command(unsigned rt, bool transmit, unsigned sa, unsigned countOrMode) {
  return kshared::bus::MakeCommandWord(static_cast<int>(rt), transmit, static_cast<int>(sa),
                                       static_cast<int>(countOrMode));
}

}  // namespace

// Data word ids 0 to 31 become slots 4 to 35, and the four command and status ids become slots 0
// to 3. Ids from 64 up give a slot or table item directly and can exceed kSlotCount, so callers
// must check the result.
std::uint8_t SlotOfWordId(std::uint8_t id) {
  if (id <= 31) return static_cast<std::uint8_t>(id + 4);
  if (id >= kWordIdCw1 && id <= kWordIdSw2) return static_cast<std::uint8_t>(id - kWordIdCw1);
  if (id >= 64) return static_cast<std::uint8_t>(id - 64);
  return 255;
}

std::uint8_t WordIdOfBit(std::uint8_t bit) {
  switch (bit) {
    case kWordCw1: return kWordIdCw1;
    case kWordCw2: return kWordIdCw2;
    case kWordSw1: return kWordIdSw1;
    case kWordData: return 0;
    case kWordSw2: return kWordIdSw2;
    default: return 255;
  }
}

// Only the first data slot maps to kWordData; later ones return 0, so callers that need the bit
// for any data word must handle them.
std::uint8_t WordBitOfSlot(std::uint8_t slot) {
  switch (slot) {
    case 0: return kWordCw1;
    case 1: return kWordCw2;
    case 2: return kWordSw1;
    case 3: return kWordSw2;
    case 4: return kWordData;
    default: return 0;
  }
}

// Counts the expected words from this one until a transmitted word ends the run, then returns 80
// per word plus 56. If status word 1 and four data words are expected and nothing follows, the
// status word gets 5 * 80 + 56 = 456 and the data words get 376.
std::uint16_t WordPosition(std::uint8_t bit, const MessageDescription& d) {
  if ((d.expectedWords & bit) == 0) return 0;
  unsigned n = 0;
  bool counting = false;
  for (std::uint8_t b : kWordOrder) {
    if (b == bit) counting = true;
    if (!counting) continue;
    if (d.transmittedWords & b) break;
    if (d.expectedWords & b) n += b == kWordData ? d.dataCount : 1;
  }
  return static_cast<std::uint16_t>(n * 80 + 56);
}

MessageDescription* InitMessageDescription(MessageDescription* d, std::uint8_t format,
                                           std::uint8_t rtA, std::uint8_t saA, std::uint8_t rtB,
                                           std::uint16_t saB, std::uint8_t count,
                                           const std::uint16_t* data, std::uint32_t options) {
  if (d == nullptr) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  // The default options are added to the caller's, so a caller can switch options on but cannot
  // switch a default off.
  const std::uint32_t opts = options | DefaultMessageOptions();
  // A failed check shows as format 0 in the description, not as a null result, which is why
  // MakeMessageDescription looks at the format after this call.
  if ((format & fmt::kUncheckedBit) == 0 && !Valid(format, rtA, saA, rtB, saB, count, opts))
    format = 0;
  // Everything is wiped before the data is copied, so data must not point into d itself.
  std::memset(d, 0, sizeof *d);
  d->format = format;
  d->dataCount = count;
  d->options = static_cast<std::uint16_t>(opts);
  if (data != nullptr)
    std::memcpy(d->dataWords, data, sizeof(std::uint16_t) * (count < 32 ? count : 32));
  switch (format) {
    case fmt::kBcToRt: d->commandWord1 = Command(rtA, false, saA, count); break;
    case fmt::kRtToBc: d->commandWord1 = Command(rtA, true, saA, count); break;
    case fmt::kRtToRt:
      // The receive command for rtB comes first and the transmit command for rtA second, so data
      // flows from rtA to rtB.
      d->commandWord1 = Command(rtB, false, saB, count);
      d->commandWord2 = Command(rtA, true, saA, count);
      break;
    case fmt::kModeCode:
      // The mode number from rtB takes the place of the word count in the command word.
      d->commandWord1 = Command(rtA, true, saA, rtB);
      d->dataCount = 0;
      break;
    case fmt::kModeCodeDataIn:
      d->commandWord1 = Command(rtA, false, saA, rtB);
      // The single data word of this format arrives in saB and replaces anything copied from data.
      d->dataWords[0] = saB;
      d->dataCount = 1;
      break;
    case fmt::kModeCodeDataOut:
      d->commandWord1 = Command(rtA, true, saA, rtB);
      d->dataCount = 1;
      break;
    case fmt::kBroadcastBcToRt: d->commandWord1 = Command(kBroadcast, false, saA, count); break;
    case fmt::kBroadcastRtToRt:
      d->commandWord1 = Command(kBroadcast, false, saB, count);
      d->commandWord2 = Command(rtA, true, saA, count);
      break;
    case fmt::kBroadcastModeCode:
      d->commandWord1 = Command(kBroadcast, true, saA, rtB);
      d->dataCount = 0;
      break;
    case fmt::kBroadcastModeCodeData:
      d->commandWord1 = Command(kBroadcast, false, saA, rtB);
      d->dataWords[0] = saB;
      d->dataCount = 1;
      break;
    case fmt::kUnchecked: d->dataCount = 0; break;
    default: SetErrorCode(kErrFormat); return d;
  }
  ClearLastError();
  return d;
}

MessageDescription* SetMessageWordFlags(MessageDescription* d, const std::uint16_t* /*data*/,
                                        std::uint16_t sw1, std::uint16_t sw2,
                                        std::uint8_t responseOptions, std::uint8_t extraWords) {
  if (d == nullptr) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  // The present words are split by sender: bc for the bus controller, rt for the terminal that
  // answers or transmits, rx for the receiving terminal of a transfer between two terminals.
  std::uint8_t present = 0, bc = 0, rt = 0, rx = 0;
  switch (d->format) {
    case fmt::kBcToRt:
    case fmt::kModeCodeDataIn:
      present = kWordCw1 | kWordData | kWordSw2;
      bc = kWordCw1 | kWordData;
      rt = kWordSw2;
      break;
    case fmt::kRtToBc:
    case fmt::kModeCodeDataOut:
      present = kWordCw1 | kWordSw1 | kWordData;
      bc = kWordCw1;
      rt = kWordSw1 | kWordData;
      break;
    case fmt::kRtToRt:
      present = kWordCw1 | kWordCw2 | kWordSw1 | kWordData | kWordSw2;
      bc = kWordCw1 | kWordCw2;
      rt = kWordSw1 | kWordData;
      rx = kWordSw2;
      break;
    case fmt::kModeCode:
      present = kWordCw1 | kWordSw1;
      bc = kWordCw1;
      rt = kWordSw1;
      break;
    case fmt::kBroadcastBcToRt:
    case fmt::kBroadcastModeCodeData:
      present = kWordCw1 | kWordData;
      bc = kWordCw1 | kWordData;
      break;
    case fmt::kBroadcastRtToRt:
      present = kWordCw1 | kWordCw2 | kWordSw1 | kWordData;
      bc = kWordCw1 | kWordCw2;
      rt = kWordSw1 | kWordData;
      break;
    case fmt::kBroadcastModeCode:
      present = kWordCw1;
      bc = kWordCw1;
      break;
    case fmt::kUnchecked: break;
    default: SetErrorCode(kErrFormat); return nullptr;
  }
  std::uint8_t transmitted = 0;
  // The three option bits choose which senders are played by the adapter. For kBcToRt with 0x40
  // alone, command and data are transmitted and kWordSw2 is expected.
  if (responseOptions & 0x40) transmitted |= bc;
  if (responseOptions & 0x20) transmitted |= rt;
  if (responseOptions & 0x10) transmitted |= rx;
  d->statusWord1 = sw1;
  d->statusWord2 = sw2;
  std::uint8_t expected = static_cast<std::uint8_t>(present & ~transmitted);
  // A format with data needs at least one word; a count of 0 is not taken as 32. The format is
  // reset to 0 so that the description no longer passes as valid.
  if ((present & kWordData) && d->dataCount == 0) {
    d->format = 0;
    SetErrorCode(kErrFormat);
    return nullptr;
  }
  // A status value of 0xFFFF takes that word out of the present mask. The expected mask was worked
  // out before this step and keeps its bit.
  if (sw1 == 0xFFFF) present &= static_cast<std::uint8_t>(~kWordSw1);
  if (sw2 == 0xFFFF) present &= static_cast<std::uint8_t>(~kWordSw2);
  present |= extraWords;
  expected |= extraWords;
  d->presentWords = present;
  d->transmittedWords = transmitted;
  d->expectedWords = expected;
  d->responseOptions = responseOptions;
  ClearLastError();
  return d;
}

MessageDescription* MakeMessageDescription(MessageDescription* d, std::uint8_t format,
                                           std::uint8_t rtA, std::uint8_t saA, std::uint8_t rtB,
                                           std::uint16_t saB, std::uint8_t count,
                                           const std::uint16_t* data, std::uint16_t sw1,
                                           std::uint16_t sw2, std::uint8_t responseOptions,
                                           std::uint8_t extraWords) {
  if (InitMessageDescription(d, format, rtA, saA, rtB, saB, count, data, 0) == nullptr)
    return nullptr;
  // Initialisation can return d even though the format was refused, so this check stops a refused
  // description from getting word masks.
  if (d->format == 0) {
    SetErrorCode(kErrFormat);
    return nullptr;
  }
  return SetMessageWordFlags(d, data, sw1, sw2, responseOptions, extraWords);
}

}  // namespace zevl2
