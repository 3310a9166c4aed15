// A word as the bus carried it (what every listener sees once the word is complete) and a word
// that a station asks the bus to carry.
#pragma once

#include <cstdint>

#include "kbench/WireWord.h"

namespace kbench::wire {

using Tick = std::int64_t;  // 1/24 us since the start of a tester run

// A word's channel, as an index of per-channel state.
inline constexpr int kChannelIndexA = 0;
inline constexpr int kChannelIndexB = 1;

struct BusWord {
  BusWord() = default;
  // Every field at once: a word in flight is made in its place (not all compilers the project
  // is checked with make an aggregate from parentheses).
  BusWord(std::uint16_t v, Sync s, WordError e, int ch, Tick st, Tick en, int src, Tick previous,
          Tick answer)
      : value(v),
        sync(s),
        error(e),
        channel(ch),
        start(st),
        end(en),
        source(src),
        previousEnd(previous),
        answerStart(answer) {}

  std::uint16_t value = 0;  // as decoded by the receivers
  Sync sync = Sync::Data;
  WordError error = WordError::None;
  int channel = kChannelIndexA;
  Tick start = 0;
  Tick end = 0;
  int source = 0;        // the station that sent it
  Tick previousEnd = 0;  // end of the word the bus carried before (set by the tester)
  // For the words of an answer that gives way to a busy bus: when the answer begins (-1: none).
  Tick answerStart = -1;
  bool Valid() const { return error == WordError::None; }
};

struct Outgoing {
  std::uint16_t value = 0;
  Sync sync = Sync::Data;
  std::uint16_t injection = 0;  // parameter word, 0 for a clean word
  int channel = kChannelIndexA;
  Tick start = 0;                // ignored when followsPrevious
  bool followsPrevious = false;  // starts where the previous word of the same answer ends
  // The first word of an answer from a station that listens before it answers: the answer is
  // not begun when another station has taken the channel by then.
  bool yields = false;
};

}  // namespace kbench::wire
