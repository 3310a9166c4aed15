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

// Library start-up, once at load: registers the platform's backends. kOk; kErrNoBackend when
// none could be registered.
std::int32_t InitBackends();
// Adds the backend describe gives and starts it (kOk when it is already there): kOk;
// kErrNoBackend for no descriptor; kErrBackendType when six are registered; the error its init
// answers (then it is not added).
std::int32_t RegisterBackend(DescribeBackend describe);
// Registers a backend asked for by type (1 or 2 PCI, 4 USB, 11 external): as RegisterBackend;
// kErrBackendType for another type.
std::int32_t RegisterBackendByType(std::uint32_t type);
// Library shut-down: closes every handle still open, stops each backend. Answers kOk.
std::int32_t ShutdownBackends();
// The number of devices over all backends; -1 with kErrNotReady when none is registered.
std::int32_t GetTotalDeviceCount();
// The backend position and local index of a global index: kOk; kErrBadArgument beyond the
// devices.
std::int32_t MapDeviceIndex(std::int32_t globalIndex, std::int32_t* backendIndex,
                            std::int32_t* localIndex);
// Zeroes info and fills it for a global index: kOk; kErrNotReady; kErrBadArgument outside the
// devices; the backend's error.
std::int32_t GetDeviceInfo(std::int32_t globalIndex, DeviceInfo* info);
// The first global index whose information matches the pattern (fields of all bits set match
// anything; the serial text is not compared); -1 when none, with kErrNotReady without backends.
std::int32_t FindDevice(const DeviceInfo* pattern);
// The registered backend at a position, null outside.
const BackendDescriptor* BackendAt(std::int32_t position);

// Opens and binds a device (flags kOpenAltRam, kOpenBusLock, kOpenShared, kOpenSmallRam): the
// handle, or null with kErrNotReady, kErrBadArgument, kErrNoBusLock, kErrNoMemory, kErrNoModel,
// kErrBusClass or the backend's error; nothing stays allocated on failure.
AdapterHandle* OpenDeviceHandle(std::int32_t globalIndex, std::uint32_t flags);
// OpenDeviceHandle with flags 0, kOpenAltRam and kOpenShared.
AdapterHandle* OpenDeviceHandleDefault(std::int32_t globalIndex);
AdapterHandle* OpenDeviceHandleAltRam(std::int32_t globalIndex);
AdapterHandle* OpenDeviceHandleShared(std::int32_t globalIndex);
// Closes a board (its sub-channels first) or a sub-channel and frees the handle, also when the
// backend's close fails: kOk; kErrBadHandle; the backend's error. Callers use closeRoutine.
std::int32_t CloseDeviceHandle(AdapterHandle* handle);
// Sub-channel n (0-31) of a multi-channel board: the handle, or null with kErrNotReady,
// kErrNoSubChannels (not such a board), kErrBadArgument, kErrBusy (already open), kErrNoMemory.
AdapterHandle* OpenSubChannel(AdapterHandle* board, std::int32_t n);
// Closes every open sub-channel of the board through its closeRoutine.
void CloseSubChannels(AdapterHandle* board);
// The handle's global index; -1 with kErrBadHandle.
std::int32_t GetHandleDeviceIndex(AdapterHandle* handle);
// The handle's RAM size in words; 0 with kErrBadHandle.
std::uint32_t GetRamSize(AdapterHandle* handle);
// Installs the callback that serialises mapped accesses with other software. Answers kOk.
std::int32_t SetBusLockCallbacks(BusLockCallback callback, void* context);
// Installs (null: removes) the handler the interrupt thread calls, starting or stopping the
// thread: kOk; kErrBadHandle; kErrNotSupported without an interrupt routine; kErrDriver when
// the thread cannot start; the exit code of a thread that ended at once.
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

// A new lock for the host mirror, null with kErrNoMemory; the others enter, leave and free it.
platform::CriticalSection* NewCriticalSection();
void EnterSection(platform::CriticalSection* section);
void LeaveSection(platform::CriticalSection* section);
void FreeCriticalSection(platform::CriticalSection* section);

}  // namespace zevl2
