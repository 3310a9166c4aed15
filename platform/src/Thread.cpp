#include "kplatform/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <system_error>

#include <pthread.h>
#include <sched.h>

#include "kplatform/LastError.h"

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
  Join();
  state_ = std::make_shared<State>();
  state_->done = false;
  auto state = state_;
  thread_ = std::make_unique<std::jthread>([state, body = std::move(body)](std::stop_token token) {
    const std::uint32_t code = body(token);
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
  return state_->exitCode;
}

WorkerThread::~WorkerThread() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    quit_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool WorkerThread::Post(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (busy_ || quit_) return false;
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Serve(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    job_ = std::move(job);
    busy_ = true;
  }
  changed_.notify_all();
  return true;
}

void WorkerThread::WaitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
}

bool WorkerThread::Busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

void WorkerThread::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || job_; });
    if (!job_) return;  // quit, with no job left
    Job job = std::move(job_);
    job_ = nullptr;
    lock.unlock();
    SetLastError(ERROR_SUCCESS);
    job();
    job = nullptr;  // what the job holds is released before it counts as ended
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace platform

