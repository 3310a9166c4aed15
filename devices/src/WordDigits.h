// Digits of the words and word fields that the library's texts show, written by table look-ups:
// a checked frame's texts show a few hundred thousand of them.
#pragma once

#include <cstdint>
#include <cstring>

#include "kshared/BusCommandWord.h"

namespace devices {

// The two upper-case hex digits of every byte.
struct HexPairs {
  char digits[256][2];
  constexpr HexPairs() : digits() {
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      digits[b][0] = kDigits[b >> 4];
      digits[b][1] = kDigits[b & 0xF];
    }
  }
};
inline constexpr HexPairs kHexPairs;

// The decimal digits of 0 to 99, two each.
struct DecimalPairs {
  char digits[100][2];
  constexpr DecimalPairs() : digits() {
    for (int v = 0; v < 100; ++v) {
      digits[v][0] = static_cast<char>('0' + v / 10);
      digits[v][1] = static_cast<char>('0' + v % 10);
    }
  }
};
inline constexpr DecimalPairs kDecimalPairs;

// Each writes at to and answers the end of what it wrote.
// "%d" of a word's field, 0 to 99.
inline char* PutField(char* to, int v) {
  if (v < 10) {
    *to = static_cast<char>('0' + v);
    return to + 1;
  }
  std::memcpy(to, kDecimalPairs.digits[v], 2);
  return to + 2;
}

// "%4.4X" of a word.
inline char* PutHex4(char* to, std::uint16_t w) {
  std::memcpy(to, kHexPairs.digits[w >> 8], 2);
  std::memcpy(to + 2, kHexPairs.digits[w & 0xFF], 2);
  return to + 4;
}

// "%3.3X" of the flag bits of a status word.
static_assert(kshared::bus::kStatusFlagBits <= 0xFFF, "the flags are three hex digits");
inline char* PutStatusFlags(char* to, int flags) {
  *to = kHexPairs.digits[(flags >> 8) & 0xF][1];
  std::memcpy(to + 1, kHexPairs.digits[flags & 0xFF], 2);
  return to + 3;
}

}  // namespace devices
