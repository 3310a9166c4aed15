// One bus word on the wire: 40 half-bit cells (3 bit times of sync, 16 data bits, odd parity),
// each cell 12 ticks of 1/24 us. A transmitter may distort the cells as the tester's injection
// parameter word says; a receiver decodes the cells with a tolerance, so a distortion is seen
// the way a real bus receiver would see it.
//
// Injection parameter word (the tester's firmware defines it; the host computes it):
//   0                    no distortion
//   bits 0-5             cell index c (0-5 sync, 2b+4 and 2b+5 the halves of bit b, b = 1..17,
//                        17 the parity bit)
//   bits 6-13            a tick count k
//   bit 14 clear         cell c keeps its level for k ticks, the rest of the cell is inverted
//                        (an edge moved earlier)
//   bit 14 set           k ticks from the start of cell c are inverted (an edge moved later,
//                        or whole cells inverted when k spans them); k = 0 inverts the cell
//   bit 15, bit 14 clear the k ticks before cell c are removed (a bit skipped)
//   bits 15 and 14 set   the word length changes: low bits 1..3 remove 3..1 bit times at the
//                        end, 4..6 add 1..3 bit times of extra bits
#pragma once

#include <cstdint>
#include <vector>

namespace kbench::wire {

inline constexpr int kTicksPerMicrosecond = 24;
inline constexpr int kTicksPerCell = 12;
inline constexpr int kCellsPerWord = 40;
inline constexpr int kTicksPerWord = kTicksPerCell * kCellsPerWord;  // 20 us
// A receiver accepts an edge up to this many ticks away from where it belongs (~167 ns).
inline constexpr int kEdgeTolerance = 4;
// The response times the bus standard allows a terminal, from the middle of the last parity bit
// before its status word to the middle of that word's sync: 4 to 12 us, both included.
inline constexpr int kResponseMinTicks = 4 * kTicksPerMicrosecond;
inline constexpr int kResponseMaxTicks = 12 * kTicksPerMicrosecond;

enum class Sync : std::uint8_t { Command, Data };

enum class WordError : std::uint8_t { None, Sync, Manchester, Parity, BitCount, Collision };

// Levels per tick: +1 high, -1 low, 0 idle.
using Waveform = std::vector<std::int8_t>;

bool OddParity(std::uint16_t value);  // the parity bit that makes the word odd

Waveform Encode(std::uint16_t value, Sync sync);
void Inject(Waveform& wave, std::uint16_t parameter);

struct Decoded {
  std::uint16_t value = 0;  // best effort when the word is in error
  Sync sync = Sync::Data;
  WordError error = WordError::None;
  bool Valid() const { return error == WordError::None; }
};
Decoded Decode(const Waveform& wave);

// What a receiver makes of a word sent with this injection parameter, and how many ticks the
// word occupies the bus. Undistorted words take a fast path without a waveform.
struct Sent {
  Decoded decoded;
  int durationTicks = kTicksPerWord;
};
Sent Send(std::uint16_t value, Sync sync, std::uint16_t parameter);

// Parameter words a terminal uses for faults in its own words.
inline constexpr std::uint16_t kParityInvert = 0x4626;
inline constexpr std::uint16_t kManchesterAtBit1 = 0x4300 | 6;  // first half of bit 1 inverted

}  // namespace kbench::wire
