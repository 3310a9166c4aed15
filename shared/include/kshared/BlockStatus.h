// The block status word the board writes into word 0 of a command stack entry, of the bus
// controller's and of the terminal's: the adapter library reads the messages' outcome by it,
// the simulated board writes it. The simulated bench does not link the adapter library, so the
// bits live here.
#pragma once

#include <cstdint>

namespace kshared::block_status {

// Both kinds of entry.
inline constexpr std::uint16_t kEndOfMessage = 0x8000;  // the board completed the entry
inline constexpr std::uint16_t kInProgress = 0x4000;    // the board works on it
inline constexpr std::uint16_t kChannelB = 0x2000;      // the message ran on bus B
inline constexpr std::uint16_t kError = 0x1000;         // one of the error bits below is set
inline constexpr std::uint16_t kFormatError = 0x0400;

// A bus controller's entry.
namespace bc {
inline constexpr std::uint16_t kStatusSet = 0x0800;  // a status word had a flag set
inline constexpr std::uint16_t kNoResponse = 0x0200;
inline constexpr std::uint16_t kLoopbackFailed = 0x0100;
inline constexpr std::uint16_t kGoodData = 0x0010;  // the data block received is good
inline constexpr std::uint16_t kWordCountError = 0x0004;
inline constexpr std::uint16_t kWrongSync = 0x0002;
inline constexpr std::uint16_t kInvalidWord = 0x0001;
}  // namespace bc

// A terminal's entry.
namespace rt {
inline constexpr std::uint16_t kRtToRt = 0x0800;     // the terminal received from another one
inline constexpr std::uint16_t kWrapped = 0x0080;    // the circular buffer wrapped
inline constexpr std::uint16_t kIllegal = 0x0040;    // the command was illegal
inline constexpr std::uint16_t kWordCount = 0x0020;  // too few or too many data words
inline constexpr std::uint16_t kBusy = 0x0004;       // the terminal answered busy
}  // namespace rt

}  // namespace kshared::block_status
