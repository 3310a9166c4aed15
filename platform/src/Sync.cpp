/*
 * Gives threads an event to wait on and processes a lock shared by name. The event keeps its flag
 * under a mutex, with a condition variable to wake waiters. The named lock is an flock on a file
 * in the temporary folder, polled until it is free or time runs out.
 */
#include "kplatform/Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace platform {

void Event::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  if (manual_)
    cv_.notify_all();
  else
    cv_.notify_one();
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

std::uint32_t Event::Wait(std::uint32_t milliseconds) {
  std::unique_lock lock(mutex_);
  const auto isSet = [this] { return set_; };
  if (milliseconds == INFINITE) {
    cv_.wait(lock, isSet);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet)) {
    return WAIT_TIMEOUT;
  }
  // Cleared under the same lock that saw it set, so one Set lets a single waiter through an
  // automatic event.
  if (!manual_) set_ = false;
  return WAIT_OBJECT_0;
}

namespace {
std::string LockFilePath(const std::string& name) {
  std::string safe;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Keeps the name one path component: "a/b" becomes "a_b".
    safe += (u < 0x80 && (std::isalnum(u) || c == '-' || c == '_' || c == '.')) ? c : '_';
  }
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrin-" + safe + ".lock";
}
}  // namespace

NamedMutex::NamedMutex(const std::string& name) {
  // O_CLOEXEC keeps an executed program from inheriting the descriptor, and the lock with it.
  fd_ = ::open(LockFilePath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

NamedMutex::~NamedMutex() {
  Unlock();
  if (fd_ >= 0) ::close(fd_);
}

bool NamedMutex::Lock(std::uint32_t milliseconds) {
  if (fd_ < 0) return false;
  // Locks do not nest: after two Lock calls one Unlock releases.
  if (held_) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return true;
    }
    // Checked after the attempt, so 0 milliseconds still tries once.
    if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void NamedMutex::Unlock() {
  if (fd_ >= 0 && held_) {
    ::flock(fd_, LOCK_UN);
    held_ = false;
  }
}

}  // namespace platform
