/*
 * Provides Windows-style events, manual or auto-reset, with timed and stoppable waits. Each handle
 * leads through the handle table to an EventObject, and open handles of one name share a single
 * EventState found through gNames. SetEvent raises the flag under the state's mutex and wakes
 * waiters; Wait blocks until the flag is set, time runs out or a stop is requested.
 */
#include "kplatform/NamedEvent.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "HandleTable.h"
#include "kplatform/LastError.h"

namespace platform {

namespace {

struct EventState {
  EventState(bool manualReset, bool initiallySet) : manual(manualReset), set(initiallySet) {}
  const bool manual;
  bool set;
  std::mutex mutex;
  std::condition_variable_any cv;
};

class EventObject : public detail::KernelObject {
 public:
  explicit EventObject(std::shared_ptr<EventState> state) : state_(std::move(state)) {}
  EventState& State() { return *state_; }

 private:
  std::shared_ptr<EventState> state_;  // shared by every handle of the same name
};

std::mutex gNamesMutex;
// An event lives while a handle to it is open, as a named event does on Windows.
std::map<std::string, std::weak_ptr<EventState>> gNames;

std::uint32_t Wait(HANDLE event, std::uint32_t milliseconds, std::stop_token* stop) {
  // Holding the object keeps the EventState alive through the wait even if another thread closes
  // the handle; closing does not wake the waiter.
  auto object = detail::FindHandleAs<EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  EventState& s = object->State();
  std::unique_lock lock(s.mutex);
  const auto isSet = [&s] { return s.set; };
  bool got = false;
  if (stop) {
    if (milliseconds == INFINITE) {
      got = s.cv.wait(lock, *stop, isSet);
    } else {
      got = s.cv.wait_for(lock, *stop, std::chrono::milliseconds(milliseconds), isSet);
    }
    // A set event wins over a stop requested at the same time, and a stop wins over a timeout.
    if (!got && stop->stop_requested()) return WAIT_STOP_REQUESTED;
  } else if (milliseconds == INFINITE) {
    s.cv.wait(lock, isSet);
    got = true;
  } else {
    got = s.cv.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet);
  }
  if (!got) return WAIT_TIMEOUT;
  // An auto-reset waiter consumes the signal while still holding the mutex, so no second waiter
  // can take the same one.
  if (!s.manual) s.set = false;
  return WAIT_OBJECT_0;
}

}  // namespace

HANDLE CreateEventA(void* /*security*/, bool manualReset, bool initiallySet, const char* name) {
  std::shared_ptr<EventState> state;
  bool existed = false;
  if (name && *name) {
    // Held across lookup and creation, so that two threads creating the same name end up with one
    // state.
    std::lock_guard lock(gNamesMutex);
    auto& slot = gNames[name];
    state = slot.lock();
    existed = state != nullptr;
    // An expired entry counts as absent and is refilled. When the event is still alive,
    // manualReset and initiallySet are ignored.
    if (!state) {
      state = std::make_shared<EventState>(manualReset, initiallySet);
      slot = state;
    }
  } else {
    state = std::make_shared<EventState>(manualReset, initiallySet);
  }
  HANDLE handle = detail::AddHandle(std::make_shared<EventObject>(std::move(state)));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenEventA(std::uint32_t /*access*/, bool /*inherit*/, const char* name) {
  std::shared_ptr<EventState> state;
  if (name) {
    std::lock_guard lock(gNamesMutex);
    const auto it = gNames.find(name);
    if (it != gNames.end()) {
      state = it->second.lock();
      // The last handle is gone, so the leftover name is dropped and the open fails as for an
      // unknown name.
      if (!state) gNames.erase(it);
    }
  }
  if (!state) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  HANDLE handle = detail::AddHandle(std::make_shared<EventObject>(std::move(state)));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

bool SetEvent(HANDLE event) {
  auto object = detail::FindHandleAs<EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  EventState& s = object->State();
  {
    std::lock_guard lock(s.mutex);
    s.set = true;
  }
  // A manual event stays set, so every waiter may go; an auto-reset one can satisfy a single
  // waiter. If nobody waits, the flag stays up for the next Wait, and setting it twice still
  // counts once.
  if (s.manual)
    s.cv.notify_all();
  else
    s.cv.notify_one();
  return true;
}

bool ResetEvent(HANDLE event) {
  auto object = detail::FindHandleAs<EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::lock_guard lock(object->State().mutex);
  object->State().set = false;
  return true;
}

std::uint32_t WaitForSingleObject(HANDLE event, std::uint32_t milliseconds) {
  return Wait(event, milliseconds, nullptr);
}

std::uint32_t WaitForSingleObject(HANDLE event, std::uint32_t milliseconds, std::stop_token stop) {
  return Wait(event, milliseconds, &stop);
}

}  // namespace platform
