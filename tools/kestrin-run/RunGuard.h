// What ends a run from outside its tests: SIGINT, SIGTERM and SIGHUP stop it as the window's
// Stop does, and a test that runs longer than its time limit is stopped alone. A thread of its
// own waits for both, so the run's thread can sit in the engine's wait for its test.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace kengine {
class TotalManager;
}  // namespace kengine

namespace kestrin_run {

class RunGuard {
 public:
  // limit: the longest a test may run on one channel (zero: no limit).
  RunGuard(kengine::TotalManager& manager, std::chrono::milliseconds limit);
  ~RunGuard();  // ends the thread; the handlers stay until the process ends
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  // A write to a closed pipe (SIGPIPE: the reader of the output went, as head does) or past the
  // file size limit (SIGXFSZ: ulimit -f) fails with its cause, which the writer tells, instead
  // of ending the runner with what ran unkept. Handlers, not an ignored signal, so that a
  // program a test starts gets the usual dispositions.
  static void LetWritesFail();

  // Installs the signal handlers and starts the thread; false with the reason in *why.
  bool Start(std::string* why);

  // The signal that asked the run to stop (SIGINT, SIGTERM, SIGHUP), 0 none. A second one ends
  // the process at once.
  static int Signal();
  static const char* SignalName(int signal);

  // The test the run's thread runs from now on one channel, and its end; TestEnds answers
  // whether its time limit stopped it.
  void TestBegins();
  bool TestEnds();

 private:
  void Watch();
  void Wake(char why);

  kengine::TotalManager& manager_;
  const std::chrono::milliseconds limit_;
  std::thread thread_;
  std::mutex mutex_;  // the test's clock, between the run's thread and the watcher
  bool inTest_ = false;
  std::chrono::steady_clock::time_point deadline_;
  bool timedOut_ = false;
  bool stopped_ = false;  // the engine took the stop for the test that timed out
  std::atomic<bool> signalTold_{false};
};

}  // namespace kestrin_run
