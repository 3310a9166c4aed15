// What a simulated remote terminal answers, as the bench file configures it. A board's
// terminals are the sections named "terminal" (or "terminal 2" ...) that follow the board's
// section; a board without any gets one compliant terminal at address 1.
//
//   [terminal]
//   present = 1               0: nothing answers on this bus
//   address = 1
//   rx = 1-30                 subaddresses that accept data (lists and ranges)
//   tx = 1-30                 subaddresses that transmit
//   broadcast = 1-30          subaddresses that accept broadcast data; empty: no broadcast
//   rx_counts = 1-32          legal word counts (for every subaddress) ...
//   tx_counts = 1-32
//   rx_counts.5 = 1-4         ... or for one subaddress
//   mode_codes = 1-8, 16-21   mode codes it carries out; others answer with ME
//   broadcast_mode_codes = 1, 3-8, 17, 20, 21
//   status_flags = 0          status bits it reports (0x200 instrumentation, 0x100 service
//                             request, 0x4 subsystem, 0x2 bus control accepted, 0x1 terminal)
//   response_us = 8           response time, mid-parity to mid-sync (4 to 12 is compliant; the
//                             answer starts on the nearest tick of 1/24 us)
//   max_data_gap_us = 2       a longer gap between data words is a message error
//   data.3 = 0x1111, 0x2222   data it transmits from subaddress 3 (received data replaces it)
//   vector = 0                data word of "transmit vector word"
//   bit_word = 0              data word of "transmit built-in-test word"
// Fault knobs, each making it wrong in one way:
//   no_response = 1, wrong_address = 7, word_count_delta = -1 (or 2), parity_error = 1,
//   manchester_error = 1 (in its status word), busy = 1, stuck_set = 0x1, stuck_clear = 0x0,
//   other_channel = 1 (answers on the channel the command did not come on);
//   a late or early response is response_us outside 4 to 12 (12.1 is late, 3.9 early).
// Protocol fault knobs, each breaking one rule a protocol test checks:
//   illegal_no_me = 1         an illegal command is answered without ME (still no data)
//   no_bcr = 1                a broadcast is taken but BCR is not reported after it
//   answer_broadcast = 1      a broadcast command is answered with a status word
//   ignore_supersede = 1      a new command to it while a message is unfinished ends that
//                             message (ME) but is itself not carried out nor answered
//   answer_invalid_command = 1  a command word received with an error (parity, Manchester,
//                             bit count; any whose sync still reads as a command's) is carried
//                             out and answered as a valid one
//   keep_error_data = 1       the words of a receive message in error replace the data
//   accept_extra_words = 1    data words past the commanded count are ignored: the message
//                             is taken and answered (the answer meets the extra word), no ME
//   min_gap_us = 8            it takes no command sooner than this after the last word on
//                             its bus (mid-parity to mid-sync), where a controller may leave 4
//   mode_faults = 3, 4, 5, 8, 16, 17, 18, 20, 21   mode codes carried out wrongly:
//                             3 initiate self-test, 17 synchronize with data, 20 and 21
//                             selected transmitter shutdown and override are rejected
//                             (answered with ME, as if not implemented),
//                             4 transmitter shutdown leaves the other transmitter on,
//                             5 override leaves it shut down, 8 reset leaves a shut-down
//                             transmitter off, 16 sends the vector word inverted, 18 sends the
//                             command word of the current message instead of the last one
// Limits: the fault knobs act only on the messages the limits let through.
//   fault_subaddress = 2      0-30 (default: every subaddress; mode codes count as subaddress 0)
//   fault_channel = 1         0: channel A, 1: channel B, the channel the command came on
//                             (default: both)
// Which knobs take which limit, and the message a limit is judged by:
//   no_response, wrong_address, word_count_delta, parity_error, manchester_error, busy,
//   stuck_set, stuck_clear, other_channel (the answered message: other_channel moves the answers
//   to commands on the limited channel), illegal_no_me, no_bcr, answer_broadcast (the message,
//   broadcast or not), min_gap_us, answer_invalid_command (the command word that comes),
//   ignore_supersede, keep_error_data (the message left unfinished or in error),
//   accept_extra_words (the message the extra word follows): both limits.
//   mode_faults: fault_channel; of fault_subaddress only 0, where mode codes count (any other
//   would leave the knob acting nowhere: the bench file is refused).
//   response_us outside 4 to 12: neither; it times every answer, so a limit beside it is
//   refused (the problem names both lines).
// A message the limits leave out is answered as the compliant terminal answers it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kbench/Bench.h"

namespace kbench {

struct TerminalConfig {
  bool present = true;
  std::uint8_t address = 1;
  std::uint32_t rxSubaddresses = 0x7FFFFFFEu;  // bit n: subaddress n
  std::uint32_t txSubaddresses = 0x7FFFFFFEu;
  std::uint32_t broadcastSubaddresses = 0x7FFFFFFEu;
  std::array<std::uint64_t, 32> rxCounts{};  // bit n: n words (1..32) legal
  std::array<std::uint64_t, 32> txCounts{};
  std::uint32_t modeCodes = 0x003F01FEu;           // 1-8, 16-21
  std::uint32_t broadcastModeCodes = 0x003201FAu;  // 1, 3-8, 17, 20, 21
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
  double minGapUs = 0;  // 0: any gap
  std::uint32_t modeFaults = 0;  // bit n: mode code n carried out wrongly
  int faultSubaddress = -1;      // -1: every subaddress
  int faultChannel = -1;         // -1: both channels

  TerminalConfig();
};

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
