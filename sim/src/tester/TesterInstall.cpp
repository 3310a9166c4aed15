// Puts a protocol tester, with the terminals the bench file names, on every board that has
// tester memory.
#include <map>
#include <mutex>

#include "kbench/Bench.h"
#include "kbench/ProtocolTester.h"

namespace kbench {

namespace {

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::map<int, std::weak_ptr<ProtocolTester>>& Registry() {
  static std::map<int, std::weak_ptr<ProtocolTester>> testers;
  return testers;
}

void InstallTester(BoardModel& board, const BoardConfig& config, const BenchConfig&) {
  // A board without tester memory gets neither a tester nor a registry entry, so TesterOfBoard
  // answers null for it.
  if (board.Geometry().testerWords == 0) return;
  std::vector<BenchProblem> problems;
  auto tester = std::make_shared<ProtocolTester>(board, TerminalsOf(config, &problems));
  for (const BenchProblem& p : problems) Bench::Instance().ReportProblem(p);
  // The registry holds only a weak pointer, so the tester lives on through the copy this hook
  // captures.
  board.SetCommandHook([tester](BoardModel&, std::uint16_t value) { tester->OnCommand(value); });
  std::lock_guard lock(RegistryMutex());
  Registry()[board.Index()] = tester;
}

// The initialiser runs for its side effect: the installer is registered during static
// initialisation, with no call from elsewhere.
const bool kInstalled = [] {
  AddBoardInstaller("protocol-tester", InstallTester);
  return true;
}();

}  // namespace

std::shared_ptr<ProtocolTester> TesterOfBoard(int index) {
  std::lock_guard lock(RegistryMutex());
  auto it = Registry().find(index);
  return it == Registry().end() ? nullptr : it->second.lock();
}

}  // namespace kbench
