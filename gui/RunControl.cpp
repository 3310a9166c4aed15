#include "RunControl.h"

#include <memory>

#include "AppSettings.h"
#include "kengine/Project.h"
#include "kengine/Register.h"

namespace kgui {

int ProjectOnlyRunControl::LoadProject(const std::string& path) {
  kengine::Register& reg = kengine::Register::Instance();
  auto project = std::make_unique<kengine::Project>();
  try {
    project->Load(path);
  } catch (const kengine::ExC& error) {
    reg.journal.Error(error.Origin(), error.Code(), error.Message());
    reg.ReplaceProject(nullptr);  // a failed load leaves no project, the previous one neither
    return kProjectFailed;
  }
  reg.ReplaceProject(std::move(project));
  return kLoaded;
}

bool ProjectOnlyRunControl::SaveProject(const std::string& path) {
  kengine::Project* project = kengine::Register::Instance().GetProject();
  return project && project->Save(path);
}

void ProjectOnlyRunControl::SetWorkFolder(const std::string& folder) {
  kengine::Register::Instance().SetWorkFolder(folder);
}

std::string ProjectOnlyRunControl::GetWorkFolder() const {
  return kengine::Register::Instance().GetWorkFolder();
}

bool ProjectOnlyRunControl::SetConsoleOutput(OperatorOutput output) {
  output_ = output;
  return output != nullptr;
}

std::string ProjectOnlyRunControl::GetCurrentName() const { return currentName_; }

int ProjectOnlyRunControl::RunNode(kengine::NodeTree* /*node*/) { return kNotStarted; }

bool ProjectOnlyRunControl::FindOpenedDevice(std::uint32_t, int, std::string*) const {
  return false;
}

std::string ProjectOnlyRunControl::DeviceTypeName(std::uint32_t code) const {
  return DeviceTypeText(code);
}

}  // namespace kgui
