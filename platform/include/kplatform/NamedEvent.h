// Events that are found by name (CreateEventA / OpenEventA), with Win32's answers. Names are
// shared within the process, which is where the simulated driver lives.
#pragma once

#include <cstdint>
#include <stop_token>

#include "kplatform/Handle.h"
#include "kplatform/Sync.h"

namespace platform {

inline constexpr std::uint32_t SYNCHRONIZE = 0x00100000u;
inline constexpr std::uint32_t EVENT_MODIFY_STATE = 0x0002u;
inline constexpr std::uint32_t EVENT_ALL_ACCESS = 0x001F0003u;
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFFu;
// Our own answer: the waiting thread was asked to stop (cooperative thread stop).
inline constexpr std::uint32_t WAIT_STOP_REQUESTED = 0x0000F000u;

// Creates the event, or opens it when one of that name exists (then the last error is
// ERROR_ALREADY_EXISTS and the flags are ignored). A null name makes an unnamed event.
HANDLE CreateEventA(void* security, bool manualReset, bool initiallySet, const char* name);
// Null with ERROR_FILE_NOT_FOUND when no event of that name exists.
HANDLE OpenEventA(std::uint32_t access, bool inherit, const char* name);
bool SetEvent(HANDLE event);
bool ResetEvent(HANDLE event);
// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for a handle that is no event.
std::uint32_t WaitForSingleObject(HANDLE event, std::uint32_t milliseconds);
// The same, but returns WAIT_STOP_REQUESTED as soon as a stop is requested on the token.
std::uint32_t WaitForSingleObject(HANDLE event, std::uint32_t milliseconds, std::stop_token stop);

inline constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;

}  // namespace platform
