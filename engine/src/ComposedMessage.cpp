#include "kengine/ComposedMessage.h"

#include "kengine/Configuration.h"
#include "kshared/BusCommandWord.h"

namespace kengine {

namespace {

namespace bus = kshared::bus;

// The fields go in as they stand, not through bus::MakeCommandWord, which cuts each to its
// width: a code the end record has not resolved yet (own address, automatic subaddress, least
// or greatest count) is not cut to its field, so a test that copies the word sees it.
std::uint16_t CommandWord(std::int32_t address, bool transmit, std::int32_t subaddress,
                          std::int32_t count) {
  const auto bits = (static_cast<std::uint32_t>(address) << 11) |
                    (static_cast<std::uint32_t>(transmit ? 1 : 0) << 10) |
                    (static_cast<std::uint32_t>(subaddress) << 5) |
                    static_cast<std::uint32_t>(count);
  return static_cast<std::uint16_t>(bits & 0xFFFFu);
}

}  // namespace

void ComposedMessage::Clear() {
  transmitMap = 0;
  receiveMap = 0;
  directCommand1 = 0;
  directCommand2 = 0;
  directStatus1 = 0;
  directStatus2 = 0;
  directCount = 0;
  classMask = 0;
}

void ComposedMessage::SetWord(int selector, std::uint16_t word) {
  const bool direct = kind == MessageKind::EXTENDED;
  switch (selector) {
    case 0: subaddress2 = word; return;
    case MessageWord::Command1:
      address1 = bus::AddressOf(word);
      subaddress1 = static_cast<std::uint16_t>(bus::SubaddressOf(word));
      wordCount = static_cast<std::uint16_t>(bus::CountFieldOf(word));
      transmitBit = bus::TransmitBit(word);
      if (direct) directCommand1 = word;
      return;
    case MessageWord::Command2:
      address2 = bus::AddressOf(word);
      subaddress2 = static_cast<std::uint16_t>(bus::SubaddressOf(word));
      wordCount = static_cast<std::uint16_t>(bus::CountFieldOf(word));
      if (direct) directCommand2 = word;
      return;
    case MessageWord::Status1:
      status1 = word;
      if (direct) directStatus1 = word;
      return;
    case MessageWord::Status2:
      status2 = word;
      if (direct) directStatus2 = word;
      return;
    default:
      if (selector >= MessageWord::FirstData && selector <= MessageWord::LastData) {
        data[static_cast<std::size_t>(selector - MessageWord::FirstData)] = word;
      }
      return;
  }
}

std::uint16_t ComposedMessage::GetWord(int selector) const {
  const bool direct = kind == MessageKind::EXTENDED;
  const int count = wordCount == 32 ? 0 : wordCount;
  switch (selector) {
    case 0: return subaddress2;
    case MessageWord::Command1:
      if (direct) return directCommand1;
      // The receiving terminal's command of a terminal-to-terminal message never transmits.
      if (kind == MessageKind::RTtoRT || kind == MessageKind::RTtoRT_BROAD) {
        return CommandWord(address1, false, subaddress1, count);
      }
      return CommandWord(address1, transmitBit, subaddress1, count);
    case MessageWord::Command2:
      return direct ? directCommand2 : CommandWord(address2, true, subaddress2, count);
    case MessageWord::Status1: return direct ? directStatus1 : status1;
    case MessageWord::Status2: return direct ? directStatus2 : status2;
    default:
      if (selector >= MessageWord::FirstData && selector <= MessageWord::LastData) {
        return data[static_cast<std::size_t>(selector - MessageWord::FirstData)];
      }
      return 0;
  }
}

void ComposedMessage::DeriveTransmitBit() {
  switch (kind) {
    case MessageKind::RTtoBC:
    case MessageKind::MODECODE_DATA_TX: transmitBit = true; break;
    case MessageKind::MODECODE:
    case MessageKind::MODECODE_BROAD:
      // Mode codes 16 and above keep the bit the message statement gave.
      if (wordCount < 16) transmitBit = true;
      break;
    default: transmitBit = false; break;
  }
}

}  // namespace kengine
