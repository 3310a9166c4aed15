// The board's protocol tester: when the host writes 2 into the command register it runs the
// tester program from the tester-memory address in register 4, entry by entry, in simulated
// time, on the board's bus; a write of 1 resets it. It leaves, as the host reads them:
//   - for each wait entry, the received words as (value, status) pairs in the response area,
//     the list ended by a (0, 0) pair, and the list's address in the entry's result word;
//   - every word on the bus as a (word, id) pair from RAM 0, the number of RAM words used in
//     register 10;
//   - the busy bits (0 and 3) of register 1 clear, unless the program has no end mark.
//
// Entries (the tester's code bits: 6-15 the dead time before the word in quarter microseconds,
// bit 4 set: no parameter word, bit 3 command/status sync (clear: data sync), bit 2 channel B):
//   0xFFC0                                  end mark
//   code&7 == 7: code, window, result word  wait window quarter microseconds for an answer
//   code&7 == 1: code, result word          wait with the default window (14 us)
//   0x13, 0x30, 0xFFD0, each with a value   control: marker, marker, stop
//   any other code: code, [parameter], value   a word; the parameter is an injection (wire/)
// A word starts its dead time after the end of the word before on its channel; on the other
// channel it may start 2.5 us (2 us with a parameter word) after the start of the word before,
// so interleaved messages overlap. An answer's first word must start within 14 us (or a shorter
// window) after the tester's last word on its channel; each further word within 14 us after the
// word before; an answer keeps to the channel of its first word, and answers no wait has taken
// stay for the next wait. The wait lasts its window, or the answer when that runs longer.
// Status and id bits: 0x8 command/status sync, 0x2 data sync, 0x4 channel B, 0x10 error;
// bits 10-15 of a received status word: the response time in us when it lies within 4.0 to 12.0
// (0 otherwise). A monitor id has besides 0x1 set unless the word belongs to a mode-code
// message and 0x20 set unless it belongs to a broadcast message (as the tester's last command
// words on its channel say), and in bits 8-15 the dead time before the word in half us (up to
// 255).
// The response area is the upper three quarters of the first 64K words of RAM, the monitor the
// lower quarter; a list that finds no room points at the last RAM pair, which stays (0, 0).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kbench/BoardModel.h"
#include "kbench/Bus.h"
#include "kbench/RemoteTerminal.h"
#include "kshared/BoardRegisters.h"
#include "kshared/FrameControlCodes.h"
#include "kshared/StoredWordId.h"

namespace kbench {

class ProtocolTester {
 public:
  static constexpr std::uint16_t kEndMark = kshared::frame_control::kStop;
  static constexpr std::uint16_t kBusyBits = kshared::board_register::kBusyBits;
  // The identification it stores beside each word, as the adapter library reads it.
  static constexpr std::uint16_t kStatusCommandSync = kshared::word_id::kIdCommandSync;
  static constexpr std::uint16_t kStatusDataSync = kshared::word_id::kIdDataSync;
  static constexpr std::uint16_t kStatusChannelB = kshared::word_id::kIdChannelB;
  static constexpr std::uint16_t kStatusError = kshared::word_id::kIdError;
  static constexpr std::uint16_t kIdNotModeCode = kshared::word_id::kIdNotModeCode;
  static constexpr std::uint16_t kIdNotBroadcast = kshared::word_id::kIdNotBroadcast;

  ProtocolTester(BoardModel& board, const std::vector<TerminalConfig>& terminals);

  // The board's command hook.
  void OnCommand(std::uint16_t value);
  void Run();
  void Reset();

  std::vector<std::unique_ptr<RemoteTerminal>>& Terminals() { return terminals_; }

  // Where the board keeps what the tester stores.
  std::uint32_t MonitorWords() const { return monitorWords_; }
  std::uint32_t ResponseBase() const { return responseBase_; }

