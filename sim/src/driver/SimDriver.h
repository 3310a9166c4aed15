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
#include "kplatform/PciDriverProtocol.h"

namespace kbench {

// The driver speaks the boards' protocol as the adapter library expects it.
namespace driver = platform::pci_driver;

// Registers the driver under both device names (done by the bench library when it is loaded).
void RegisterSimulatedDriver();
// True while some session holds a board open (the bench must not be rebuilt then).
bool SimulatedDriverInUse();
// Forgets every opener state; the bench calls it after building new boards.
void ResetSimulatedDriver();

}  // namespace kbench
