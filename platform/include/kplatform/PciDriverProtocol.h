// What the adapter boards' kernel driver answers on its device files: their names, the control
// codes (device type 0xD8D4, buffered, any access) and the byte-exact little-endian device
// record. The adapter library speaks it; any driver behind the device seam (the simulated one
// here, a real one on a machine with the board) answers it.
#pragma once

#include <cstdint>

namespace platform::pci_driver {

inline constexpr const char* kNtDeviceFile = "\\\\.\\DURORIRctl";  // device list, openers, open
inline constexpr const char* kOlderDeviceFile = "\\\\.\\durorir";  // shared table, interrupts

inline constexpr std::uint32_t kIoctlOpenerCount = 0xD8D42080u;  // NT
inline constexpr std::uint32_t kIoctlDeviceList = 0xD8D42084u;   // NT list, older table address
inline constexpr std::uint32_t kIoctlOpen = 0xD8D42088u;
inline constexpr std::uint32_t kIoctlClose = 0xD8D4208Cu;
inline constexpr std::uint32_t kIoctlWaitInterrupt = 0xD8D42090u;  // older only
inline constexpr std::uint32_t kIoctlInterruptOff = 0xD8D42094u;   // older only

// The device list: a 4-byte count, then one record a board.
inline constexpr std::uint32_t kRecordBytes = 92;
inline constexpr std::uint32_t kMaxListedDevices = 16;
inline constexpr std::uint32_t kDeviceListBytes = 4 + kMaxListedDevices * kRecordBytes;  // 1476
// The board index given to kIoctlOpen, with this bit for an open shared with other programs.
inline constexpr std::uint32_t kSharedOpenerBit = 0x80000000u;

// Field offsets of one device record.
inline constexpr std::uint32_t kOffIds = 0;  // four 16-bit ids
inline constexpr std::uint32_t kOffDriverWord = 8;
inline constexpr std::uint32_t kOffOpeners = 12;
inline constexpr std::uint32_t kOffBoardKind = 16;
inline constexpr std::uint32_t kOffResourceCount = 20;  // 16 bits: entries of the three lists
inline constexpr std::uint32_t kOffResourceA = 24;      // five 32-bit entries each
inline constexpr std::uint32_t kOffMapped = 44;
inline constexpr std::uint32_t kOffResourceC = 64;
inline constexpr std::uint32_t kMaxResources = 5;

}  // namespace platform::pci_driver
