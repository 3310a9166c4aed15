// The library's lifetime: the eight device slots, the start of the adapter library and its stop
// when the library is unloaded. One translation unit, so the slots outlive the adapter library's
// use: at the end the stop runs first, then the slots are destroyed.
//
// The adapter library is started by the first export the program calls after loading, not by
// a static constructor: the order of static construction across the library's translation
// units is not fixed, and the adapter library's own globals must be set up before its start.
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
  LibraryLifetime() = default;
  void Start() {
    if (started_) return;
    started_ = true;
    if (zevl2::InitBackends() != zevl2::kOk) {
      platform::MessageBox("REDUVOZ DON'T STARTUP", kLibraryCaption,
                           platform::MB_OK | platform::MB_ICONERROR);
    } else {
      CountAdapters();
    }
  }
  ~LibraryLifetime() {
    if (!started_) return;
    for (ResultCompute& slot : theDeviceSlots) slot.Close();
    zevl2::ShutdownBackends();
  }
  LibraryLifetime(const LibraryLifetime&) = delete;
  LibraryLifetime& operator=(const LibraryLifetime&) = delete;

 private:
  bool started_ = false;
};

LibraryLifetime lifetime;

}  // namespace

void EnsureLibraryStarted() { lifetime.Start(); }

ResultCompute* DeviceSlot(int index) {
  if (index < 0 || index >= kSlotCount) return nullptr;
  return &theDeviceSlots[index];
}

std::int32_t CountAdapters() { return zevl2::GetTotalDeviceCount(); }

std::int32_t SavedError() { return savedError; }
void SaveError(std::int32_t error) { savedError = error; }

}  // namespace devices
