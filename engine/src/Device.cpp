#include "kengine/Device.h"

#include "kengine/JournalCodes.h"
#include "kengine/Register.h"
#include "kshared/TesterControlRecords.h"

namespace kengine {

namespace {
constexpr std::uint32_t kNotOpen = 15;
Logbook& Journal() { return Register::Instance().journal; }
}  // namespace

std::string TypeDevice::GetName() const { return NameOf(code_); }

std::string TypeDevice::NameOf(std::uint32_t code) {
  const std::uint32_t kind = code & 0xFFu;
  const std::uint32_t sub = (code >> 8) & 0xFu;
  auto pick = [sub](std::initializer_list<const char*> names) -> std::string {
    if (sub >= 1 && sub <= names.size()) return *(names.begin() + (sub - 1));
    return "(?]";
  };
  switch (kind) {
    case 1: return "Тестер " + pick({"(простой) ", "(улучшенный) "});
    case 2: return "Тестируемый модуль " + pick({"(КШ) ", "(ОУ) ", "(МТ) ", "(универсальный) "});
    case 3:
      return pick({"Осциллограф ", "Генератор шума ", "Генератор синуса ", "Измеритель импеданса ",
                   "Вольтметр ", "Источник питания "});
    case 4: return "Монитор " + pick({"(словный) ", "(сообщений) "});
    case 9: return pick({"Хендл "});
    case 10: return pick({"Процессор ", "Вывод отчета ", "Консоль "});
    default: return "???";
  }
}

DeviceState DeviceState::FromReply(kshared::CommandRecord& reply) {
  DeviceState state;
  state.valueIsOne = reply.VALUE.Int == 1;
  namespace answer = kshared::tester_record::status_query;
  state.open = reply.buff.At(answer::Open) != 0;
  state.answered = reply.buff.At(answer::Answered) != 0;
  state.selected = reply.buff.At(answer::Selected) != 0;
  state.text = reply.name;
  return state;
}

Device::Device(const TypeDevice&) {}

Device::~Device() {
  CloseDevice();
  connector_.Free();
}

bool Device::BindLibrary(const std::string& libraryPath, std::uint32_t code) {
  const bool bound = connector_.ConnectAndCheck(libraryPath, code);
  // Whatever library the connector holds now (a refused signature still leaves it held) serves
  // the commands; none when it let the library go.
  execute_ = connector_.Get<devlib::ExecuteCommandFn>("ExecuteCommand");
  if (bound) {
    library_ = libraryPath;
    code_ = code & 0x00FFFFFFu;
    return true;
  }
  library_.clear();
  return false;
}

bool Device::Initial() {
  auto open = connector_.Get<devlib::OpenDeviceFn>("OpenDevice");
  if (!open) {
    return Journal().Error("Device::Initial", kJournalLibrary, "Устройство не может быть открыто");
  }
  const int slot = open(code_, 0);
  // The slot goes into the instance bits; -1 leaves 15 there (not open).
  code_ = ((code_ & ~0xF000u) | ((static_cast<std::uint32_t>(slot) & 0xFu) << 12)) & 0x00FFFFFFu;
  return slot != -1;
}

bool Device::CloseDevice() {
  // A device never bound to a library (a console) has nothing to close.
  if (GetInstance() == kNotOpen || !connector_.Held()) return false;
  auto close = connector_.Get<devlib::CloseDeviceFn>("CloseDevice");
  if (!close) return Journal().Error("Device::CloseDevice", kJournalLibrary, "Ф-ция не найдена");
  const bool closed = close(static_cast<int>(GetInstance()));
  // The slot is given back: the destructor's close must not free it a second time, when the
  // library may have handed it to another device meanwhile.
  code_ |= kNotOpen << 12;
  return closed;
}

bool Device::ExecuteCommand(kshared::CommandRecord& record) {
  record.id = static_cast<std::int32_t>(GetInstance());
  const devlib::ExecuteCommandFn execute = execute_;
  if (!execute) {
    return Journal().Error("Device::ExecuteCommand", kJournalLibrary,
                           "Библиотека устройства или ф-ция не найдены");
  }
  return execute(&record);
}

bool Device::Reset() {
  auto reset = connector_.Get<devlib::ResetDeviceFn>("ResetDevice");
  if (!reset) {
    return Journal().Error("Device::Initial", kJournalLibrary, "Устройство не может быть сброшено");
  }
  return reset(static_cast<int>(GetInstance()));
}

DeviceState Device::QueryState() {
  kshared::CommandRecord query;
  query.id = static_cast<std::int32_t>(GetInstance());
  query.command = code_ | (kshared::kStatusQueryNumber << 24);
  query.buff.At(kshared::tester_record::status_query::Instance) =
      static_cast<std::uint16_t>(GetInstance());
  ExecuteCommand(query);
  return DeviceState::FromReply(query);
}

bool Console::SetOutput(OperatorCallback output) {
  if (!output) return false;
  output_ = std::move(output);
  return true;
}

bool Console::CallOutput(kshared::CommandRecord& record) {
  if (!output_) return false;
  return output_(&record) != 0;
}

bool Console::Print(const std::string& text) {
  if (!output_) return false;
  kshared::CommandRecord record;
  record.name = text;
  record.command = kshared::kConsoleTextWord;
  output_(&record);
  return true;
}

}  // namespace kengine
