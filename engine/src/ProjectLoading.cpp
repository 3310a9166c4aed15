// Start-up of a project: its file, the devices of the previous one closed, the loader library,
// the project's devices, the interpreter.
#include <memory>

#include "kengine/Register.h"

namespace kengine {

namespace {
// Results of Register::Initial other than 0.
enum RETURN_ON_LOAD_PROJECT : int {
  kProjectNotLoaded = 1,
  kProcessorNotReady = 2,
  kDevicesNotOpened = 3,
  kLoaderNotBound = 4,
};
}  // namespace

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

int Register::Initial(const std::string& path) {
  // A failed step leaves no project loaded, whichever it was.
  auto fail = [this](RETURN_ON_LOAD_PROJECT code) {
    ReplaceProject(nullptr);
    return static_cast<int>(code);
  };
  if (!LoadProject(path)) return fail(kProjectNotLoaded);
  devices.Clear();
  if (!builder.Initial()) return fail(kLoaderNotBound);
  if (!devices.OpenProjectDevices()) return fail(kDevicesNotOpened);
  processor.Reset();
  if (!processor.Initial()) return fail(kProcessorNotReady);
  return 0;
}

}  // namespace kengine
