// The message formats of the protocol tester's bus controller: the adapter library describes and
// decodes messages by them, the device library builds and tells messages by them, and the
// simulated board decodes its message blocks into them. The simulated bench does not link the
// adapter library, so the one list lives here.
#pragma once

#include <cstdint>

namespace kshared::message_format {

inline constexpr std::uint16_t kBcToRt = 1;
inline constexpr std::uint16_t kRtToBc = 2;
inline constexpr std::uint16_t kRtToRt = 3;
inline constexpr std::uint16_t kModeCode = 4;         // without a data word
inline constexpr std::uint16_t kModeCodeDataIn = 5;   // the terminal receives a data word
inline constexpr std::uint16_t kModeCodeDataOut = 6;  // the terminal transmits a data word
inline constexpr std::uint16_t kBroadcastBcToRt = 9;
inline constexpr std::uint16_t kBroadcastRtToRt = 11;
inline constexpr std::uint16_t kBroadcastModeCode = 12;
inline constexpr std::uint16_t kBroadcastModeCodeData = 13;
// A message taken as its words are given: its parameters are not checked.
inline constexpr std::uint16_t kUnchecked = 16;
// A tester control entry of a frame (a pause, a jump, ...), no bus message.
inline constexpr std::uint16_t kTerminalCommand = 48;

// The formats' bits.
inline constexpr std::uint16_t kTerminalDataBit = 0x2;  // data words come from a terminal
inline constexpr std::uint16_t kRtToRtBits = 0x3;       // both set: terminal to terminal
inline constexpr std::uint16_t kModeCodeBit = 0x4;
inline constexpr std::uint16_t kBroadcastBit = 0x8;
inline constexpr std::uint16_t kUncheckedBit = 0x10;

// The kind of message in bits 0-2 of a bus-controller message block's control word: the
// adapter writes it from the format, the board decodes the block by it (with the command word,
// which tells the direction and a mode code's data word).
inline constexpr std::uint16_t kBlockKindBits = 0x7;
inline constexpr std::uint16_t kBlockOptionBits = static_cast<std::uint16_t>(~kBlockKindBits);
inline constexpr std::uint16_t kBlockBcRt = 0;  // to or from one terminal
inline constexpr std::uint16_t kBlockRtToRt = 1;
inline constexpr std::uint16_t kBlockBroadcast = 2;
inline constexpr std::uint16_t kBlockBroadcastRtToRt = 3;
inline constexpr std::uint16_t kBlockModeCode = 4;
inline constexpr std::uint16_t kBlockBroadcastModeCode = 6;

}  // namespace kshared::message_format
