/*
 * Gives the operator interface its access to the engine's registry and supplies a controller that
 * loads projects but runs nothing. The plain RunControl members work on the single registry
 * instance, so every controller object sees the same project, journal and devices. What differs
 * between controllers, such as status and work folder, is reached through virtual calls, as in
 * BeginDebugging and ClaimRunFolder.
 */
#include "RunControl.h"

#include <memory>
#include <utility>

#include "AppSettings.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kengine/RunFolderLock.h"
#include "kengine/StepDebugger.h"

namespace kgui {

kengine::Project* RunControl::GetProject() { return kengine::Register::Instance().GetProject(); }

const kengine::Project* RunControl::GetProject() const {
  return kengine::Register::Instance().GetProject();
}

bool RunControl::CurrentChannelIsA() const {
  const kengine::Project* project = GetProject();
  return !project || project->configuration.currentChannel;
}

std::string RunControl::ChannelCaption() const {
  return CurrentChannelIsA() ? "канал А" : "Канал Б";
}

// Pointers into the old project, its nodes included, must not be used after this call.
void RunControl::CloseProject() { kengine::Register::Instance().ReplaceProject(nullptr); }

void RunControl::SetJournalListener(kengine::LogListener listener) {
  kengine::Register::Instance().journal.SetListener(std::move(listener));
}

void RunControl::WriteJournal(const std::string& line) {
  kengine::Register::Instance().journal.Write(line);
}

bool RunControl::SaveJournal(const std::string& path, bool append, std::string* error) const {
  return kengine::Register::Instance().journal.Save(path, append, error);
}

// The probe is a local project that is dropped on return, so the registry's project stays
// untouched whatever the file holds.
bool RunControl::ReadsAsProject(const std::string& path) const {
  kengine::Project probe;
  try {
    return probe.Load(path);
  } catch (const kengine::ExC& failure) {
    kengine::Register::Instance().journal.Error(failure.Origin(), failure.Code(),
                                                failure.Message());
    return false;
  }
}

void RunControl::CloseDevices() { kengine::Register::Instance().devices.Clear(); }

kengine::DeviceManager& RunControl::Devices() { return kengine::Register::Instance().devices; }

// There are three outcomes: a busy folder gives null and fills *refusal, which must not be null; a
// held lock is returned as it is; a lock that could not be had is journaled and still returned.
// Callers therefore test the pointer to decide whether to run. The claim belongs to the returned
// object, so keep it for the whole run.
std::unique_ptr<kengine::RunFolderLock> RunControl::ClaimRunFolder(std::string* refusal) {
  auto lock = std::make_unique<kengine::RunFolderLock>(GetWorkFolder());
  if (lock->Taken() == kengine::RunFolderLock::State::kBusy) {
    *refusal = lock->Problem();
    return nullptr;
  }
  if (!lock->Held()) WriteJournal(lock->UnheldNotice());
  return lock;
}

kengine::LibraryMap* RunControl::GetLibraryMap() {
  return kengine::Register::Instance().GetLibraryMap();
}

void RunControl::SuppressJournal(bool suppress) {
  kengine::Register::Instance().journal.SetMode(suppress);
}

bool RunControl::BeginDebugging() {
  const RunState status = GetStatus();
  // An existing claim is refused as well, so two debuggers can't share the devices and the first
  // EndDebugging can't release someone else's claim.
  if (debugging_ || status == RunState::kRunning || status == RunState::kPaused) return false;
  debugging_ = true;
  return true;
}

void RunControl::EndDebugging() { debugging_ = false; }

std::unique_ptr<kengine::StepDebugger> RunControl::CreateDebugger(kengine::NodeTree* node) {
  return std::make_unique<kengine::StepDebugger>(node);
}

// The document is read into a separate object and handed to the registry only after loading, so
// the registry never holds a half-read project.
LoadCode ProjectOnlyRunControl::LoadProject(const std::string& path) {
  kengine::Register& reg = kengine::Register::Instance();
  auto project = std::make_unique<kengine::Project>();
  try {
    project->Load(path);
  } catch (const kengine::ExC& error) {
    reg.journal.Error(error.Origin(), error.Code(), error.Message());
    reg.ReplaceProject(nullptr);  // a failed load leaves no project, the previous one neither
    return LoadCode::kProjectFailed;
  }
  reg.ReplaceProject(std::move(project));
  return LoadCode::kLoaded;
}

// Without a project this answers false and leaves *why as it was.
bool ProjectOnlyRunControl::SaveProject(const std::string& path, std::string* why) {
  kengine::Project* project = GetProject();
  return project && project->Save(path, why);
}

void ProjectOnlyRunControl::SetWorkFolder(const std::string& folder) {
  kengine::Register::Instance().SetWorkFolder(folder);
}

std::string ProjectOnlyRunControl::GetWorkFolder() const {
  return kengine::Register::Instance().GetWorkFolder();
}

// Null is stored too and clears the earlier output, though the answer is then false;
// EngineRunControl keeps its earlier callback in that case.
bool ProjectOnlyRunControl::SetConsoleOutput(OperatorOutput output) {
  output_ = output;
  return output != nullptr;
}

std::string ProjectOnlyRunControl::GetCurrentName() const { return currentName_; }

RunAnswer ProjectOnlyRunControl::RunNode(kengine::NodeTree* /*node*/) {
  return RunAnswer::kNotStarted;
}

bool ProjectOnlyRunControl::FindOpenedDevice(std::uint32_t, int, std::string*) const {
  return false;
}

std::string ProjectOnlyRunControl::DeviceTypeName(std::uint32_t code) const {
  return DeviceTypeText(code);
}

}  // namespace kgui
