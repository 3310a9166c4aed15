// The USB bridge library's interface as the adapter library calls it: the status codes, the
// device-list record and the ten entry points, looked up by name at run time. Our own
// declaration of what the adapter library expects; the simulated bench supplies a library with
// these exports.
#pragma once

#include <cstdint>

namespace platform::d2xx {

using Status = std::uint32_t;
using Handle = void*;

inline constexpr Status kOk = 0;
inline constexpr Status kInvalidHandle = 1;
inline constexpr Status kDeviceNotFound = 2;
inline constexpr Status kDeviceNotOpened = 3;
inline constexpr Status kIoError = 4;
inline constexpr Status kInvalidParameter = 6;

// Event-notification mask bit: characters received.
inline constexpr std::uint32_t kEventRxChar = 1;

// One entry of the device list as the library fills it: 100 bytes, the serial text at byte 16.
struct DeviceListNode {
  std::uint32_t flags;
  std::uint32_t type;
  std::uint32_t id;
  std::uint32_t locationId;
  char serialNumber[16];
  char description[64];
  std::uint32_t handleToken;  // nonzero while the device is open
};
static_assert(sizeof(DeviceListNode) == 100, "the library's records are 100 bytes");

using CreateDeviceInfoListFn = Status (*)(std::uint32_t* count);
using GetDeviceInfoListFn = Status (*)(DeviceListNode* nodes, std::uint32_t* count);
using OpenFn = Status (*)(int index, Handle* handle);
using CloseFn = Status (*)(Handle handle);
using SetTimeoutsFn = Status (*)(Handle handle, std::uint32_t readMs, std::uint32_t writeMs);
using ReadFn = Status (*)(Handle handle, void* buffer, std::uint32_t toRead, std::uint32_t* got);
using WriteFn = Status (*)(Handle handle, const void* buffer, std::uint32_t toWrite,
                           std::uint32_t* written);
using GetQueueStatusFn = Status (*)(Handle handle, std::uint32_t* queued);
// The event is a platform event handle (CreateEventA); null with mask 0 stops notification.
using SetEventNotificationFn = Status (*)(Handle handle, std::uint32_t mask, void* event);
using SetLatencyTimerFn = Status (*)(Handle handle, std::uint8_t milliseconds);

// The library's file name on Windows; the dynamic-library layer maps it.
inline constexpr const char* kLibraryName = "ftd2xx.dll";

}  // namespace platform::d2xx
