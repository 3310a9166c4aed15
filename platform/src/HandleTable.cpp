/*
 * Maps numeric handle values to shared kernel objects, with one mutex guarding both the map and
 * the next value. FindHandle returns a shared owner, so an object found before a close stays alive
 * while its caller uses it. CloseHandle takes the entry out first and notifies the object
 * afterwards.
 */
#include "HandleTable.h"

#include <mutex>
#include <unordered_map>

#include "kplatform/LastError.h"

namespace platform {

namespace {
std::mutex gMutex;
std::unordered_map<std::uintptr_t, std::shared_ptr<detail::KernelObject>> gHandles;
// Small multiples of four, like the system's own handle values; never null or all ones.
std::uintptr_t gNext = 0x100;
}  // namespace

namespace detail {

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  std::lock_guard lock(gMutex);
  const std::uintptr_t value = gNext;
  gNext += 4;
  gHandles.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle) {
  std::lock_guard lock(gMutex);
  const auto it = gHandles.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == gHandles.end() ? nullptr : it->second;
}

}  // namespace detail

bool CloseHandle(HANDLE handle) {
  std::shared_ptr<detail::KernelObject> object;
  {
    std::lock_guard lock(gMutex);
    const auto it = gHandles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == gHandles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    object = std::move(it->second);
    gHandles.erase(it);
  }
  // Runs with gMutex released: the mutex is not recursive, so an OnClose that used the handle
  // table would otherwise deadlock.
  object->OnClose();
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace platform
