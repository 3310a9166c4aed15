// The devices a test opens and closes while it runs: the device code goes into a handle
// variable, through which the test's HANDLE records reach the device once it is selected.
#include "kengine/DeviceManager.h"
#include "kengine/Processor.h"
#include "kengine/Register.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/RequestRecords.h"

namespace kengine {

namespace processor = kshared::processor;

bool Processor::ExecuteDeviceCommand(kshared::CommandRecord& record) {
  DeviceManager& devices = Register::Instance().devices;
  switch (record.Word().Number()) {
    case processor::kOpenDevice: {
      // The type without an instance, low half first.
      namespace opened = kshared::request_record::open_device;
      // An enable variable that cannot take the success stops the test before a device opens.
      Variable* enable = IntegerTarget(DopNameOf(record));
      if (!enable) return true;
      const std::uint32_t type =
          (static_cast<std::uint32_t>(record.buff.Peek(opened::TypeHigh)) << 16) |
          record.buff.Peek(opened::TypeLow);
      const int instance = devices.OpenDeviceByType(type);
      enable->ints[0] = instance != -1 ? 1 : 0;
      // A failure gives instance 15, which no open device has.
      const int code = static_cast<int>((type & ~0xF000u) |
                                        ((static_cast<std::uint32_t>(instance) & 0xFu) << 12));
      // An existing handle variable keeps its earlier code.
      variables_.Create(record.name, VariableType::Int, &code, 1);
      return true;
    }
    case processor::kCloseDevice: {
      int code = 0;
      if (!variables_.GetInt(record.name, code)) return true;
      const auto raw = static_cast<std::uint32_t>(code);
      if (Device* device = devices.GetDevice(TypeDevice(raw), (raw >> 12) & 0xFu))
        devices.Close(device);
      variables_.Delete(record.name);
      return true;
    }
    case processor::kSelectHandle: {
      int code = 0;
      if (!variables_.GetInt(record.name, code)) {
        ReportError("Ошибочный хендл : " + record.name, 0, true);
        return true;
      }
      SetSelectedHandle(static_cast<std::uint32_t>(code));
      return true;
    }
    case processor::kHandleBlockEnd:
      return true;  // the end of a handle device block: the selection stays in force
    default: return true;
  }
}

}  // namespace kengine
