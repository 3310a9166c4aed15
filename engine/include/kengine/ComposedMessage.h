// The bus message a test is composing: the tester records of a message statement fill it
// field by field, and its end record turns it into the one message record the device library
// sends. Fields may hold codes the terminal configuration resolves at the end (own address,
// second terminal, automatic subaddress, least or greatest word count, a permitted mode code).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kshared/MessageWordSelector.h"
#include "kshared/ResolvedCodes.h"

namespace kengine {

// Codes a message field carries until the end record resolves it.
namespace MessageCode {
enum : int {
  WordCountMin = kshared::resolved::kWordCountMin,
  OwnAddress = kshared::resolved::kOwnAddress,
  AutoSubaddress = kshared::resolved::kAutoSubaddress,
  WordCountMax = kshared::resolved::kWordCountMax,
  OtherTerminal = kshared::resolved::kOtherTerminal,
  ResolvedModeCode = kshared::resolved::kResolvedModeCode,
};
}  // namespace MessageCode

// Word selectors of a composed message.
namespace MessageWord = kshared::message_word;

struct ComposedMessage {
  // Direct messages: the words transmitted and expected (word-mask values), the words as
  // stated whole, and the number of data words.
  std::uint16_t transmitMap = 0;
  std::uint16_t receiveMap = 0;
  std::uint16_t directCommand1 = 0;
  std::uint16_t directCommand2 = 0;
  std::uint16_t directStatus1 = 0;
  std::uint16_t directStatus2 = 0;
  std::uint16_t directCount = 0;
  std::string name;
  std::uint16_t classMask = 0;  // 0: the step's configuration decides
  std::int32_t kind = 0;
  std::int32_t address1 = 0;
  std::int32_t address2 = 0;
  std::uint16_t subaddress1 = 0;
  std::uint16_t subaddress2 = 0;
  std::uint16_t wordCount = 0;  // a mode code for the mode-code kinds
  std::uint16_t status1 = 0;
  std::uint16_t status2 = 0;
  std::array<std::uint16_t, 32> data{};
  std::uint32_t role = 0;
  bool onCurrentChannel = true;
  bool status1Auto = false;
  bool status2Auto = false;
  bool legal = false;  // the word count left to the configuration is an implemented one
  bool transmitBit = false;

  // Clears what only some messages set (the direct words and maps, the class mask); the
  // beginning commands set the rest themselves.
  void Clear();
  void SetWord(int selector, std::uint16_t word);
  std::uint16_t GetWord(int selector) const;
  void DeriveTransmitBit();
};

}  // namespace kengine
