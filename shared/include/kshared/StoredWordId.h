// The identification the adapter's protocol tester stores beside each word: in the response
// lists a received word's, in the monitor every word's on the bus. The adapter judges answers by
// it, the device library reads the monitor by it, the simulated tester writes it.
#pragma once

#include <cstdint>

namespace kshared::word_id {

inline constexpr std::uint16_t kIdNotModeCode = 0x01;  // monitor: not a mode-code message's
inline constexpr std::uint16_t kIdDataSync = 0x02;
inline constexpr std::uint16_t kIdChannelB = 0x04;
inline constexpr std::uint16_t kIdCommandSync = 0x08;   // a command or status word's sync
inline constexpr std::uint16_t kIdError = 0x10;         // received with an error
inline constexpr std::uint16_t kIdNotBroadcast = 0x20;  // monitor: not a broadcast message's
inline constexpr std::uint16_t kIdBits = 0x3F;
// A received status word's bits 10-15: its response time in us, 0 outside 4.0 to 12.0 us.
inline constexpr std::uint16_t kIdResponseTimeBits = 0xFC00;

// A reference template's record (written by the loader, compared by the device library): the
// id bits a monitored word must show, the two monitor bits turned over (set: a word of a
// mode-code or of a broadcast message), and whether the word's busy bit is counted.
inline constexpr std::uint16_t kTemplateModeCode = kIdNotModeCode;
inline constexpr std::uint16_t kTemplateBroadcast = kIdNotBroadcast;
inline constexpr std::uint16_t kTemplateTurnedBits = kTemplateModeCode | kTemplateBroadcast;
inline constexpr std::int32_t kTemplateCountsBusy = 0x100;

static_assert((kIdNotModeCode | kIdDataSync | kIdChannelB | kIdCommandSync | kIdError |
               kIdNotBroadcast) == kIdBits);

}  // namespace kshared::word_id
