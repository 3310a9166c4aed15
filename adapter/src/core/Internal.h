// Helpers shared by the library's own files.
#pragma once

#include <cstdint>
#include <cstring>

#include "zevl2/Frames.h"
#include "zevl2/Types.h"

namespace zevl2::detail {

inline std::uint32_t TagOf(const void* object) {
  std::uint32_t tag = 0;
  std::memcpy(&tag, object, sizeof tag);
  return tag;
}

// Asks for the lines of a frame element that compiling and reading back touch (its head, first
// slots and reference) while the current one is worked on: elements of a long frame lie apart
// in the heap and are met in order.
inline void PrefetchElement(const FrameMessage* e) {
  if (e == nullptr) return;
  __builtin_prefetch(e);
  __builtin_prefetch(&e->slots[4]);
  __builtin_prefetch(&e->reference);
  __builtin_prefetch(&e->reference.presentWords);
}

// The two elements after e: the next is often looked at at once (an overlay), so the one after
// it is the one a prefetch can still bring in time; the next one's head was asked for a step
// earlier.
inline void PrefetchAfter(const FrameMessage* e) {
  const FrameMessage* next = e->next;
  if (next == nullptr) return;
  PrefetchElement(next);
  PrefetchElement(next->next);
}

// count reads of reg, each the word ReadRegister(h, reg) would answer, made at once where the
// register is a plain window word: count. 0, with nothing read, where the reads have to go one
// by one through ReadRegister (a bad handle, a mapped or shared register, bus-lock mode, a
// backend without windows). For polls of a status register.
std::uint32_t ReadRegisterRepeated(AdapterHandle* h, std::uint8_t reg, std::uint16_t* words,
                                   std::uint32_t count);

// Binding to the model and windows; defined with the handles.
std::int32_t BindModelOnOpen(AdapterHandle* h, DeviceInfo* info, std::uint32_t flags);
void StopInterruptThread(AdapterHandle* h, bool onlyIfEnded);
// The handle slot of a global index, for shutdown.
AdapterHandle*& OpenHandleSlot(std::int32_t globalIndex);
int BackendCount();

}  // namespace zevl2::detail
