// The board in remote-terminal mode (register 1 bit 15 set, bit 14 clear): a station on its
// bus line that answers commands to its address (the board section's "rt_address", 1 by
// default) and broadcasts, from the tables in its adapter RAM:
//   - table A, or B while register 1 bit 13 is set: the lookup pointer of the subaddress and
//     direction names the buffer; with control words (register 2 bit 1) the subaddress control
//     word gives a circular buffer's size (the pointer moves on by the words of each message)
//     or, in bit 15, receive double buffering (register 2 bit 12 without control words): the
//     pointer moves to the other half after each message received;
//   - the illegal-command table (while register 7 bit 7 is clear): an illegal command is
//     answered with ME and no data, its data are not stored;
//   - the subaddress bits (register 7 bit 15 and register 2 bit 13): the terminal answers busy
//     and moves no data;
//   - the mode-code data words (transmitted for mode codes 16 and 19, stored for 17, 20, 21)
//     and the mode-code bits (a set bit raises the board's interrupt).
// Every message takes the next entry of the command stack from the stack pointer word of the
// same area (0x100, or 0x104): block status word, time tag (microseconds), data pointer (for a
// mode code with a data word, the word itself while register 7 bit 0 is set), command word.
// The pointer moves on when the message begins and wraps within the stack size of register 7.
// Block status word: 0x8000 complete, 0x4000 in progress, 0x2000 bus B, 0x1000 error,
// 0x0800 terminal to terminal, 0x0400 format error, 0x0080 circular buffer wrapped,
// 0x0040 illegal command, 0x0020 word count error, 0x0004 answered busy.
#pragma once

#include <cstdint>
#include <memory>

#include "board/BusLine.h"
#include "kbench/BoardModel.h"

namespace kbench {

class RtEngine : public BusStation {
 public:
  RtEngine(BoardModel& board, std::shared_ptr<BusLine> line, int address);
  ~RtEngine() override;
  RtEngine(const RtEngine&) = delete;
  RtEngine& operator=(const RtEngine&) = delete;

  void OnWord(const wire::BusWord& word, std::vector<wire::Outgoing>& out) override;
  int Source() const override { return source_; }
  int Address() const { return address_; }

 private:
  enum class Phase { Idle, Data, AwaitStatus };
  struct Message {
    std::uint16_t command = 0;
    int channel = 0;
    std::uint32_t entry = 0;    // RAM address of its stack entry
    std::uint32_t pointer = 0;  // where its data go or come from
    std::uint32_t lookup = 0;   // its lookup word, 0 for mode codes
    std::uint32_t ring = 0;     // circular buffer size, 0 for none
    bool doubleBuffer = false;
    int expected = 0;
    int received = 0;
    bool broadcast = false, transmit = false, mode = false;
    bool illegal = false, busy = false;
    bool rtToRt = false;
    int transmitter = -1;
    std::uint16_t flags = 0;  // block status bits gathered so far
    wire::Tick lastEnd = 0;
  };

  bool Online() const;
  void Begin(const wire::BusWord& w, std::vector<wire::Outgoing>& out);
  void DataWord(const wire::BusWord& w, std::vector<wire::Outgoing>& out);
  void Finish(wire::Tick end, std::vector<wire::Outgoing>& out);
  void Abandon(std::uint16_t why);
  void Complete(std::uint16_t flags);
  std::uint32_t Data(std::uint32_t i) const;  // address of data word i of the message
  std::uint16_t Status() const;

  BoardModel& board_;
  std::shared_ptr<BusLine> line_;
  const int address_;
  const int source_;
  Phase phase_ = Phase::Idle;
  Message msg_;
  bool me_ = false, bcr_ = false;
  std::uint16_t lastStatus_ = 0;
  std::uint16_t lastCommand_ = 0;
};

}  // namespace kbench
