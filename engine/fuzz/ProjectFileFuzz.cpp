// Fuzz target: the project file over arbitrary bytes. Built and run by scripts/fuzz-project
// with clang and libFuzzer, outside the CMake build.
//
// Beyond not crashing: a project that loads is saved, loaded and saved again, and the two
// saved files must be the same bytes (nothing the reader took in is lost or changed by a save).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "kengine/ExC.h"
#include "kengine/Project.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Path.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::random_device seed;
    auto f =
        std::filesystem::temp_directory_path() / ("kengine-project-fuzz-" + std::to_string(seed()));
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

bool Loads(kengine::Project& project, const std::string& path) {
  try {
    return project.Load(path);
  } catch (const kengine::ExC&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetMessagePresenter([](const platform::MessageBoxRequest&) { return platform::IDOK; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = (Folder() / "input.xprj").string();
  const std::string first = (Folder() / "first.xprj").string();
  const std::string second = (Folder() / "second.xprj").string();
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::filesystem::remove(first);
  std::filesystem::remove(second);
  kengine::Project project;
  if (!Loads(project, input)) return 0;
  if (!project.Save(first)) std::abort();
  kengine::Project again;
  if (!Loads(again, first) || !again.Save(second)) std::abort();
  std::string a, b;
  if (!platform::ReadFile(first, &a) || !platform::ReadFile(second, &b) || a != b) std::abort();
  return 0;
}
