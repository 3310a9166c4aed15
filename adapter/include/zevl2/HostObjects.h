// The library-wide list of host memory blocks handed out for frames, each tagged with its
// adapter handle so all of one adapter's frame memory can be released at once.
#pragma once

#include <cstdint>

#include "zevl2/Types.h"

namespace zevl2 {

struct HostObject {
  HostObject* previous;
  HostObject* next;
  AdapterHandle* owner;
  std::uint32_t kind;  // 0 message, 1 frame list, 2 element copy, 3 header, 5 word-table items
  std::uint32_t size;  // bytes
  void* memory;
};

// Prepares the list once (every open calls it; later calls do nothing).
void InitHostObjects();
// Gives back the freed blocks kept for reuse; none is kept until the next open.
void ReleaseSpareHostObjects();
// A block of size bytes (not cleared) listed for owner: the block, or null with kErrNotReady
// (list never prepared), kErrBadHandle, kErrNoMemory.
void* AllocHostObject(AdapterHandle* owner, std::uint32_t size, std::uint32_t kind);
// Frees the listed block *block points to (the caller clears its pointer): kOk;
// kErrBadArgument for a null pointer or a block not in the list.
std::int32_t FreeHostObject(void** block);
// Frees every block listed for owner: kOk; kErrNotReady; kErrBadHandle.
std::int32_t FreeHandleObjects(AdapterHandle* owner);
// The number of listed blocks; kErrNotReady (also as the answer) before the list is prepared.
std::int32_t HostObjectCount();
// The i-th listed node, or null with kErrBadArgument (i not below the count) or kErrNotReady.
const HostObject* HostObjectAt(std::int32_t i);

}  // namespace zevl2
