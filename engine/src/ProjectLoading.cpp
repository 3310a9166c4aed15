// Start-up of a project: its file, the devices of the previous one closed, the loader library,
// the project's devices, the interpreter.
#include <memory>

#include "kengine/Register.h"

namespace kengine {

bool Register::LoadProject(const std::string& path) {
  auto project = std::make_unique<Project>();
  try {
    project->Load(path);
  } catch (const ExC& e) {
    journal.Error(e.Origin(), e.Code(), e.Message());
    return false;
  }
  ReplaceProject(std::move(project));  // the previous project goes here
  return true;
}

LoadCode Register::Initial(const std::string& path) {
  // A failed step leaves no project loaded, whichever it was.
  auto fail = [this](LoadCode code) {
    ReplaceProject(nullptr);
    return code;
  };
  if (!LoadProject(path)) return fail(LoadCode::kProjectFailed);
  devices.Clear();
  if (!builder.Initial()) return fail(LoadCode::kLoaderFailed);
  if (!devices.OpenProjectDevices()) return fail(LoadCode::kDevicesFailed);
  processor.Reset();
  if (!processor.Initial()) return fail(LoadCode::kProcessorFailed);
  return LoadCode::kLoaded;
}

}  // namespace kengine
