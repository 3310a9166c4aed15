// The two PCI backends (older Windows, NT) that reach the boards through the kernel driver.
#pragma once

#include "zevl2/Types.h"

namespace zevl2 {

// The descriptors of the two PCI backends; their init answers kErrDriver without the driver.
const BackendDescriptor* GetPci9xBackend();
const BackendDescriptor* GetPciNtBackend();
// The device operations on a PCI board's mapped windows.
const DeviceOps* GetPciDeviceOps();

// Bus-lock mode: neither access flag bit 0 nor bit 3 is set.
inline bool InBusLockMode(const AdapterHandle* h) { return (*h->accessFlagsRef & 0x09) == 0; }

}  // namespace zevl2
