/*
 * Hands the operator interface's calls to manager_, which does the running, and keeps only small
 * checks of its own. Loading a document alone and looking up a device go to the registry instead,
 * the single instance that the RunControl base also uses.
 */
#include "EngineRunControl.h"

#include "kengine/Register.h"

namespace kgui {

LoadCode EngineRunControl::LoadProject(const std::string& path) {
  return manager_.LoadProject(path);
}

bool EngineRunControl::LoadDocument(const std::string& path) {
  // The document alone: no devices, no loader library. A failed read leaves no project, as
  // every failed load does, so nothing of an earlier project can be printed by mistake.
  if (kengine::Register::Instance().LoadProject(path)) return true;
  CloseProject();
  return false;
}

bool EngineRunControl::SaveProject(const std::string& path, std::string* why) {
  return manager_.SaveProject(path, why);
}

void EngineRunControl::SetWorkFolder(const std::string& folder) { manager_.SetWorkFolder(folder); }

std::string EngineRunControl::GetWorkFolder() const { return manager_.GetWorkFolder(); }

// A null output is refused before it reaches manager_, so a callback set earlier stays in place.
bool EngineRunControl::SetConsoleOutput(OperatorOutput output) {
  if (!output) return false;
  return manager_.SetConsoleOutput(kengine::OperatorCallback(output));
}

std::string EngineRunControl::GetCurrentName() const { return manager_.GetCurrentName(); }

RunState EngineRunControl::GetStatus() const { return manager_.GetStatus(); }

void EngineRunControl::Pause() { manager_.Pause(); }

void EngineRunControl::Stop() { manager_.Stop(); }

void EngineRunControl::BeginRun() { manager_.BeginRun(); }

RunAnswer EngineRunControl::RunNode(kengine::NodeTree* node) { return manager_.RunNode(node); }

bool EngineRunControl::FindOpenedDevice(std::uint32_t code, int instance, std::string* name) const {
  // This has to come before the cast, which would turn -1 into instance 4294967295.
  if (instance < 0) return false;
  const kengine::Device* device = kengine::Register::Instance().devices.GetDevice(
      kengine::TypeDevice(code), static_cast<std::uint32_t>(instance));
  if (!device) return false;
  // The name is written only when a device was found, and a caller who needs just the yes or no
  // may pass null.
  if (name) *name = device->GetName();
  return true;
}

std::string EngineRunControl::DeviceTypeName(std::uint32_t code) const {
  return kengine::TypeDevice(code).GetName();
}

}  // namespace kgui
