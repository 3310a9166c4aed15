// Threads that stop cooperatively: a stop is requested, the body checks its token and returns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "kplatform/Sync.h"

namespace platform {

class Thread {
 public:
  using Body = std::function<std::uint32_t(std::stop_token)>;

  Thread() = default;
  ~Thread();  // requests a stop and joins
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False when a thread of this object still runs.
  bool Start(Body body);
  void RequestStop();
  // True when the thread has ended (or never started) within the time; then it is joined.
  bool Join(std::uint32_t milliseconds = INFINITE);
  bool Running() const;
  // Raises the running thread to the top scheduling class, for threads that must answer an
  // event within microseconds (they block between events, so they cannot starve the rest).
  // False when the system refuses it; the thread then runs on at its normal priority.
  bool SetTimeCritical();
  // The body's return value once it has ended.
  std::uint32_t ExitCode() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<std::jthread> thread_;
};

// One thread that runs the jobs handed to it one at a time and sleeps between them, for a
// caller that runs many short jobs in turn: a thread is started once, on the first job, not
// for each. Every job begins as on a new thread, with the system's last error cleared.
class WorkerThread {
 public:
  using Job = std::function<void()>;

  WorkerThread() = default;
  ~WorkerThread();  // lets a job that still runs end, then ends the thread
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Hands the job to the thread; false while an earlier job runs or when no thread can be had.
  bool Post(Job job);
  // Returns once no job runs: at once when none was posted or the last has ended.
  void WaitIdle();
  bool Busy() const;

 private:
  void Serve();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Job job_;
  bool busy_ = false;  // a job is handed over and has not ended
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace platform
