// The engine's one registry: owns the journal, the engine's services, the current project and
// the working folder. Created on first use and kept until the process ends.
#pragma once

#include <memory>
#include <string>

#include "kengine/ConfigurationManager.h"
#include "kengine/Device.h"
#include "kengine/DeviceManager.h"
#include "kengine/Logbook.h"
#include "kengine/Processor.h"
#include "kengine/Project.h"
#include "kengine/RunCodes.h"

namespace kengine {

class LibraryMap;

class Register {
 public:
  static Register& Instance();

  Register(const Register&) = delete;
  Register& operator=(const Register&) = delete;

  // The current project, or null when none is loaded.
  Project* GetProject() const { return project_.get(); }
  // The current project's library map, or null when no project is loaded.
  LibraryMap* GetLibraryMap() const;

  // Makes project the current one (null: none) and hands back the previous one, so the caller
  // decides when it goes (a load destroys it at once; tests start each case with none).
  std::unique_ptr<Project> ReplaceProject(std::unique_ptr<Project> project);

  // The display console that reaches the operator callback.
  Console& GetConsole() { return console_; }

  // Loads a project file alone, without devices; the current project stays on failure.
  bool LoadProject(const std::string& path);
  // Full start-up of a project: loaded, or the step that failed.
  LoadCode Initial(const std::string& path);

  void SetWorkFolder(const std::string& folder) { workFolder_ = folder; }
  std::string GetWorkFolder() const { return workFolder_; }

  // Members in the order they are built (journal, device manager, test-program builder,
  // interpreter, current project, display console, working folder); the current project is
  // destroyed first, then the others in the reverse order.
  Logbook journal;
  DeviceManager devices;
  ConfigurationManager builder;
  Processor processor;

 private:
  Register();
  ~Register();

  std::unique_ptr<Project> project_;
  Console console_{TypeDevice(kshared::Display)};
  std::string workFolder_;
};

}  // namespace kengine
