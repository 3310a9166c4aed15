// The bus cable that boards of the bench share: the bus itself, the remote-terminal models on
// it and the boards that play a terminal there. Boards whose sections name the same line
// ("bus = name") share one, so a board in bus-controller mode talks to another board in
// remote-terminal mode; a board without the key has a line of its own. The terminals of a line
// are those of the first board on it (later boards add only terminal sections they name).
//
// The protocol tester keeps its own bus with its own copies of the board's terminals.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kbench/Bench.h"
#include "kbench/Bus.h"
#include "kbench/RemoteTerminal.h"

namespace kbench {

class BusLine {
 public:
  explicit BusLine(const std::vector<TerminalConfig>& terminals);
  BusLine(const BusLine&) = delete;
  BusLine& operator=(const BusLine&) = delete;

  Bus& TheBus() { return bus_; }
  // One run on the line at a time (a board's run reaches the other boards' RAM through it).
  std::recursive_mutex& RunMutex() { return runMutex_; }
  void AddStation(BusStation* station);
  void RemoveStation(BusStation* station);
  void AddTerminals(const std::vector<TerminalConfig>& terminals);
  // A source number for a station no other station on the line has.
  int NewSource();
  std::vector<std::unique_ptr<RemoteTerminal>>& Terminals() { return terminals_; }

 private:
  Bus bus_;
  std::recursive_mutex runMutex_;
  std::vector<std::unique_ptr<RemoteTerminal>> terminals_;
  int nextSource_ = 1;
};

// The line a board's configuration names (created on first use; kept while boards hold it).
std::shared_ptr<BusLine> LineOfBoard(const BoardConfig& config, int boardIndex);

}  // namespace kbench
