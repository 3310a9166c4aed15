#include "BenchFixture.h"

#include <unistd.h>

#include <cstdio>

#include "kplatform/DeviceIo.h"
#include "kplatform/DynamicLibrary.h"
#include "kplatform/Path.h"

namespace zevl2::testing {

namespace {

using Reload = int (*)(const char*);

// The bench as the program finds it: loaded by the platform when the driver is first opened.
Reload BenchReload() {
  static Reload reload = [] {
    const platform::HANDLE probe =
        platform::CreateFileA("\\\\.\\DURORIRctl", platform::GENERIC_READ | platform::GENERIC_WRITE,
                              0, nullptr, platform::OPEN_EXISTING, 0, nullptr);
    if (probe != platform::INVALID_HANDLE_VALUE) platform::CloseHandle(probe);
    platform::ModuleHandle module = platform::LoadLibrary(platform::BenchLibraryPath());
    return module ? platform::GetProc<Reload>(module, "KestrinBenchReload") : nullptr;
  }();
  return reload;
}

}  // namespace

std::string BoardSection(int kind, const std::string& ids, const std::string& extra) {
  return "[board]\nkind = " + std::to_string(kind) + "\nids = " + ids + "\n" + extra + "\n";
}

bool BenchTest::StartBench(const std::string& benchText, DescribeBackend backend) {
  ShutdownBackends();
  Reload reload = BenchReload();
  EXPECT_NE(reload, nullptr) << "bench library not found at " << platform::BenchLibraryPath();
  if (!reload) return false;
  const std::string path =
      "/tmp/zevl2-bench-" + std::to_string(::getpid()) + ".ini";
  std::string why;
  EXPECT_TRUE(platform::WriteFileAtomic(path, benchText, &why)) << why;
  const int boards = reload(path.c_str());
  std::remove(path.c_str());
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
