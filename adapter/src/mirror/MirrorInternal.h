// What the host mirror's files share: the options, recording, the queues and the flushes.
#pragma once

#include <atomic>
#include <cstdint>

#include "zevl2/Mirror.h"

namespace zevl2::mirror {

inline constexpr std::uint16_t kNoPointer = 0xFFFF;

// One set per process. Atomic because the reader thread looks at the apply mode while callers
// may change it.
struct Options {
  std::atomic<bool> mergeQueues{true};
  std::atomic<bool> copyOnPassThrough{true};
  std::atomic<bool> recordMirrorErrors{true};
  std::atomic<std::uint32_t> updateApplyMode{kApplyFromRing};
};
Options& TheOptions();

// Stores n as the library error when mirror errors are recorded; answers n.
std::int32_t Record(std::int32_t n);
HostMirror* MirrorOf(AdapterHandle* h);
// Null for a register beyond the source's attribute table.
const RegisterAttribute* AttributeOf(const HostMirror* m, std::uint32_t reg);

void MergeQueue(HostMirror* m, MirrorQueue* q);
void QueueRegister(HostMirror* m, MirrorQueue* q, std::uint8_t reg, std::uint16_t value);
// words: the values of a write (copied into the write buffer and the copy), null for a read.
void QueueRange(HostMirror* m, MirrorQueue* q, std::uint16_t start, std::uint32_t count,
                const std::uint16_t* words);
void QueueCachedRegisters(HostMirror* m);

// Applies what the ring holds, under the mirror lock; answers as UsbPollUpdates. With all set,
// it does not stop at the second batch start.
bool DrainUpdateRing(HostMirror* m, bool all);

}  // namespace zevl2::mirror
