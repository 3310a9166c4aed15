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

void InitHostObjects();
void* AllocHostObject(AdapterHandle* owner, std::uint32_t size, std::uint32_t kind);
std::int32_t FreeHostObject(void** block);
std::int32_t FreeHandleObjects(AdapterHandle* owner);
std::int32_t HostObjectCount();
const HostObject* HostObjectAt(std::int32_t i);

}  // namespace zevl2
