// The fields of a command word, the status bits and the mode codes as the simulated stations
// read and form them: the remote-terminal model and a board playing a remote terminal.
#pragma once

#include <cstdint>

namespace kbench::command {

inline constexpr int kBroadcastAddress = 31;

constexpr int AddressOf(std::uint16_t cw) { return cw >> 11; }
constexpr bool TransmitBit(std::uint16_t cw) { return (cw & 0x400) != 0; }
constexpr int SubaddressOf(std::uint16_t cw) { return (cw >> 5) & 31; }
// Subaddresses 0 and 31 carry a mode code in the word-count field.
constexpr bool IsModeCode(int subaddress) { return subaddress == 0 || subaddress == 31; }
// The word count, 0 standing for 32.
constexpr int CountOf(std::uint16_t cw) { return (cw & 31) == 0 ? 32 : cw & 31; }

// Status word bits.
inline constexpr std::uint16_t kME = 0x400;
inline constexpr std::uint16_t kBCR = 0x10;
inline constexpr std::uint16_t kBusy = 0x8;
inline constexpr std::uint16_t kTerminalFlag = 0x1;

// Mode codes.
inline constexpr int kTransmitStatus = 2;
inline constexpr int kInitiateSelfTest = 3;
inline constexpr int kTransmitterShutdown = 4;
inline constexpr int kOverrideShutdown = 5;
inline constexpr int kInhibitTerminalFlag = 6;
inline constexpr int kOverrideInhibit = 7;
inline constexpr int kReset = 8;
inline constexpr int kTransmitVector = 16;
inline constexpr int kSynchronizeWithData = 17;
inline constexpr int kTransmitLastCommand = 18;
inline constexpr int kTransmitBitWord = 19;
inline constexpr int kSelectedShutdown = 20;
inline constexpr int kSelectedOverride = 21;

}  // namespace kbench::command
