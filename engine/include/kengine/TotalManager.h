// The operator interface's handle on the engine: project load and save, the operator callback,
// and one test node at a time on a worker thread, with pause and stop.
#pragma once

#include <atomic>
#include <string>

#include "kengine/Device.h"
#include "kengine/RunCodes.h"
#include "kplatform/Sync.h"
#include "kplatform/Thread.h"

namespace kengine {

class NodeTree;
class Processor;

class TotalManager {
 public:
  TotalManager();
  ~TotalManager();  // stops and joins a worker that still runs
  TotalManager(const TotalManager&) = delete;
  TotalManager& operator=(const TotalManager&) = delete;

  LoadCode LoadProject(const std::string& path);
  // False without a project or when the file cannot be written (the reason in *why).
  bool SaveProject(const std::string& path, std::string* why = nullptr);
  bool SetConsoleOutput(OperatorCallback output);
  void SetWorkFolder(const std::string& folder);
  std::string GetWorkFolder() const;
  std::string GetCurrentName() const;
  bool IsLoaded() const { return loaded_; }

  // Start of an operator's run of one or more nodes: a stop left over from before it is
  // dropped, so it cannot end this run at once.
  void BeginRun();
  // Builds and runs the node's test on the worker and waits for its end. A stop answers
  // kStoppedByOperator; the test loses its verdict on the channel only when the stop cut its
  // program short, not when the program had already run to its end.
  RunAnswer RunNode(NodeTree* node);
  // The test whose program an operator's stop cut short in the last RunNode ("" none), and the
  // channel it ran on.
  std::string InterruptedTest(bool* channelA = nullptr) const;
  // Whether the last RunNode's test program ran to its end, so that its verdict stands: also
  // when a stop that came with that end made RunNode answer kStoppedByOperator, never for a
  // test a stop ended or kept from starting.
  bool RanToEnd() const;
  // After an operator's stop ended the run: one journal line naming the test the stop cut
  // short, or saying that it came between two tests (so every verdict stands).
  void JournalStop();
  RunState GetStatus() const;
  void Pause();
  void Stop();
  // Stop for the test that runs now alone: between tests it does nothing (and answers false),
  // so it cannot end the next test before it starts, nor stay pending after the run.
  bool StopRunningTest();
  bool Start();
  RunState Wait();

  // A step debugger drives the registry's devices and loader from the operator's thread: it
  // claims them only while no run is active, and runs are refused (kBusy) until it ends.
  bool BeginDebugging();
  void EndDebugging();
  bool IsDebugging() const { return debugging_; }

  // Waits only by sleeps of 30 ms, the plain polling wait, kept for comparison in the
  // benchmark; by default the wait also wakes when the worker ends.
  void SetPollOnly(bool pollOnly) { pollOnly_ = pollOnly; }

 private:
  void Work(Processor* processor);

  mutable platform::CriticalSection lock_;  // the run lock: guards stop, pause and running
  std::atomic<bool> stop_{false};
  std::atomic<bool> pause_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> busy_{false};  // a RunNode is between its checks and its end
  std::atomic<bool> debugging_{false};  // a step debugger holds the devices
  bool loaded_ = false;
  bool pollOnly_ = false;
  std::string name_;
  // Under the run lock: whether the worker's program ran to its end (or past its test's end
  // record), and the test a stop cut short.
  bool ranToEnd_ = false;
  std::string interrupted_;
  bool interruptedOnA_ = true;
  platform::Event finished_{true, false};
  // Set by Pause and Stop, so that a paused worker looks at the flags again at once.
  platform::Event operatorChanged_{false, false};
  // One thread per run. A thread kept between runs ran a whole plan slower: woken for each
  // run, it ran on another processor than the one that had just built the program.
  platform::Thread worker_;
};

}  // namespace kengine
