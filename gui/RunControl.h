// What the operator interface asks of the engine's run controller. The main window, the run
// sequencer and the callbacks talk to this interface only, so the engine's `TotalManager`
// plugs in behind it in one place (AppContext::manager).
#pragma once

#include <cstdint>
#include <string>

#include "kshared/CommandRecord.h"

namespace kengine {
class NodeTree;
}  // namespace kengine

namespace kgui {

// The engine's call into the operator interface for every display command of a running test.
using OperatorOutput = int (*)(kshared::CommandRecord* record);

// Project-load codes.
enum LoadCode : int { kLoaded = 0, kProjectFailed = 1, kProcessorFailed = 2, kDevicesFailed = 3,
                      kLoaderFailed = 4, kLoadException = 5 };
// Run states (GetStatus) and RunNode answers.
enum RunStatus : int { kIdle = 0, kRunning = 1, kPaused = 2, kStopped = 4 };
enum RunAnswer : int { kDone = 0, kNotRunnable = 1, kBusy = 2, kNotBuilt = 3, kNotStarted = 4,
                       kStoppedByOperator = 5 };

class RunControl {
 public:
  virtual ~RunControl() = default;

  // Loads the project with its devices and loader; 0 or a load code. On any code but 0 no
  // project is loaded afterwards.
  virtual int LoadProject(const std::string& path) = 0;
  // Loads the project document alone (no devices, no loader library); false when unreadable.
  virtual bool LoadDocument(const std::string& path) = 0;
  // Writes the current project (requires one); false when the file cannot be written.
  virtual bool SaveProject(const std::string& path) = 0;
  virtual void SetWorkFolder(const std::string& folder) = 0;
  virtual std::string GetWorkFolder() const = 0;
  virtual bool SetConsoleOutput(OperatorOutput output) = 0;
  virtual std::string GetCurrentName() const = 0;
  virtual int GetStatus() const = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  // The operator starts a run: a stop left over from an earlier one must not end it.
  virtual void BeginRun() {}
  // Runs one node's test on the engine's worker and waits for its end.
  virtual int RunNode(kengine::NodeTree* node) = 0;

  // The opened device of the code's kind and sub-kind with this instance: its name.
  virtual bool FindOpenedDevice(std::uint32_t code, int instance, std::string* name) const = 0;
  // The display name of a device type code.
  virtual std::string DeviceTypeName(std::uint32_t code) const = 0;
};

// Loads the project document alone (no devices, no loader library) through the registry and
// runs nothing (RunNode answers "not started"): the base of scripted run controls in tests.
// The program runs on EngineRunControl.
class ProjectOnlyRunControl : public RunControl {
 public:
  int LoadProject(const std::string& path) override;
  bool LoadDocument(const std::string& path) override { return LoadProject(path) == kLoaded; }
  bool SaveProject(const std::string& path) override;
  void SetWorkFolder(const std::string& folder) override;
  std::string GetWorkFolder() const override;
  bool SetConsoleOutput(OperatorOutput output) override;
  std::string GetCurrentName() const override;
  int GetStatus() const override { return kIdle; }
  void Pause() override {}
  void Stop() override {}
  int RunNode(kengine::NodeTree* node) override;
  bool FindOpenedDevice(std::uint32_t code, int instance, std::string* name) const override;
  std::string DeviceTypeName(std::uint32_t code) const override;

 protected:
  OperatorOutput output_ = nullptr;
  std::string currentName_;
};

}  // namespace kgui
