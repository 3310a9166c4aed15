// The parameter words through which the protocol tester distorts a word on the bus.
#pragma once

#include <cstdint>

namespace devices {

// One tick of a distortion lasts 41.66 ns; half a bit of the bus is 12 ticks.
inline constexpr double kDistortionTickNs = 41.66;
inline constexpr int kHalfBitTicks = 12;
// The longest distortion time that stays within half a bit: any longer time would spill into
// the parameter's kind bits and make another distortion of it.
inline constexpr int kMaxDistortionNs = 500;

// Whether a distortion kind takes its time from the record (the shifted sync, sign and parity
// edges); the others ignore it.
bool DistortionUsesTime(std::uint16_t kind);
// The tester's parameter word of a distortion of the given kind at bit bitNumber lasting
// timeNs; 0 for a kind outside 1 to 24.
std::uint16_t DistortionParameter(std::uint16_t kind, std::uint16_t bitNumber,
                                  std::uint16_t timeNs);

}  // namespace devices
