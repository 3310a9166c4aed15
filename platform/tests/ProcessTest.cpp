#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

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
  std::atomic<int> looks{0};
  const auto begin = std::chrono::steady_clock::now();
  // The interpreter waits for a child of its own: both must go.
  const CommandOutcome outcome =
      RunCommandLine("sleep 30 & wait", [&looks] { return ++looks > 3; });
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_TRUE(outcome.started);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.status, -1);
  EXPECT_GT(looks.load(), 3);
  // Far below the command's own 30 s: the wait did not run to its end.
  EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
