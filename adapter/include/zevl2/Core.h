// Backends, device numbering over all backends, handles and their interrupt threads.
#pragma once

#include <cstdint>

#include "zevl2/Types.h"

namespace platform {
class CriticalSection;
}

namespace zevl2 {

using DescribeBackend = const BackendDescriptor* (*)();

inline constexpr int kMaxBackends = 6;
inline constexpr int kMaxOpenHandles = 16;

inline constexpr std::uint32_t kOpenAltRam = 1;
inline constexpr std::uint32_t kOpenBusLock = 2;
inline constexpr std::uint32_t kOpenShared = 4;
inline constexpr std::uint32_t kOpenSmallRam = 8;

std::int32_t InitBackends();
std::int32_t RegisterBackend(DescribeBackend describe);
std::int32_t RegisterBackendByType(std::uint32_t type);
std::int32_t ShutdownBackends();
std::int32_t GetTotalDeviceCount();
std::int32_t MapDeviceIndex(std::int32_t globalIndex, std::int32_t* backendIndex,
                            std::int32_t* localIndex);
std::int32_t GetDeviceInfo(std::int32_t globalIndex, DeviceInfo* info);
std::int32_t FindDevice(const DeviceInfo* pattern);
// The registered backend at a position, null outside.
const BackendDescriptor* BackendAt(std::int32_t position);

AdapterHandle* OpenDeviceHandle(std::int32_t globalIndex, std::uint32_t flags);
AdapterHandle* OpenDeviceHandleDefault(std::int32_t globalIndex);
AdapterHandle* OpenDeviceHandleAltRam(std::int32_t globalIndex);
AdapterHandle* OpenDeviceHandleShared(std::int32_t globalIndex);
std::int32_t CloseDeviceHandle(AdapterHandle* handle);
AdapterHandle* OpenSubChannel(AdapterHandle* board, std::int32_t n);
void CloseSubChannels(AdapterHandle* board);
std::int32_t GetHandleDeviceIndex(AdapterHandle* handle);
std::uint32_t GetRamSize(AdapterHandle* handle);
std::int32_t SetBusLockCallbacks(BusLockCallback callback, void* context);
std::int32_t SetInterruptHandler(AdapterHandle* handle, InterruptHandler handler);

// True for a non-null record carrying the handle tag.
bool IsHandle(const AdapterHandle* handle);
// The board of a sub-channel, null for a board.
AdapterHandle* BoardOf(AdapterHandle* handle);
bool IsSubChannel(const AdapterHandle* handle);

// Installed by the host mirror, which detaches itself from a handle being closed.
void SetMirrorDetachRoutine(void (*detach)(AdapterHandle*));

// The bus-lock callback in force (both null until installed).
BusLockCallback CurrentBusLockCallback();
void* CurrentBusLockContext();

platform::CriticalSection* NewCriticalSection();
void EnterSection(platform::CriticalSection* section);
void LeaveSection(platform::CriticalSection* section);
void FreeCriticalSection(platform::CriticalSection* section);

}  // namespace zevl2
