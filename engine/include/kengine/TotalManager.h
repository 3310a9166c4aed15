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

// The run lock guards stop, pause and running and is never held while the interpreter executes
// a record. While a run is active the worker alone uses the interpreter, the devices and the
// journal: the operator's thread loads no project and changes no device until GetStatus is
// kIdle or kStopped.
class TotalManager {
 public:
  TotalManager();
  ~TotalManager();  // stops and joins a worker that still runs
  TotalManager(const TotalManager&) = delete;
  TotalManager& operator=(const TotalManager&) = delete;

  // Not while a run is active. The project with its devices and loader; IsLoaded() afterwards
  // is whether it answered kLoaded.
  LoadCode LoadProject(const std::string& path);
  // False without a project or when the file cannot be written (the reason in *why, when
  // given); the project itself is not changed.
  bool SaveProject(const std::string& path, std::string* why = nullptr);
  // Installs the operator callback on the engine's console; false for none.
  bool SetConsoleOutput(OperatorCallback output);
  void SetWorkFolder(const std::string& folder);
  std::string GetWorkFolder() const;
  // The name of the node that runs or ran last ("" before the first run).
  std::string GetCurrentName() const;
  bool IsLoaded() const { return loaded_; }

  // Start of an operator's run of one or more nodes: a stop left over from before it is
  // dropped, so it cannot end this run at once.
  void BeginRun();
  // Builds and runs the node's test on the worker and waits for its end; from one thread
  // (the run's), while no other RunNode runs there. A stop answers kStoppedByOperator; the test
  // loses its verdict on the channel only when the stop cut its program short, not when the
  // program had already run to its end. A null, disabled or switched-off node, or one without
  // a test file, is kNotRunnable; another run or a debugger kBusy. Once it has built the
  // program, on return no worker runs and the interpreter holds no program; after a started
  // run pause and stop are clear as well.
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
  // From any thread, without the lock: each flag is read whole.
  RunState GetStatus() const;
  // Toggles the pause (twice resumes); a pause while idle changes no status.
  void Pause();
  // Stop, and clears the pause: the worker leaves before its next clock. While idle the stop
  // stays and ends the next RunNode at once, unless BeginRun drops it first.
  void Stop();
  // Stop for the test that runs now alone: between tests it does nothing (and answers false),
  // so it cannot end the next test before it starts, nor stay pending after the run.
  bool StopRunningTest();
  // The two halves of RunNode. Start: false without a loaded project, while debugging, or when
  // the thread cannot start (then not running); true with the worker clocking the interpreter's
  // program. Wait: until the worker has left its loop (running clear); answers kIdle or
  // kStopped.
  bool Start();
  RunState Wait();

  // A step debugger drives the registry's devices and loader from the operator's thread: it
  // claims them only while no run is active, and runs are refused (kBusy) until it ends.
  // BeginDebugging answers whether it claimed them; EndDebugging after a true one.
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
  std::atomic<bool> busy_{false};       // a RunNode is between its checks and its end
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
