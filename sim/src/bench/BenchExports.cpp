// The plain-name exports through which the platform attaches the bench, and through which
// tests that load the bench at run time reconfigure it.
#include <algorithm>
#include <cstring>
#include <string>

#include "driver/SimDriver.h"
#include "kbench/Bench.h"
#include "kbench/UsbLink.h"

extern "C" {

// Builds the bench and registers the simulated driver under its device names.
void KestrinBenchAttach() {
  kbench::Bench::Instance().EnsureBuilt();
  kbench::RegisterSimulatedDriver();
}

// Rebuilds the bench from the named file (null: KESTRIN_BENCH, bench.ini or the built-in bench).
// Answers the number of boards (USB adapters not counted); -1 while a board or adapter is open, -2 when the file cannot be read.
int KestrinBenchReload(const char* benchFile) {
  if (kbench::SimulatedDriverInUse() || kbench::SimulatedUsbInUse()) return -1;
  kbench::BenchConfig config;
  if (benchFile) {
    auto file = kbench::ReadBenchFile(benchFile);
    if (!file) return -2;
    config = kbench::BenchConfigFromFile(std::move(*file));
  } else {
    config = kbench::LoadBenchConfig();
  }
  kbench::ResetSimulatedDriver();
  kbench::ResetSimulatedUsb();
  kbench::Bench::Instance().Build(std::move(config));
  kbench::ResetSimulatedDriver();
  kbench::ResetSimulatedUsb();
  return kbench::Bench::Instance().BoardCount();
}

// The problems of the bench file in use, one whole text per line: copied into buffer
// (size bytes, always ended with a zero when size > 0, cut to fit); answers the length of the
// whole text, so a caller can ask again with room for it.
int KestrinBenchProblems(char* buffer, int size) {
  std::string text;
  for (const std::string& problem : kbench::Bench::Instance().Problems()) text += problem + "\n";
  if (buffer && size > 0) {
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::size_t copied = std::min(room, text.size());
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  return static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
}

// Signals board i's interrupt, as the board does when its program asks for one.
void KestrinBenchRaiseInterrupt(int board) {
  if (kbench::BoardModel* b = kbench::Bench::Instance().Board(board)) b->RaiseInterrupt();
}

}  // extern "C"
