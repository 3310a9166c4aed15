// The codes of a frame's control entries: the loader writes them from MESSAGE_TERM's keywords,
// the device library hands them to the adapter library, which compiles them into the protocol
// tester's program, and the simulated tester runs that program. The simulated bench does not
// link the adapter library, so the one list lives here.
#pragma once

#include <cstdint>

namespace kshared::frame_control {

inline constexpr std::uint16_t kWaitForMessage = 1;  // WM
inline constexpr std::uint16_t kMarker = 3;          // a marker with a value (no keyword)
inline constexpr std::uint16_t kPause = 7;           // PAUSE and WAIT_IN_WM: a time
inline constexpr std::uint16_t kLoop = 32;           // LOOP
inline constexpr std::uint16_t kStop = 0xFFC0;       // STOP; also the mark ending a program

// In the tester's program an entry without a parameter word carries this bit; every control
// entry but the pause is one.
inline constexpr std::uint16_t kNoParameterBit = 0x10;

constexpr bool IsControlCode(std::uint16_t code) {
  return code == kWaitForMessage || code == kMarker || code == kPause || code == kLoop ||
         code == kStop;
}

}  // namespace kshared::frame_control
