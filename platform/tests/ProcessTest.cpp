#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kplatform/Process.h"

using namespace platform;

namespace {

TEST(ProcessTest, ExitStatusIsDecoded) {
  const struct {
    const char* line;
    int status;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"true && exit 255", 255},
      {"kestrin-no-such-command-here", 127},  // the interpreter ran; the command was not found
      {"kill -9 $$", 128 + 9},
  };
  for (const auto& c : cases) {
    const CommandOutcome outcome = RunCommandLine(c.line, nullptr);
    EXPECT_TRUE(outcome.started) << c.line;
    EXPECT_FALSE(outcome.stopped) << c.line;
    EXPECT_EQ(outcome.status, c.status) << c.line;
  }
}

TEST(ProcessTest, StopEndsTheCommandAndWhatItStarted) {
  const std::string pidFile =
      (std::filesystem::temp_directory_path() / ("kplatform-child-" + std::to_string(::getpid())))
          .string();
  std::atomic<int> looks{0};
  const auto begin = std::chrono::steady_clock::now();
  // The interpreter waits for a child of its own: both must go. The stop comes once the child
  // has said who it is.
  const CommandOutcome outcome =
      RunCommandLine("sleep 30 & echo $! > " + pidFile + "; wait", [&looks, &pidFile] {
        std::error_code error;
        return std::filesystem::file_size(pidFile, error) > 0 && !error && ++looks > 3;
      });
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_TRUE(outcome.started);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.status, -1);
  EXPECT_GT(looks.load(), 3);
  // Far below the command's own 30 s: the wait did not run to its end.
  EXPECT_LT(took, std::chrono::seconds(5));
  pid_t child = 0;
  std::ifstream(pidFile) >> child;
  std::remove(pidFile.c_str());
  ASSERT_GT(child, 0);
  // Ended: no longer there, or a zombie that whoever inherited it has not collected yet.
  const auto ended = [child] {
    if (::kill(child, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
  };
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = ended();
    if (!gone) ::usleep(10000);
  }
  EXPECT_TRUE(gone) << child;
}

}  // namespace
