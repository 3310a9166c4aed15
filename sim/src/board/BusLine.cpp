#include "board/BusLine.h"

#include <map>
#include <mutex>

#include "kbench/Bench.h"

namespace kbench {

BusLine::BusLine(const std::vector<TerminalConfig>& terminals) { AddTerminals(terminals); }

void BusLine::AddStation(BusStation* station) {
  std::lock_guard lock(runMutex_);
  bus_.AddTerminal(station);
}

void BusLine::RemoveStation(BusStation* station) {
  std::lock_guard lock(runMutex_);
  bus_.RemoveStation(station);
}

void BusLine::AddTerminals(const std::vector<TerminalConfig>& terminals) {
  std::lock_guard lock(runMutex_);
  for (const TerminalConfig& c : terminals) {
    terminals_.push_back(std::make_unique<RemoteTerminal>(c, NewSource()));
    bus_.AddTerminal(terminals_.back().get());
  }
}

int BusLine::NewSource() {
  std::lock_guard lock(runMutex_);
  return nextSource_++;
}

std::shared_ptr<BusLine> LineOfBoard(const BoardConfig& config, int boardIndex) {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<BusLine>> lines;
  std::vector<BenchProblem> problems;
  const std::string* named = config.section.Find("bus");
  const std::string name =
      named && !named->empty() ? *named : "board " + std::to_string(boardIndex);
  std::unique_lock lock(mutex);
  std::shared_ptr<BusLine> line = lines[name].lock();
  if (!line) {
    line = std::make_shared<BusLine>(TerminalsOf(config, &problems));
    lines[name] = line;
  } else {
    bool ownSections = false;
    for (const BenchSection& s : config.attached) ownSections |= s.IsTerminal();
    if (ownSections) line->AddTerminals(TerminalsOf(config, &problems));
  }
  // Reported outside the lines' lock: the bench takes its own lock for them.
  lock.unlock();
  for (const BenchProblem& p : problems) Bench::Instance().ReportProblem(p);
  return line;
}

}  // namespace kbench
