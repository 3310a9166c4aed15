// One test node's program run record by record for the operator's debug dialog. The debugger
// has an interpreter and a display console of its own, so the test's operator requests reach
// the dialog's callback and never the main window's; devices, journal and loader library are
// the registry's, shared with the run machinery, so a debugger is used only while no run is
// active (TotalManager::BeginDebugging holds runs off meanwhile).
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "kengine/Device.h"
#include "kengine/Processor.h"
#include "kshared/CommandRecord.h"

namespace kengine {

class NodeTree;

class StepDebugger {
 public:
  // No node: an empty debugger whose actions all answer 0.
  explicit StepDebugger(NodeTree* node = nullptr);
  ~StepDebugger();
  StepDebugger(const StepDebugger&) = delete;
  StepDebugger& operator=(const StepDebugger&) = delete;

  // Installs the operator callback on the debugger's own console; false for none.
  bool SetOutput(OperatorCallback output);

  // One record; the program counter afterwards (0 when nothing was built).
  std::uint32_t Step();
  // Runs up to the next breakpoint the counter reaches (a loop's jump back included), stopping
  // on its line before executing it, or at the first line past the next breakpoint above the
  // counter; never executes the stop record (the last one) and ends where the test stops itself.
  std::uint32_t RunToBreakpoint();
  // Ends the debugging: the program goes; the index of the stop record.
  std::uint32_t Finish();
  // The program still stands somewhere in its records and has not stopped.
  bool IsRunning();

  bool AddBreakpoint(std::uint32_t index);
  bool RemoveBreakpoint(std::uint32_t index);
  const std::set<std::uint32_t>& Breakpoints() const { return breakpoints_; }

  bool IsLoaded() const { return loaded_; }
  NodeTree* Node() const { return node_; }
  std::uint32_t Position() const { return position_; }
  // The number of records as built (the stop record is the last).
  std::uint32_t Count() const { return count_; }
  // The records as built: still there after the test has ended and its program is freed.
  const std::vector<kshared::CommandRecord>& Listing() const { return listing_; }
  Processor& Interpreter() { return interpreter_; }
  VariableStore& Variables() { return interpreter_.Variables(); }

 private:
  bool Load();
  std::uint32_t NextTarget();
  // The interpreter still has records to clock (not freed by the end of the test).
  bool HasProgram() { return interpreter_.GetOrder().Current() != nullptr; }

  NodeTree* node_ = nullptr;
  Processor interpreter_;
  Console console_{TypeDevice(kshared::Display)};
  std::uint32_t position_ = 0;
  std::uint32_t target_ = 0;
  std::uint32_t count_ = 0;
  bool loaded_ = false;
  std::set<std::uint32_t> breakpoints_;
  std::vector<kshared::CommandRecord> listing_;
};

}  // namespace kengine
