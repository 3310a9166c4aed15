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

// The cell of a distorted bit b is 2b + 4 to 2b + 6 and lives in the parameter's low six bits;
// a higher bit number would spill into the tick count and kind bits and make another
// distortion of it.
inline constexpr int kMaxDistortionBit = (0x3F - 6) / 2;

// Whether a distortion kind places itself by the record's bit number (skipped, shifted,
// inverted and rectified bits); the others ignore it.
bool DistortionUsesBit(std::uint16_t kind);
// Whether a distortion kind takes its time from the record (the shifted sync, sign and parity
// edges); the others ignore it.
bool DistortionUsesTime(std::uint16_t kind);
// The tester's parameter word of a distortion of the given kind at bit bitNumber lasting
// timeNs; 0 for a kind outside 1 to 24.
std::uint16_t DistortionParameter(std::uint16_t kind, std::uint16_t bitNumber,
                                  std::uint16_t timeNs);

}  // namespace devices
