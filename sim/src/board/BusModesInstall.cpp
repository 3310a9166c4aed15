// Gives every board of the bench its bus-controller and remote-terminal modes on the bus line
// its section names.
#include "board/BcEngine.h"
#include "board/RtEngine.h"
#include "kbench/Bench.h"

namespace kbench {

namespace {

int RtAddressOf(const BoardConfig& config) {
  const BenchEntry* entry = config.section.FindEntry("rt_address");
  if (!entry) return 1;
  const auto n = ParseBenchNumber(entry->value);
  if (!n || *n > 30) {  // 31 is the broadcast address
    Bench::Instance().ReportProblem({entry->line, entry->key, NumberProblem(entry->value, 30)});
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
