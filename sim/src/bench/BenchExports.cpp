// The plain-name exports through which the platform attaches the bench, and through which
// tests that load the bench at run time reconfigure it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/SimDriver.h"
#include "kbench/Bench.h"
#include "kbench/TerminalConfig.h"
#include "kbench/UsbLink.h"
#include "kplatform/Path.h"

namespace {

// Copies text into buffer (size bytes, always ended with a zero when size > 0, cut to fit);
// the length of the whole text, so a caller can ask again with room for it.
int CopyOut(const std::string& text, char* buffer, int size) {
  if (buffer && size > 0) {
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::size_t copied = std::min(room, text.size());
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  return static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
}

// The addresses of the terminals that answer on one board's bus.
std::string TerminalAddresses(const kbench::BoardConfig& board) {
  const std::vector<kbench::TerminalConfig> terminals = kbench::TerminalsOf(board, nullptr);
  if (terminals.empty()) return "оконечных устройств нет";
  std::string text = terminals.size() == 1 ? "оконечное устройство по адресу "
                                           : "оконечные устройства по адресам ";
  for (std::size_t i = 0; i < terminals.size(); ++i)
    text += (i ? ", " : "") + std::to_string(terminals[i].address);
  return text;
}

}  // namespace

extern "C" {

// Builds the bench and registers the simulated driver under its device names.
void KestrinBenchAttach() {
  kbench::Bench::Instance().EnsureBuilt();
  kbench::RegisterSimulatedDriver();
}

// Rebuilds the bench from the named file (null: KESTRIN_BENCH, bench.ini or the built-in bench).
// Answers the number of boards (USB adapters not counted); -1 while a board or adapter is open, -2
// when the file cannot be read.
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
  return CopyOut(text, buffer, size);
}

// The operator's line naming the bench in use: its file (or the built-in bench) and the
// addresses of the terminals on each board's bus; copied as KestrinBenchProblems copies.
int KestrinBenchDescription(char* buffer, int size) {
  kbench::Bench& bench = kbench::Bench::Instance();
  const std::string& source = bench.Configuration().source;
  std::string text = "Стенд: " + (source.empty() ? std::string("стенд по умолчанию")
                                                 : "файл стенда " + platform::NativePath(source));
  const int boards = bench.BoardCount();
  if (boards == 0) text += "; плат нет";
  for (int i = 0; i < boards; ++i) {
    const kbench::BoardConfig* board = bench.Config(i);
    if (!board) continue;
    text += boards == 1 ? "; " : "; плата " + std::to_string(i + 1) + " - ";
    text += TerminalAddresses(*board);
  }
  return CopyOut(text, buffer, size);
}

// Signals board i's interrupt, as the board does when its program asks for one.
void KestrinBenchRaiseInterrupt(int board) {
  if (kbench::BoardModel* b = kbench::Bench::Instance().Board(board)) b->RaiseInterrupt();
}

}  // extern "C"
