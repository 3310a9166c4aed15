// Gives every board of the bench its bus-controller and remote-terminal modes on the bus line
// its section names.
#include <cstdio>

#include "board/BcEngine.h"
#include "board/RtEngine.h"
#include "kbench/Bench.h"

namespace kbench {

namespace {

int RtAddressOf(const BoardConfig& config) {
  const std::string* text = config.section.Find("rt_address");
  if (!text) return 1;
  const auto n = ParseBenchNumber(*text);
  if (!n || *n > 30) {
    std::fprintf(stderr, "bench: line %d: rt_address = %s is not a terminal address 0..30\n",
                 config.section.line, text->c_str());
    return 1;
  }
  return static_cast<int>(*n);
}

void InstallBusModes(BoardModel& board, const BoardConfig& config, const BenchConfig&) {
  auto line = LineOfBoard(config, board.Index());
  auto bc = std::make_shared<BcEngine>(board, line);
  auto rt = std::make_shared<RtEngine>(board, line, RtAddressOf(config));
  // The hook owns both: they live as long as the board.
  board.SetBusControllerHook([bc, rt](BoardModel&, std::uint16_t value) { bc->OnCommand(value); });
}

const bool kInstalled = [] {
  AddBoardInstaller("bus-modes", InstallBusModes);
  return true;
}();

}  // namespace

}  // namespace kbench
