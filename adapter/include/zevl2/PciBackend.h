// The two PCI backends (older Windows, NT) that reach the boards through the kernel driver.
#pragma once

#include "zevl2/Types.h"

namespace zevl2 {

// The descriptors of the two PCI backends; their init answers kErrDriver without the driver.
const BackendDescriptor* GetPci9xBackend();
const BackendDescriptor* GetPciNtBackend();
// The device operations on a PCI board's mapped windows.
const DeviceOps* GetPciDeviceOps();
// count reads of register r (below 32) of a handle on those operations, made at once, each the
// word its ReadRegister would answer: true. False, with nothing read, where something has to
// run between the reads (bus-lock mode) or the handle works through other operations.
bool PciReadRegisterRepeated(AdapterHandle* h, std::uint8_t r, std::uint16_t* words,
                             std::uint32_t count);

// Bus-lock mode: neither access flag bit 0 nor bit 3 is set.
inline bool InBusLockMode(const AdapterHandle* h) { return (*h->accessFlagsRef & 0x09) == 0; }

}  // namespace zevl2
