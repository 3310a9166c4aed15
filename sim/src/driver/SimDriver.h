// The simulated kernel driver of the adapter boards. It answers both device files: the NT one
// ("\\.\DURORIRctl": device list, opener counts, open with mapped windows, close) and the
// older one ("\\.\durorir": a shared device table, open, close, blocking interrupt wait and
// interrupt switch-off). Each open of a device file is one session and stands for one program:
// the driver counts openers per board over all sessions and refuses an exclusive open of a
// board that another session holds exclusively with ERROR_BUSY (170).
#pragma once

#include <cstdint>
#include <memory>

#include "kplatform/DeviceIo.h"

namespace kbench {

inline constexpr const char* kNtDeviceName = "\\\\.\\DURORIRctl";
inline constexpr const char* kOlderDeviceName = "\\\\.\\durorir";

// Control codes (device type 0xD8D4, buffered, any access).
inline constexpr std::uint32_t kIoctlOpenerCount = 0xD8D42080u;
inline constexpr std::uint32_t kIoctlDeviceList = 0xD8D42084u;
inline constexpr std::uint32_t kIoctlOpen = 0xD8D42088u;
inline constexpr std::uint32_t kIoctlClose = 0xD8D4208Cu;
inline constexpr std::uint32_t kIoctlWaitInterrupt = 0xD8D42090u;
inline constexpr std::uint32_t kIoctlInterruptOff = 0xD8D42094u;

inline constexpr std::uint32_t kRecordBytes = 92;
inline constexpr std::uint32_t kMaxListedDevices = 16;
inline constexpr std::uint32_t kDeviceListBytes = 4 + kMaxListedDevices * kRecordBytes;  // 1476
inline constexpr std::uint32_t kSharedOpenerBit = 0x80000000u;

// Registers the driver under both device names (done by the bench library when it is loaded).
void RegisterSimulatedDriver();
// True while some session holds a board open (the bench must not be rebuilt then).
bool SimulatedDriverInUse();
// Forgets every opener state; the bench calls it after building new boards.
void ResetSimulatedDriver();

}  // namespace kbench
