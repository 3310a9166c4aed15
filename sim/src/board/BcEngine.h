// The board in bus-controller mode: on a start (2 in the command register) it walks the
// active command stack of area A (area B while register 1 bit 13 is set) from the stack
// pointer word, message by message until the message counter (0xFFFF - messages left) runs
// out, and sends each message block's message on its bus line. For each entry it writes the
// block status word (word 0) and the time tag in microseconds (word 1); into the block it
// writes the looped-back word, the status words and the data words received. The next
// message starts the entry's gap time (microseconds) after the start of this one, and at
// least 4 us after its last word. With register 1 bit 8 set the pointer and counter are put
// back to their initial words (pointer word + 2 and + 3) at the end, so the next start runs
// the frame again.
//
// Control word: bits 0-2 the block kind (0 plain, 1 terminal to terminal, 2 broadcast,
// 3 broadcast terminal to terminal, 4 mode code, 6 broadcast mode code), bit 7 bus B.
// Block status word: 0x8000 end of message, 0x2000 bus B, 0x1000 an error below, 0x0800 the
// status word has bits 0-10 set, 0x0400 format error (status address), 0x0200 no response,
// 0x0100 looped-back word wrong, 0x0010 good data transfer, 0x0004 word count, 0x0002 sync,
// 0x0001 invalid word.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board/BusLine.h"
#include "kbench/BoardModel.h"

namespace kbench {

class BcEngine {
 public:
  BcEngine(BoardModel& board, std::shared_ptr<BusLine> line);

  // The board's bus-controller hook: 2 runs the active stack, 1 resets.
  void OnCommand(std::uint16_t value);
  void Run();

  struct RunStats {
    int messages = 0;
    wire::Tick busTicks = 0;
  };
  const RunStats& LastRun() const { return stats_; }

 private:
  // Runs the message of the entry at RAM address entry from start; answers when the bus is
  // free for the next one.
  wire::Tick Message(std::uint32_t entry, wire::Tick start);

  BoardModel& board_;
  std::shared_ptr<BusLine> line_;
  std::uint32_t clockUs_ = 0;         // the board's time-tag clock at the start of a run
  std::vector<wire::BusWord> heard_;  // words delivered since the message began
  RunStats stats_;
};

}  // namespace kbench
