// A simulated bench described inline, and the adapter library started over it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kbench/Bench.h"
#include "zevl2/Zevl2.h"

namespace zevl2::testing {

// Writes the bench file, rebuilds the simulated bench from it and starts the library with the
// given backend (the NT one by default). Shuts the library down at the end.
class BenchTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Answers false (with a test failure) when the bench cannot be built.
  bool StartBench(const std::string& benchText, DescribeBackend backend = &GetPciNtBackend);
  kbench::BoardModel& Board(int i);
};

// The bench file of one board of each given kind and ids.
std::string BoardSection(int kind, const std::string& ids, const std::string& extra = "");

inline constexpr const char* kQc430Ids = "0x5A17, 0x0152, 0x5A17, 0x10";
inline constexpr const char* kQc410Ids = "0x5A17, 0x0155, 0x5A17, 8";

}  // namespace zevl2::testing
