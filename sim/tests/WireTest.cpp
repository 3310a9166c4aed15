// Words on the wire: encoding, injected distortions and what a tolerant receiver makes of them.
#include <gtest/gtest.h>

#include "kbench/WireWord.h"

namespace kbench::wire {
namespace {

TEST(Wire, CleanWordsDecodeToWhatWasSent) {
  for (std::uint16_t v : {0x0000, 0xFFFF, 0x2840, 0x8001, 0x5A5A}) {
    for (Sync s : {Sync::Command, Sync::Data}) {
      const Waveform wave = Encode(v, s);
      ASSERT_EQ(wave.size(), static_cast<std::size_t>(kTicksPerWord));
      const Decoded d = Decode(wave);
      EXPECT_TRUE(d.Valid()) << std::hex << v;
      EXPECT_EQ(d.value, v);
      EXPECT_EQ(d.sync, s);
    }
  }
}

TEST(Wire, CommandSyncIsHighThenLowAndParityIsOdd) {
  const Waveform wave = Encode(0x0000, Sync::Command);
  EXPECT_EQ(wave[0], 1);
  EXPECT_EQ(wave[3 * kTicksPerCell], -1);
  // Sixteen zeros need a parity one: its first half is high.
  EXPECT_EQ(wave[38 * kTicksPerCell], 1);
  EXPECT_TRUE(OddParity(0x0000));
  EXPECT_FALSE(OddParity(0x0001));
}

struct InjectionCase {
  const char* name;
  std::uint16_t parameter;
  Sync sync;
  WordError error;
  std::uint16_t value;  // decoded value where the word stays readable
};

// Parameters as the host computes them from the distortion kind, bit number b and time t.
const InjectionCase kCases[] = {
    {"sync shift left 0 ns", 12 * 64 + 2, Sync::Command, WordError::None, 0x2840},
    {"sync shift left 125 ns (in tolerance)", 8 * 64 + 2, Sync::Command, WordError::None, 0x2840},
    {"sync shift left 250 ns", 5 * 64 + 2, Sync::Command, WordError::Sync, 0},
    {"sync shift right 125 ns", 3 * 64 | 0x4003, Sync::Data, WordError::None, 0x2840},
    {"sync shift right 250 ns", 6 * 64 | 0x4003, Sync::Data, WordError::Sync, 0},
    {"skip bit 5", (2 * 5 + 6) | 0x8600, Sync::Data, WordError::BitCount, 0},
    {"bit 3 edge left 250 ns", (2 * 3 + 4) | 5 * 64, Sync::Data, WordError::Manchester, 0},
    {"bit 3 edge right 250 ns", (2 * 3 + 5) | 0x4000 | 6 * 64, Sync::Data, WordError::Manchester,
     0},
    {"bit 3 inverted", (2 * 3 + 4) | 0x4600, Sync::Data, WordError::Parity, 0x2840 ^ 0x2000},
    {"rectify: second half like the first", (2 * 3 + 5) | 0x4000, Sync::Data, WordError::Manchester,
     0},
    {"rectify with 0 ns (one tick, below tolerance)", (2 * 3 + 4) | 0x2C0, Sync::Data,
     WordError::None, 0x2840},
    {"parity edge left 250 ns", 5 * 64 | 0x26, Sync::Data, WordError::Manchester, 0},
    {"parity inverted", 0x4626, Sync::Command, WordError::Parity, 0x2840},
    {"one bit short", 0xC003, Sync::Data, WordError::BitCount, 0},
    {"three bits short", 0xC001, Sync::Data, WordError::BitCount, 0},
    {"one bit long", 0xC004, Sync::Command, WordError::BitCount, 0},
    {"three bits long", 0xC006, Sync::Data, WordError::BitCount, 0},
    {"sync 111100", 0x4303, Sync::Command, WordError::Sync, 0},
    {"sync 000011", 0x4303, Sync::Data, WordError::Sync, 0},
    {"sync 110000", 0x4302, Sync::Command, WordError::Sync, 0},
    {"sync 000110", 0x4305, Sync::Data, WordError::Sync, 0},
    {"sync 011000", 0x4300, Sync::Command, WordError::Sync, 0},
};

TEST(Wire, InjectedDistortionsAreSeenAsTheReceiverWouldSeeThem) {
  for (const InjectionCase& c : kCases) {
    const Sent sent = Send(0x2840, c.sync, c.parameter);
    EXPECT_EQ(sent.decoded.error, c.error) << c.name;
    if (c.error == WordError::None || c.error == WordError::Parity) {
      EXPECT_EQ(sent.decoded.value, c.value) << c.name;
      EXPECT_EQ(sent.decoded.sync, c.sync) << c.name;
    }
  }
}

TEST(Wire, LengthChangesShowInTheWordsDuration) {
  EXPECT_EQ(Send(1, Sync::Data, 0).durationTicks, kTicksPerWord);
  EXPECT_EQ(Send(1, Sync::Data, 0xC003).durationTicks, kTicksPerWord - 24);
  EXPECT_EQ(Send(1, Sync::Data, 0xC001).durationTicks, kTicksPerWord - 72);
  EXPECT_EQ(Send(1, Sync::Data, 0xC005).durationTicks, kTicksPerWord + 48);
  EXPECT_EQ(Send(1, Sync::Data, (2 * 5 + 6) | 0x8600).durationTicks, kTicksPerWord - 24);
}

}  // namespace
}  // namespace kbench::wire