  // What the last run did, in simulated bus time.
  struct RunStats {
    wire::Tick busTicks = 0;
    std::size_t words = 0;
    std::size_t entries = 0;
    bool ended = false;  // the end mark was reached
  };
  const RunStats& LastRun() const { return stats_; }
  // The bus time of every run since the tester was made (a test runs many frames).
  wire::Tick TotalBusTicks() const { return totalBusTicks_; }

 private:
  void Word(std::uint16_t code, std::uint16_t parameter, std::uint16_t value, bool hasParameter);
  void Wait(wire::Tick window, std::uint32_t resultWord);
  void Observe(const wire::BusWord& w);
  void ObserveAnswer(const wire::BusWord& w);   // a word another station sent
  void NoteEnd(wire::Tick end);                 // among the recent ends
  void Monitor(const wire::BusWord& w, int c);  // the word's pair, while the monitor has room
  void PutPair(std::uint16_t value, std::uint16_t status);

  BoardModel& board_;
  Bus bus_;
  std::vector<std::unique_ptr<RemoteTerminal>> terminals_;
  std::uint32_t monitorWords_;
  std::uint32_t responseBase_;
  std::uint32_t responseEnd_;  // the last pair of RAM stays (0, 0) for lists that find no room

  wire::Tick cursor_ = 0;   // when the tester may act next
  bool afterWord_ = false;  // the tester's last act was a word (not a wait)
  std::uint32_t monitorUsed_ = 0;
  std::vector<std::uint16_t> monitor_;    // the run's monitor pairs, stored when it ends
  std::vector<std::uint16_t> responses_;  // the response area from responseBase_
  std::vector<std::uint16_t> program_;    // the block of the program read last
  // The result words of the run's waits, in the order the waits wrote them, stored when it
  // ends (the tester never reads them back as program).
  std::vector<BoardModel::TesterWrite> resultWords_;
  wire::Tick monitorLastEnd_ = 0;
  // Per channel, what the message of the tester's last command words is, for the monitor ids
  // of its words; whether the word the monitor took last on the channel was such a command.
  bool modeCodeMessage_[2] = {false, false};
  bool broadcastMessage_[2] = {false, false};
  bool lastWasTesterCommand_[2] = {false, false};
  // The id bits every word on the channel carries for now: the channel and the message's kind.
  std::uint16_t idBits_[2] = {0, 0};
  std::uint16_t MessageIdBits(int c) const;
  std::uint32_t responseNext_ = 0;
  bool overflow_ = false;

  bool Candidate(const wire::BusWord& w) const;
  // Takes an answer's word into the wait's list; previousEnd: when the word before it ended.
  void Take(const wire::BusWord& w, wire::Tick previousEnd);
  // When the latest of the recent words that had ended by start ended (0: none).
  wire::Tick EndBefore(wire::Tick start) const;

  bool waiting_ = false;  // a wait is gathering an answer
  // Per channel: an answer may start from the end of the tester's last word on that channel
  // since the last wait (interleaved messages), else from the end of its last act, and must
  // start before the limit. The first word taken binds the answer to its channel.
  wire::Tick waitFrom_[2] = {0, 0};
  wire::Tick waitLimit_[2] = {0, 0};
  int waitChannel_ = -1;
  wire::Tick segmentEnd_[2] = {-1, -1};
  std::vector<wire::BusWord> unclaimed_;  // answers no wait has taken since the tester's last word
  std::vector<wire::BusWord> earlier_;    // a wait's view of them (its buffer kept between waits)
  wire::Tick lastTakenEnd_ = 0;
  wire::Tick lastTesterEnd_ = 0;
  wire::Tick recentEnds_[8] = {};  // ends of the last words delivered, for response times
  wire::Tick recentMax_ = 0;       // the latest of them
  std::size_t recentNext_ = 0;
  bool stored_ = true;  // the current list fits
  RunStats stats_;
  wire::Tick totalBusTicks_ = 0;
};

// The tester of the board with that device index, while the bench holds it (tests, benchmarks).
std::shared_ptr<ProtocolTester> TesterOfBoard(int index);

}  // namespace kbench
