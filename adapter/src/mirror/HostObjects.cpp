#include "zevl2/HostObjects.h"

#include <cstddef>
#include <new>

#include "zevl2/Core.h"
#include "zevl2/Errors.h"

namespace zevl2 {

namespace {
HostObject* head = nullptr;
HostObject* tail = nullptr;
std::int32_t count = 0;
bool initialised = false;
// The node's room ahead of its block, so that the block is aligned as new aligns.
constexpr std::size_t kNodeRoom = (sizeof(HostObject) + alignof(std::max_align_t) - 1) /
                                  alignof(std::max_align_t) * alignof(std::max_align_t);

// Freed allocations kept for the next of the same size: a frame frees its messages and the
// next frame makes as many again, a few hundred bytes each, more than the allocator keeps at
// hand. Bounded, so that a frame of many messages gives the rest back. Plain arrays: frames
// are still freed by the library's stop at unload, after destructors of this file's objects
// may have run.
constexpr std::size_t kSpareSizes = 4;
constexpr std::size_t kMostSpares = 256;
struct Spares {
  std::size_t bytes;
  std::size_t count;
  void* blocks[kMostSpares];
};
Spares spares[kSpareSizes];
bool keepSpares = false;  // from the first open until the backends are shut down

void* TakeSpare(std::size_t bytes) {
  for (Spares& s : spares) {
    if (s.bytes == bytes && s.count > 0) return s.blocks[--s.count];
  }
  return ::operator new(bytes, std::nothrow);
}

void GiveBack(void* raw, std::size_t bytes) {
  Spares* into = nullptr;
  for (Spares& s : spares) {
    if (s.bytes == bytes) {
      into = &s;
      break;
    }
    if (into == nullptr && s.count == 0) into = &s;
  }
  if (keepSpares && into != nullptr && into->count < kMostSpares) {
    into->bytes = bytes;
    into->blocks[into->count++] = raw;
    return;
  }
  ::operator delete(raw);
}
}  // namespace

void InitHostObjects() {
  keepSpares = true;
  if (initialised) return;
  head = tail = nullptr;
  count = 0;
  initialised = true;
}

void* AllocHostObject(AdapterHandle* owner, std::uint32_t size, std::uint32_t kind) {
  if (!initialised) {
    SetErrorCode(kErrNotReady);
    return nullptr;
  }
  if (!IsHandle(owner)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  // The node and its block share one allocation: a frame makes several objects a message.
  void* raw = TakeSpare(kNodeRoom + (size ? size : 1));
  if (!raw) {
    SetErrorCode(kErrNoMemory);
    return nullptr;
  }
  auto* node = new (raw) HostObject{};
  void* memory = static_cast<unsigned char*>(raw) + kNodeRoom;
  node->owner = owner;
  node->kind = kind;
  node->size = size;
  node->memory = memory;
  node->next = nullptr;
  node->previous = tail;
  if (tail)
    tail->next = node;
  else
    head = node;
  tail = node;
  ++count;
  return memory;
}

namespace {

// The node of a live block. Searched from both ends at once: a frame frees its elements from
// the oldest, a message is freed right after its creation as the newest, so either is found
// in a few steps however many objects live.
HostObject* NodeOf(const void* memory) {
  for (HostObject *front = head, *back = tail; front; front = front->next, back = back->previous) {
    if (front->memory == memory) return front;
    if (back->memory == memory) return back;
    if (front == back || front->next == back) break;
  }
  return nullptr;
}

}  // namespace

std::int32_t FreeHostObject(void** block) {
  if (!block || !*block || !head) return SetErrorCode(kErrBadArgument);
  if (HostObject* node = NodeOf(*block)) {
    if (node->previous)
      node->previous->next = node->next;
    else
      head = node->next;
    if (node->next)
      node->next->previous = node->previous;
    else
      tail = node->previous;
    const std::size_t bytes = kNodeRoom + (node->size ? node->size : 1);
    node->~HostObject();
    GiveBack(node, bytes);
    --count;
    return kOk;
  }
  return SetErrorCode(kErrBadArgument);
}

std::int32_t FreeHandleObjects(AdapterHandle* owner) {
  if (!initialised) return SetErrorCode(kErrNotReady);
  if (!IsHandle(owner)) return SetErrorCode(kErrBadHandle);
  for (HostObject* node = head; node;) {
    HostObject* next = node->next;
    if (node->owner == owner) {
      void* memory = node->memory;
      FreeHostObject(&memory);
    }
    node = next;
  }
  return kOk;
}

std::int32_t HostObjectCount() {
  if (!initialised) return SetErrorCode(kErrNotReady);
  return count;
}

const HostObject* HostObjectAt(std::int32_t i) {
  if (!initialised) {
    SetErrorCode(kErrNotReady);
    return nullptr;
  }
  if (i < 0 || i >= count) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  HostObject* node = head;
  while (i-- > 0) node = node->next;
  return node;
}

void ReleaseSpareHostObjects() {
  keepSpares = false;
  for (Spares& s : spares) {
    while (s.count > 0) ::operator delete(s.blocks[--s.count]);
  }
}

}  // namespace zevl2
