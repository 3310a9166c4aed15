// The nine plain-name exports through which the program drives the protocol tester.
#include <cstdint>

#include "SlotTable.h"
#include "kshared/CommandRecord.h"
#include "kshared/TesterCommandNumbers.h"
#include "kshared/TesterControlRecords.h"
#include "veskdevices/Exports.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/Models.h"

namespace {

using devices::ResultCompute;
using kshared::CommandRecord;

constexpr std::int32_t kPassword = 0x4B455354;  // the library's fixed identity

// Only the low four bits carry the kind compared here: 0x12 gives 2 and passes, 0x14 gives 4 and
// does not.
bool IsPciBoardKind(std::uint32_t boardKind) {
  const std::uint32_t kind = boardKind & 0xF;
  return kind == 2 || kind == 3;
}

// An index whose description cannot be read counts as no PCI board, so OpenDevice can probe
// indexes without asking for the device total.
bool DescribesPciBoard(std::int32_t globalIndex) {
  zevl2::DeviceDescription d{};
  return zevl2::GetDeviceDescription(globalIndex, &d) == zevl2::kOk && IsPciBoardKind(d.boardKind);
}

}  // namespace

extern "C" {

std::int32_t GetPassword() { return kPassword; }

// The instance (bits 12-15) and the command number (bits 24-31) are not looked at: any
// command code of this device type passes.
bool CheckSignature(std::uint32_t code) {
  // For example 0x05142101 passes: low byte 1, bits 8-11 are 1, bits 16-23 are 0x14; its instance
  // 2 and command 5 play no part.
  return (code & 0xFF) == 1 && ((code >> 8) & 0xF) == 1 && ((code >> 16) & 0xFF) == 0x14;
}

const char* GetLibraryDescription() {
  return "Библиотека ZEVL2 с поддержкой протокольного тестера (простого)";
}

std::int32_t GetNumberDevices(std::uint32_t code) {
  if (!CheckSignature(code)) return 0;
  std::int32_t count = 0;
  const std::int32_t total = zevl2::GetTotalDeviceCount();
  for (std::int32_t i = 0; i < total; ++i) {
    if (DescribesPciBoard(i)) ++count;
  }
  return count;
}

// The program passes a second, reserved argument that nothing reads.
std::int32_t OpenDevice(std::uint32_t code, std::int32_t /*reserved*/) {
  code &= 0x00FFFFFFu;
  if (!CheckSignature(code)) return -1;
  for (int i = 0; i < devices::kSlotCount; ++i) {
    ResultCompute* slot = devices::DeviceSlot(i);
    if (slot == nullptr) return -1;  // the library has stopped
    if (slot->IsOpen()) continue;
    // Here j is a library device index, while the caller gets i, the slot number that later calls
    // must pass. A board that does not open is passed over for the next one.
    for (std::int32_t j = 0; j < devices::kSlotCount; ++j) {
      if (!DescribesPciBoard(j)) continue;
      if (zevl2::AdapterHandle* h = zevl2::OpenAdapter(j)) {
        slot->Open(h, nullptr, nullptr);
        return i;
      }
    }
  }
  return -1;
}

// True means the slot exists, not that it was open.
bool CloseDevice(std::int32_t slotNumber) {
  ResultCompute* slot = devices::DeviceSlot(slotNumber);
  if (slot == nullptr) return false;
  slot->Close();
  return true;
}

bool ResetDevice(std::int32_t /*ignored*/) { return true; }

bool ExecuteCommand(CommandRecord* record) {
  if (record == nullptr) return false;
  ResultCompute* slot = devices::DeviceSlot(record->id);
  if (slot == nullptr || !CheckSignature(record->command)) return false;
  const std::uint32_t code = record->Word().Number();
  // The flags of all slots are cleared before the command runs in its own slot, so this loop
  // cannot wipe what the command sets there.
  if (code == kshared::tester::kSelection &&
      record->buff.At(1) == kshared::tester::kSelectionMark) {
    for (int i = 0; i < devices::kSlotCount; ++i) devices::DeviceSlot(i)->selectedFlag = 0;
  }
  // A status query is answered here from the slot's fields and never reaches its ExecuteCommand;
  // the saved error and libStatus stay as they were.
  if (code == kshared::tester::kStatusQuery) {
    devices::CountAdapters();
    namespace answer = kshared::tester_record::status_query;
    record->buff.At(answer::Answered) = slot->statusByte;
    record->buff.At(answer::Open) = slot->IsOpen() ? 1 : 0;
    record->buff.At(answer::Selected) = slot->selectedFlag;
    record->VALUE.Int = 0;
    record->name = slot->statusText;
    return true;
  }
  const bool answer = devices::RunGuarded([&] { return slot->ExecuteCommand(*record); });
  // The library's error is copied right after the command, for GetLibLastError to return later.
  // libStatus becomes 0 even when the command fails, so failure shows in the return value.
  devices::SaveError(zevl2::GetLastErrorCode());
  record->libStatus = 0;
  return answer;
}

std::int32_t GetLibLastError() { return devices::SavedError(); }

}  // extern "C"
