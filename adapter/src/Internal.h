// Helpers shared by the library's own files.
#pragma once

#include <cstdint>
#include <cstring>

#include "zevl2/Types.h"

namespace zevl2::detail {

inline std::uint32_t TagOf(const void* object) {
  std::uint32_t tag = 0;
  std::memcpy(&tag, object, sizeof tag);
  return tag;
}

// Binding to the model and windows; defined with the handles.
std::int32_t BindModelOnOpen(AdapterHandle* h, DeviceInfo* info, std::uint32_t flags);
void StopInterruptThread(AdapterHandle* h, bool onlyIfEnded);
// The handle slot of a global index, for shutdown.
AdapterHandle*& OpenHandleSlot(std::int32_t globalIndex);
int BackendCount();

}  // namespace zevl2::detail
