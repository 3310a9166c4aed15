// The two PCI backends (older Windows, NT) that reach the boards through the kernel driver.
#pragma once

#include "zevl2/Types.h"

namespace zevl2 {

const BackendDescriptor* GetPci9xBackend();
const BackendDescriptor* GetPciNtBackend();
const DeviceOps* GetPciDeviceOps();

}  // namespace zevl2
