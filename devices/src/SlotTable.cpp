// The library's lifetime: the eight device slots, the start of the adapter library and its stop
// when the library is unloaded or the process ends. The stop comes first, then the slots are
// destroyed (closing their logs).
//
// The adapter library starts when this library is loaded. Its globals are constant-initialised,
// so the start does not depend on the order of static construction across translation units.
#include "SlotTable.h"

#include "ErrorBox.h"
#include "kplatform/WorkFolder.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"

namespace devices {

namespace {

// The library's working folder is the current folder as it is loaded: taken before the slots
// below open their scratch files in it.
struct WorkFolderAtLoad {
  WorkFolderAtLoad() { platform::OpenWorkFolder(); }
} workFolderAtLoad;

ResultCompute theDeviceSlots[kSlotCount];
std::int32_t savedError = 0;
// Set once the library has stopped at unload or process end: a caller whose own teardown runs
// later (the program closing its devices from a static destructor) then finds no slot.
bool stopped = false;

// Closes the slots and stops the adapter library. It is built right after the start, so its
// destruction (at unload, or at the process's end while the library is still loaded) comes
// before that of anything the start brought up, such as the driver behind the device seam.
class AdapterLibraryStop {
 public:
  AdapterLibraryStop() = default;
  ~AdapterLibraryStop() {
    for (ResultCompute& slot : theDeviceSlots) slot.Close();
    zevl2::ShutdownBackends();
    stopped = true;
  }
  AdapterLibraryStop(const AdapterLibraryStop&) = delete;
  AdapterLibraryStop& operator=(const AdapterLibraryStop&) = delete;
};

bool started = false;

}  // namespace

void EnsureLibraryStarted() {
  if (started) return;
  started = true;
  const std::int32_t error = zevl2::InitBackends();
  static AdapterLibraryStop stop;
  if (error != zevl2::kOk) {
    ErrorBox("REDUVOZ DON'T STARTUP", kLibraryCaption);
  } else {
    CountAdapters();
  }
}

ResultCompute* DeviceSlot(int index) {
  if (stopped || index < 0 || index >= kSlotCount) return nullptr;
  return &theDeviceSlots[index];
}

std::int32_t CountAdapters() { return zevl2::GetTotalDeviceCount(); }

std::int32_t SavedError() { return savedError; }
void SaveError(std::int32_t error) { savedError = error; }

namespace {
// Loading the library starts its adapter layer.
struct StartAtLoad {
  StartAtLoad() { EnsureLibraryStarted(); }
} startAtLoad;
}  // namespace

}  // namespace devices
