#include "kbench/WireWord.h"

#include <algorithm>
#include <bit>

namespace kbench::wire {

namespace {

constexpr int kSyncCells = 6;
constexpr int kBits = 17;  // 16 data bits and parity

void PutCell(Waveform& wave, int cell, std::int8_t level) {
  std::fill_n(wave.begin() + cell * kTicksPerCell, kTicksPerCell, level);
}

void Invert(Waveform& wave, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, static_cast<int>(wave.size()));
  for (int t = from; t < to; ++t) wave[t] = static_cast<std::int8_t>(-wave[t]);
}

// The level of a cell as a receiver samples it: the core of the cell, the tolerance away from
// both edges, must hold one level; 0 when it does not (or the line is idle there).
std::int8_t Sample(const Waveform& wave, int cell) {
  const int from = cell * kTicksPerCell + kEdgeTolerance;
  const int to = (cell + 1) * kTicksPerCell - kEdgeTolerance;
  if (to > static_cast<int>(wave.size())) return 0;
  const std::int8_t level = wave[from];
  for (int t = from + 1; t < to; ++t)
    if (wave[t] != level) return 0;
  return level;
}

}  // namespace

bool OddParity(std::uint16_t value) { return (std::popcount(value) & 1) == 0; }

Waveform Encode(std::uint16_t value, Sync sync) {
  Waveform wave(kTicksPerWord);
  const std::int8_t first = sync == Sync::Command ? 1 : -1;
  for (int c = 0; c < 3; ++c) PutCell(wave, c, first);
  for (int c = 3; c < kSyncCells; ++c) PutCell(wave, c, static_cast<std::int8_t>(-first));
  for (int b = 0; b < kBits; ++b) {
    const bool one = b < 16 ? ((value >> (15 - b)) & 1) != 0 : OddParity(value);
    const std::int8_t level = one ? 1 : -1;  // Manchester II: a one is high, then low
    PutCell(wave, kSyncCells + 2 * b, level);
    PutCell(wave, kSyncCells + 2 * b + 1, static_cast<std::int8_t>(-level));
  }
  return wave;
}

void Inject(Waveform& wave, std::uint16_t p) {
  if (p == 0) return;
  const int cell = p & 0x3F;
  const int ticks = (p >> 6) & 0xFF;
  const int cellStart = cell * kTicksPerCell;
  const bool late = (p & 0x4000) != 0;
  if (p & 0x8000) {
    if (late) {
      const int code = p & 7;
      if (code >= 1 && code <= 3) {
        const int shorter = (4 - code) * 2 * kTicksPerCell;
        wave.resize(wave.size() - std::min<std::size_t>(wave.size(), shorter));
      } else if (code >= 4 && code <= 6) {
        for (int i = 0; i < code - 3; ++i) {  // extra zero bits: low, then high
          wave.insert(wave.end(), kTicksPerCell, -1);
          wave.insert(wave.end(), kTicksPerCell, 1);
        }
      }
    } else {
      const int to = std::min(cellStart, static_cast<int>(wave.size()));
      const int from = std::max(0, to - ticks);
      wave.erase(wave.begin() + from, wave.begin() + to);
    }
    return;
  }
  if (late)  // a count of 0 stands for the whole cell
    Invert(wave, cellStart, cellStart + (ticks == 0 ? kTicksPerCell : ticks));
  else if (ticks < kTicksPerCell)
    Invert(wave, cellStart + ticks, cellStart + kTicksPerCell);
}

Decoded Decode(const Waveform& wave) {
  Decoded d;
  const std::int8_t s0 = Sample(wave, 0);
  d.sync = s0 > 0 ? Sync::Command : Sync::Data;
  bool syncOk = s0 != 0;
  for (int c = 1; c < kSyncCells && syncOk; ++c) syncOk = Sample(wave, c) == (c < 3 ? s0 : -s0);
  bool manchesterOk = true;
  int ones = 0;
  for (int b = 0; b < kBits; ++b) {
    const std::int8_t a = Sample(wave, kSyncCells + 2 * b);
    const std::int8_t z = Sample(wave, kSyncCells + 2 * b + 1);
    if (a == 0 || z == 0 || a == z) manchesterOk = false;
    const bool one = a > 0 || (a == 0 && z < 0);
    ones += one ? 1 : 0;
    if (b < 16 && one) d.value = static_cast<std::uint16_t>(d.value | (1u << (15 - b)));
  }
  const int length = static_cast<int>(wave.size());
  const bool lengthOk =
      length >= kTicksPerWord - kEdgeTolerance && length <= kTicksPerWord + kEdgeTolerance;
  if (!syncOk)
    d.error = WordError::Sync;
  else if (!lengthOk)
    d.error = WordError::BitCount;
  else if (!manchesterOk)
    d.error = WordError::Manchester;
  else if ((ones & 1) == 0)
    d.error = WordError::Parity;
  return d;
}

Sent Send(std::uint16_t value, Sync sync, std::uint16_t parameter) {
  Sent sent;
  if (parameter == 0) {
    sent.decoded.value = value;
    sent.decoded.sync = sync;
    return sent;
  }
  Waveform wave = Encode(value, sync);
  Inject(wave, parameter);
  sent.decoded = Decode(wave);
  sent.durationTicks = static_cast<int>(wave.size());
  return sent;
}

}  // namespace kbench::wire
