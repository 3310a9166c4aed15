// The library-wide state behind the exports: the slot table and the saved adapter error.
#pragma once

#include <cstdint>

#include "ResultCompute.h"

namespace devices {

// Starts the adapter library once, on the first export call that needs it; a failed start
// shows the start-failure box and leaves the library without a working backend.
void EnsureLibraryStarted();
// The slots for the library's whole life, by the number OpenDevice hands out; null outside 0..7.
ResultCompute* DeviceSlot(int index);
// The number of adapters over all backends; asked at start and by the status query.
std::int32_t CountAdapters();
// The adapter library's error number as saved after the last dispatched command.
std::int32_t SavedError();
void SaveError(std::int32_t error);

}  // namespace devices
