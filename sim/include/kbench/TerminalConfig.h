// What a simulated remote terminal answers, as the bench file configures it. A board's
// terminals are the sections named "terminal" (or "terminal 2" ...) that follow the board's
// section; a board without any gets one compliant terminal at address 1.
//
//   [terminal]
//   address = 1
//   rx = 1-30                 lists of numbers and ranges
//   rx_counts.5 = 1-4         a key with a subaddress after the dot
//   busy = 1                  a fault knob: wrong in one way
//   fault_subaddress = 2      the limits: the fault knobs act only on the messages they let
//   fault_channel = 1         through (mode codes count as subaddress 0; the channel is the
//                             one the command came on)
//
// Every key, the values it takes, an example, and for a fault knob the limits it keeps to are
// one row of the table kTerminalKeys in sim/src/terminal/TerminalConfig.cpp, documented there;
// TerminalKeys() answers it. A limit beside a knob whose row says it cannot keep to it is
// refused (the problem names both lines). A message the limits leave out is answered as the
// compliant terminal answers it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kbench/Bench.h"
#include "kbench/StatusAndModeCodes.h"

namespace kbench {

struct TerminalConfig {
  bool present = true;
  std::uint8_t address = 1;
  std::uint32_t rxSubaddresses = 0x7FFFFFFEu;  // bit n: subaddress n
  std::uint32_t txSubaddresses = 0x7FFFFFFEu;
  std::uint32_t broadcastSubaddresses = 0x7FFFFFFEu;
  std::array<std::uint64_t, 32> rxCounts{};  // bit n: n words (1..32) legal
  std::array<std::uint64_t, 32> txCounts{};
  std::uint32_t modeCodes = command::DefaultModeCodes();  // bit n: mode code n
  std::uint32_t broadcastModeCodes = command::DefaultBroadcastModeCodes();
  std::uint16_t statusFlags = 0;
  double responseUs = 8.0;
  double maxDataGapUs = 2.0;
  std::array<std::array<std::uint16_t, 32>, 32> data{};
  std::uint16_t vectorWord = 0;
  std::uint16_t bitWord = 0;

  bool noResponse = false;
  int wrongAddress = -1;  // -1: its own
  int wordCountDelta = 0;
  bool parityError = false;
  bool manchesterError = false;
  bool busy = false;
  std::uint16_t stuckSet = 0;
  std::uint16_t stuckClear = 0;
  bool otherChannel = false;

  bool illegalNoMe = false;
  bool noBcr = false;
  bool answerBroadcast = false;
  bool ignoreSupersede = false;
  bool answerInvalidCommand = false;
  bool keepErrorData = false;
  bool acceptExtraWords = false;
  double minGapUs = 0;           // 0: any gap
  std::uint32_t modeFaults = 0;  // bit n: mode code n carried out wrongly
  int faultSubaddress = -1;      // -1: every subaddress
  int faultChannel = -1;         // -1: both channels

  TerminalConfig();
  bool operator==(const TerminalConfig&) const = default;
};

// Which limits a key keeps to when it spoils the answers.
enum class KnobLimits : std::uint8_t {
  kNotAKnob,   // the compliant terminal's own keys and the limits themselves
  kBoth,       // fault_subaddress and fault_channel
  kModeCodes,  // fault_channel, and of fault_subaddress only 0, where the mode codes count
  kNeither,    // it acts on every answer: a limit beside it is refused
};

class TerminalKeyReader;

// One key of a [terminal] section.
struct TerminalKey {
  const char* name;
  // Reads the entry's value into its field (subaddress: N of name.N, else -1), or reports the
  // problem and keeps the field.
  void (*read)(TerminalKeyReader&, const BenchEntry&, int subaddress, TerminalConfig&);
  KnobLimits limits;
  const char* example;        // a value the key takes; for a knob, one that turns it on
  bool bySubaddress = false;  // also given as name.N for subaddress N
  // For kModeCodes and kNeither: whether the configuration makes the knob act.
  bool (*acts)(const TerminalConfig&) = nullptr;
  const char* acting = nullptr;  // for kNeither: what acts on every answer, for its problem
};

// Every key of a [terminal] section, in the order their refused limits are reported.
std::span<const TerminalKey> TerminalKeys();

// Keys not understood and values out of range are reported in problems, the default kept; a
// limit that a knob of the section cannot take is reported, the section kept as written.
TerminalConfig ParseTerminalSection(const BenchSection& section,
                                    std::vector<BenchProblem>* problems);
// One terminal per address 0..31 at most stands on a bus.
inline constexpr std::size_t kMaxTerminals = 32;
// The terminals on one board's bus (absent ones left out; past kMaxTerminals, a problem).
std::vector<TerminalConfig> TerminalsOf(const BoardConfig& board,
                                        std::vector<BenchProblem>* problems);
// Whether a terminal with this response_us answers within the standard's 4 to 12 us, as the
// terminal model times its answer (to the tick).
bool ResponseTimeCompliant(double responseUs);

}  // namespace kbench
