/*
 * Runs a body on a jthread and lets its owner stop it, wait for it with a time limit and read its
 * exit code. The body's end is published through a State shared by owner and thread, under its
 * mutex. Stopping is cooperative: the body has to watch its token.
 */
#include "kplatform/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <pthread.h>
#include <sched.h>

namespace platform {

struct Thread::State {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = true;
  std::uint32_t exitCode = 0;
};

Thread::~Thread() {
  RequestStop();
  Join();
}

bool Thread::Start(Body body) {
  if (Running()) return false;
  // A body that ended by itself may still hold an unjoined thread; it is collected before the
  // state is replaced.
  Join();
  state_ = std::make_shared<State>();
  state_->done = false;
  // The thread's own reference keeps the state alive independently of this object.
  auto state = state_;
  thread_ = std::make_unique<std::jthread>([state, body = std::move(body)](std::stop_token token) {
    const std::uint32_t code = body(std::move(token));
    std::lock_guard lock(state->mutex);
    state->exitCode = code;
    state->done = true;
    state->cv.notify_all();
  });
  return true;
}

void Thread::RequestStop() {
  if (thread_) thread_->request_stop();
}

bool Thread::Join(std::uint32_t milliseconds) {
  if (!thread_) return true;
  if (milliseconds != INFINITE) {
    // A jthread has no timed join, so the limit is spent waiting for done; the join below then has
    // little left to wait for.
    std::unique_lock lock(state_->mutex);
    if (!state_->cv.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [this] { return state_->done; })) {
      return false;
    }
  }
  if (thread_->joinable()) thread_->join();
  thread_.reset();
  return true;
}

bool Thread::Running() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return !state_->done;
}

bool Thread::SetTimeCritical() {
  if (!thread_ || !Running()) return false;
  // The lowest real-time level is enough to be scheduled ahead of every ordinary thread.
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  return pthread_setschedparam(thread_->native_handle(), SCHED_FIFO, &param) == 0;
}

std::uint32_t Thread::ExitCode() const {
  if (!state_) return 0;
  std::lock_guard lock(state_->mutex);
  // The state outlives Join, so the code stays readable until the next Start.
  return state_->exitCode;
}

}  // namespace platform
