// Handles of kernel-style objects (driver device files, named events) with Win32's conventions.
#pragma once

#include <cstdint>

namespace platform {

using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

// Closes any handle this layer handed out. False with ERROR_INVALID_HANDLE for an unknown one.
bool CloseHandle(HANDLE handle);

}  // namespace platform
