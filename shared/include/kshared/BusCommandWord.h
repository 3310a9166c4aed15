// The 16-bit command word on the bus: its fields, taken apart and put together in one place for
// the adapter's terminal tables, the device library's message texts, the engine's composed
// messages and the simulated stations. (The record's 32-bit command word is RecordWord.h.)
#pragma once

#include <cstdint>

namespace kshared::bus {

// Address 31 sends to every terminal at once: nobody answers with a status word.
inline constexpr int kBroadcastAddress = 31;

constexpr int AddressOf(std::uint16_t cw) { return cw >> 11; }
constexpr bool TransmitBit(std::uint16_t cw) { return (cw & 0x400) != 0; }
constexpr int SubaddressOf(std::uint16_t cw) { return (cw >> 5) & 31; }
// The word-count field as it stands: 0 means 32 words, or mode code 0.
constexpr int CountFieldOf(std::uint16_t cw) { return cw & 31; }
// The word count, 0 standing for 32.
constexpr int CountOf(std::uint16_t cw) { return CountFieldOf(cw) == 0 ? 32 : CountFieldOf(cw); }

// Subaddresses 0 and 31 carry a mode code in the word-count field.
constexpr bool IsModeSubaddress(int subaddress) { return subaddress == 0 || subaddress == 31; }
constexpr bool IsModeCommand(std::uint16_t cw) { return IsModeSubaddress(SubaddressOf(cw)); }
constexpr int ModeCodeOf(std::uint16_t cw) { return CountFieldOf(cw); }
constexpr bool IsBroadcast(std::uint16_t cw) { return AddressOf(cw) == kBroadcastAddress; }

// The word of the fields, each cut to its width.
constexpr std::uint16_t MakeCommandWord(int address, bool transmit, int subaddress, int count) {
  return static_cast<std::uint16_t>(((address & 31) << 11) | (transmit ? 0x400 : 0) |
                                    ((subaddress & 31) << 5) | (count & 31));
}

}  // namespace kshared::bus
