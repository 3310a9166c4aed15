// How the library reads the boards' kernel driver's answers: the system errors a request fails
// with, the little-endian fields of the driver's records, and a device record's resource lists.
// The protocol itself (device files, control codes, record layout) is kplatform's.
#pragma once

#include <cstdint>

#include "kplatform/PciDriverProtocol.h"
#include "zevl2/Types.h"

namespace zevl2::pci {

// The driver's protocol, spoken throughout this layer.
namespace driver = platform::pci_driver;

inline constexpr std::uint32_t kSystemErrorBusy = 170;
inline constexpr std::uint32_t kSystemErrorPipe = 32;
inline constexpr std::uint32_t kSystemErrorCancelled = 1223;

inline std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Copies the record's resource lists (at most five entries) into resources; answers the count.
inline std::uint16_t CopyResources(const std::uint8_t* record, BoardResources* resources) {
  *resources = BoardResources{};
  std::uint16_t n = Get16(record + driver::kOffResourceCount);
  if (n > driver::kMaxResources) n = driver::kMaxResources;
  resources->resourceCount = n;
  for (std::uint16_t i = 0; i < n; ++i) {
    resources->resourceA[i] = Get32(record + driver::kOffResourceA + 4 * i);
    resources->mappedAddress[i] = Get32(record + driver::kOffMapped + 4 * i);
    resources->resourceC[i] = Get32(record + driver::kOffResourceC + 4 * i);
  }
  return n;
}

}  // namespace zevl2::pci
