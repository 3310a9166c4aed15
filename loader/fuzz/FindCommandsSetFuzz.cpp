// Fuzz target: FindCommandsSet over arbitrary file bytes. Built and run by scripts/fuzz-loader
// with clang and libFuzzer, outside the CMake build.
//
// The input becomes the DIZ file "input.diz" of a test-plan folder of its own, so a LOAD_MACRO
// in it can load the input itself (or a missing file); the test looked for is "T".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "kplatform/MessageBox.h"
#include "quillor/Exports.h"

namespace {

const std::string& InputPath() {
  static const std::string path = [] {
    std::random_device seed;
    const auto folder =
        std::filesystem::temp_directory_path() / ("quillor-fuzz-" + std::to_string(seed()));
    std::filesystem::create_directories(folder);
    return (folder / "input.diz").string();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The boxes of a failed translation would block or flood the terminal: answer them at once.
  platform::SetMessagePresenter([](const platform::MessageBoxRequest&) { return platform::IDOK; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (FindCommandsSet("T", InputPath())) {
    // Read every record the way the program copies them.
    std::size_t total = 0;
    for (const kshared::CommandRecord* r = GetCommand(); r; r = GetCommand()) {
      kshared::CommandRecord copy(*r);
      total += copy.name.size() + copy.buff.Count();
    }
    (void)total;
  }
  ReleaseCommandsSet();
  return 0;
}
