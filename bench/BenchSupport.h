// The simulated bench as a benchmark builds it: the platform loads the bench library when the
// driver is first opened, as the program finds it, and the bench is then rebuilt from a bench
// file written for the run.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "kplatform/DeviceIo.h"
#include "kplatform/DynamicLibrary.h"
#include "kplatform/Path.h"

namespace kbenchsupport {

// One protocol-tester board.
inline constexpr const char* kTesterBoard = "[board]\nkind = 3\nids = 0x5A17, 0x0152, 0x5A17, 0x10\n";

// Rebuilds the simulated bench from the bench file text and answers how many boards it holds
// (-1 when the bench library or the bench file cannot be had). `name` keeps the bench files of
// benchmarks run side by side apart.
inline int BuildBench(const std::string& name, const std::string& benchText) {
  using Reload = int (*)(const char*);
  static const Reload reload = [] {
    const platform::HANDLE probe =
        platform::CreateFileA("\\\\.\\DURORIRctl", platform::GENERIC_READ | platform::GENERIC_WRITE,
                              0, nullptr, platform::OPEN_EXISTING, 0, nullptr);
    if (probe != platform::INVALID_HANDLE_VALUE) platform::CloseHandle(probe);
    platform::ModuleHandle module = platform::LoadLibrary(platform::BenchLibraryPath());
    return module ? platform::GetProc<Reload>(module, "KestrinBenchReload") : nullptr;
  }();
  if (!reload) return -1;
  const std::string path = "/tmp/" + name + "-" + std::to_string(::getpid()) + ".ini";
  std::string why;
  if (!platform::WriteFileAtomic(path, benchText, &why)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
    return -1;
  }
  const int boards = reload(path.c_str());
  std::remove(path.c_str());
  return boards;
}

}  // namespace kbenchsupport
