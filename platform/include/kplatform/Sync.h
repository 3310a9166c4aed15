// Locks and events with Win32's semantics where callers rely on them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0;
inline constexpr std::uint32_t WAIT_TIMEOUT = 258;

// A recursive critical section: the owning thread may enter it again.
class CriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }
  // Lockable, for std::lock_guard / std::unique_lock.
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
};

// Manual-reset (stays set until Reset) or auto-reset (one waiter passes, then it clears).
class Event {
 public:
  explicit Event(bool manualReset = false, bool initiallySet = false)
      : manual_(manualReset), set_(initiallySet) {}
  void Set();
  void Reset();
  bool IsSet() const;
  // WAIT_OBJECT_0 when the event was (or became) set within the time, else WAIT_TIMEOUT.
  std::uint32_t Wait(std::uint32_t milliseconds = INFINITE);

 private:
  const bool manual_;
  bool set_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
};

// Exclusive across processes: a lock file in the temporary folder, held with flock so that
// the lock is released when its holder dies. Recursion within one object is not supported.
class NamedMutex {
 public:
  explicit NamedMutex(const std::string& name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // True when taken within the time.
  bool Lock(std::uint32_t milliseconds = INFINITE);
  void Unlock();
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace platform
