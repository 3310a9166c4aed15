// The library's lifetime: the eight device slots, the start of the adapter library when the
// library is loaded and its stop when it is unloaded. One translation unit, so the order is
// fixed: slots first, then the start; at the end the stop, then the slots.
#include "SlotTable.h"

#include "kplatform/MessageBox.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"

namespace devices {

namespace {

ResultCompute theDeviceSlots[kSlotCount];
std::int32_t savedError = 0;

class LibraryLifetime {
 public:
  LibraryLifetime() {
    if (zevl2::InitBackends() != zevl2::kOk) {
      platform::MessageBox("REDUVOZ DON'T STARTUP", kLibraryCaption,
                           platform::MB_OK | platform::MB_ICONERROR);
    } else {
      CountAdapters();
    }
  }
  ~LibraryLifetime() {
    for (ResultCompute& slot : theDeviceSlots) slot.Close();
    zevl2::ShutdownBackends();
  }
  LibraryLifetime(const LibraryLifetime&) = delete;
  LibraryLifetime& operator=(const LibraryLifetime&) = delete;
};

LibraryLifetime lifetime;

}  // namespace

ResultCompute* DeviceSlot(int index) {
  if (index < 0 || index >= kSlotCount) return nullptr;
  return &theDeviceSlots[index];
}

std::int32_t CountAdapters() { return zevl2::GetTotalDeviceCount(); }

std::int32_t SavedError() { return savedError; }
void SaveError(std::int32_t error) { savedError = error; }

}  // namespace devices
