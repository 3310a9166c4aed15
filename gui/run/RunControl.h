// The operator interface's one handle on the engine. The main window (AppContext::runControl),
// the dialogs and the run sequencer it hands it to, the callbacks and the program's exit reach
// the engine through this class only; the window includes engine headers for the types handed
// over here (the project document, its test nodes, the codes), not to call around it.
//
// Two parts. The run controller is virtual: the program runs tests on the engine's worker
// (EngineRunControl), tests of the window script it (ProjectOnlyRunControl and its heirs). The
// project document, the journal and the open devices belong to the engine's registry whichever
// controller runs, so those members are plain ones, defined once in RunControl.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kengine/Logbook.h"
#include "kengine/RunCodes.h"
#include "kshared/CommandRecord.h"

namespace kengine {
class DeviceManager;
class LibraryMap;
class NodeTree;
class Project;
class RunFolderLock;
class StepDebugger;
}  // namespace kengine

namespace kgui {

// The engine's call into the operator interface for every display command of a running test.
using OperatorOutput = int (*)(kshared::CommandRecord* record);

using kengine::LoadCode;
using kengine::RunAnswer;
using kengine::RunState;

class RunControl {
 public:
  virtual ~RunControl() = default;

  // Loads the project with its devices and loader. On any code but kLoaded no project is
  // loaded afterwards.
  virtual LoadCode LoadProject(const std::string& path) = 0;
  // Loads the project document alone (no devices, no loader library); false when unreadable.
  virtual bool LoadDocument(const std::string& path) = 0;
  // Writes the current project (requires one); false when the file cannot be written, with
  // the file or folder and the system's cause in *why.
  virtual bool SaveProject(const std::string& path, std::string* why) = 0;
  virtual void SetWorkFolder(const std::string& folder) = 0;
  virtual std::string GetWorkFolder() const = 0;
  virtual bool SetConsoleOutput(OperatorOutput output) = 0;
  virtual std::string GetCurrentName() const = 0;
  virtual RunState GetStatus() const = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  // The operator starts a run: a stop left over from an earlier one must not end it.
  virtual void BeginRun() {}
  // Runs one node's test on the engine's worker and waits for its end.
  virtual RunAnswer RunNode(kengine::NodeTree* node) = 0;
  // After an operator's stop ended the run: the journal names the test it cut short, or says
  // it came between tests. A scripted controller has no such test and journals nothing.
  virtual void JournalStop() {}

  // The step debugger drives the devices and the loader from the GUI thread: it claims them
  // only while no run is active, and no run starts until it lets them go. The base keeps the
  // claim itself (nothing runs there); the engine's controller has its run controller keep it.
  virtual bool BeginDebugging();
  virtual void EndDebugging();
  virtual bool IsDebugging() const { return debugging_; }
  // A step debugger for the node on the registry's devices, journal and loader (call between
  // BeginDebugging and EndDebugging); not loaded when the node's test cannot be built.
  std::unique_ptr<kengine::StepDebugger> CreateDebugger(kengine::NodeTree* node);

  // The opened device of the code's kind and sub-kind with this instance: its name.
  virtual bool FindOpenedDevice(std::uint32_t code, int instance, std::string* name) const = 0;
  // The display name of a device type code.
  virtual std::string DeviceTypeName(std::uint32_t code) const = 0;

  // The current project, or null when none is loaded: the window shows and edits its document
  // (tree, results, configuration, description) in place.
  kengine::Project* GetProject();
  const kengine::Project* GetProject() const;
  // The channel the project's tests run on now: A without a project.
  bool CurrentChannelIsA() const;
  // That channel as the operator's boxes name it in their caption.
  std::string ChannelCaption() const;
  // Leaves no project loaded (a window's test starts each case so).
  void CloseProject();
  // Every journal entry also goes to the listener (null: none), the window's event list.
  void SetJournalListener(kengine::LogListener listener);
  // A plain line in the journal (and so in the event list).
  void WriteJournal(const std::string& line);
  // Writes the journal to the file, after what it holds when append is set; false when the
  // file cannot be written, with the path and the reason in *error.
  bool SaveJournal(const std::string& path, bool append, std::string* error = nullptr) const;
  // Whether the file reads as a project document, without replacing the current project; a
  // failure is journaled as a load's would be.
  bool ReadsAsProject(const std::string& path) const;
  // Closes every open device. Called at the program's end while the device libraries are still
  // intact: at static destruction a library's own tables may be gone before the registry goes.
  void CloseDevices();
  // The registry's devices and the current project's library map (null without a project), for
  // the device dialog's status queries.
  kengine::DeviceManager& Devices();
  kengine::LibraryMap* GetLibraryMap();
  // While suppressed the journal takes no lines (a device search would fill it).
  void SuppressJournal(bool suppress);

  // The working folder for one run alone, held by the run from its Start until its journal is
  // written, so that no other run there (another window, kestrin-run) mixes its test logs and
  // journal with this one's. Null while another run holds the folder, with the operator's text
  // in *refusal. A lock that cannot be had lets the run go on (the lock answered is not held),
  // the reason journaled.
  std::unique_ptr<kengine::RunFolderLock> ClaimRunFolder(std::string* refusal);

 private:
  bool debugging_ = false;
};

// Loads the project document alone (no devices, no loader library) through the registry and
// runs nothing (RunNode answers "not started"): the base of scripted run controls in tests.
// The program runs on EngineRunControl.
class ProjectOnlyRunControl : public RunControl {
 public:
  LoadCode LoadProject(const std::string& path) override;
  bool LoadDocument(const std::string& path) override {
    return LoadProject(path) == LoadCode::kLoaded;
  }
  bool SaveProject(const std::string& path, std::string* why) override;
  void SetWorkFolder(const std::string& folder) override;
  std::string GetWorkFolder() const override;
  bool SetConsoleOutput(OperatorOutput output) override;
  std::string GetCurrentName() const override;
  RunState GetStatus() const override { return RunState::kIdle; }
  void Pause() override {}
  void Stop() override {}
  RunAnswer RunNode(kengine::NodeTree* node) override;
  bool FindOpenedDevice(std::uint32_t code, int instance, std::string* name) const override;
  std::string DeviceTypeName(std::uint32_t code) const override;

 protected:
  OperatorOutput output_ = nullptr;
  std::string currentName_;
};

}  // namespace kgui
