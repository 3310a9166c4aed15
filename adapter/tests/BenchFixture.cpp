#include "BenchFixture.h"

#include <unistd.h>

#include <cstdio>

#include "kplatform/DeviceIo.h"
#include "kplatform/Path.h"

namespace zevl2::testing {

std::string BoardSection(int kind, const std::string& ids, const std::string& extra) {
  return "[board]\nkind = " + std::to_string(kind) + "\nids = " + ids + "\n" + extra + "\n";
}

bool BenchTest::StartBench(const std::string& benchText, DescribeBackend backend) {
  ShutdownBackends();
  const std::string path = "/tmp/zevl2-bench-" + std::to_string(::getpid()) + ".ini";
  std::string why;
  EXPECT_TRUE(platform::WriteFileAtomic(path, benchText, &why)) << why;
  const int boards = platform::ReloadBench(path);
  std::remove(path.c_str());
  EXPECT_NE(boards, -1) << "bench library not found at " << platform::BenchLibraryPath();
  EXPECT_GT(boards, 0);
  if (boards <= 0) return false;
  EXPECT_EQ(RegisterBackend(backend), kOk);
  return true;
}

void BenchTest::TearDown() {
  ShutdownBackends();
  SetBusLockCallbacks(nullptr, nullptr);
}

kbench::BoardModel& BenchTest::Board(int i) {
  kbench::BoardModel* b = kbench::Bench::Instance().Board(i);
  if (!b) throw std::runtime_error("no such board");
  return *b;
}

}  // namespace zevl2::testing
