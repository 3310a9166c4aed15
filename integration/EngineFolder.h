// A working folder for the engine over the loader and the device library as built, and the
// engine's state put back after a test, for the tests that run plans end to end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "kengine/Register.h"
#include "kengine/TotalManager.h"

namespace integration {

// A fresh folder "<name>-<pid>" under the temporary folder, with links to the loader and the
// device library of binDir where the engine looks for them (TOTAL/LOADER, TOTAL/DEVLIB).
inline std::filesystem::path FreshEngineFolder(const std::string& name,
                                               const std::filesystem::path& binDir) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "TOTAL/LOADER");
  fs::create_directories(folder / "TOTAL/DEVLIB");
  fs::create_symlink(binDir / "Quillor.so", folder / "TOTAL/LOADER/Quillor.so");
  fs::create_symlink(binDir / "veskdevices.so", folder / "TOTAL/DEVLIB/veskdevices.so");
  return folder;
}

// The engine started in the folder as the program starts it there, every console question
// answered at once.
inline void StartEngine(const std::filesystem::path& folder,
                        std::unique_ptr<kengine::TotalManager>& manager) {
  ASSERT_EQ(::chdir(folder.c_str()), 0);
  manager = std::make_unique<kengine::TotalManager>();
  manager->SetWorkFolder(folder.string());
  manager->SetConsoleOutput([](kshared::CommandRecord*) { return 1; });
}

// Puts back what a run leaves in the engine (devices, processor, project, work folder), leaves
// the folder and removes it.
inline void ResetEngine(std::unique_ptr<kengine::TotalManager>& manager,
                        const std::filesystem::path& folder) {
  manager.reset();
  kengine::Register& reg = kengine::Register::Instance();
  reg.devices.Clear();
  reg.processor.Reset();
  reg.ReplaceProject(nullptr);
  reg.SetWorkFolder("");
  EXPECT_EQ(::chdir("/"), 0);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace integration
