// The simulated bench as a benchmark builds it: the platform loads the bench library when the
// driver is first opened, as the program finds it, and the bench is then rebuilt from a bench
// file written for the run.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "kplatform/DeviceIo.h"
#include "kplatform/Path.h"

namespace kbenchsupport {

// One protocol-tester board.
inline constexpr const char* kTesterBoard =
    "[board]\nkind = 3\nids = 0x5A17, 0x0152, 0x5A17, 0x10\n";

// Rebuilds the simulated bench from the bench file text and answers how many boards it holds
// (-1 when the bench library or the bench file cannot be had). `name` keeps the bench files of
// benchmarks run side by side apart.
inline int BuildBench(const std::string& name, const std::string& benchText) {
  const std::string path = "/tmp/" + name + "-" + std::to_string(::getpid()) + ".ini";
  std::string why;
  if (!platform::WriteFileAtomic(path, benchText, &why)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
    return -1;
  }
  const int boards = platform::ReloadBench(path);
  std::remove(path.c_str());
  return boards;
}

}  // namespace kbenchsupport
