// Threads that stop cooperatively: a stop is requested, the body checks its token and returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

}  // namespace platform
