#include "kengine/DeviceManager.h"

#include "kengine/JournalCodes.h"
#include "kengine/Register.h"
#include "kshared/TesterControlRecords.h"

namespace kengine {

namespace {
constexpr const char* kSearchWhere = "DeviceManager::FindDevice()";
Logbook& Journal() { return Register::Instance().journal; }
}  // namespace

DeviceManager::~DeviceManager() = default;

std::string DeviceManager::RelativeCandidate(const std::string& file) {
  const Project* project = Register::Instance().GetProject();
  if (!project) return file;
  const auto& folders = project->configuration.folders;
  return folders[Configuration::kTotal] + "\\" + folders[Configuration::kDeviceLibrary] + "\\" +
         file;
}

std::string DeviceManager::CandidatePath(const std::string& file) {
  return Register::Instance().GetWorkFolder() + "\\" + RelativeCandidate(file);
}

int DeviceManager::FindDevice(const TypeDevice& type) {
  Journal().Write("Поиск библиотеки для " + type.GetName());
  LibraryMap* map = Register::Instance().GetLibraryMap();
  if (!map) {
    Journal().Error(kSearchWhere, kJournalLibrary, "Нельзя получить карту библиотек");
    return 0;
  }
  for (std::string file = map->FirstLibrary(static_cast<int>(type.GetCode())); !file.empty();
       file = map->NextLibrary()) {
    const std::string relative = RelativeCandidate(file);
    if (connector_.Connect(relative, Register::Instance().GetWorkFolder()) &&
        connector_.CheckSign(type.GetCode())) {
      Journal().Write("... Найдена библиотека : " + relative);
      Journal().Write("... Описание : " + connector_.GetLibraryInfo());
      return connector_.GetNumberDevices(type.GetCode());
    }
  }
  Journal().Error(kSearchWhere, kJournalLibrary, "Нет библиотек для данного устройства");
  return 0;
}

std::unique_ptr<Device> DeviceManager::CreateDevice(const TypeDevice& type) {
  auto device = std::make_unique<Device>(type);
  LibraryMap* map = Register::Instance().GetLibraryMap();
  const char* kNone = "Нет библиотек для данного устройства или невозможно открыть устройство";
  if (!map) {
    Journal().Error(kSearchWhere, kJournalLibrary, kNone);
    return nullptr;
  }
  for (std::string file = map->FirstLibrary(static_cast<int>(type.GetCode())); !file.empty();
       file = map->NextLibrary()) {
    if (!device->BindLibrary(CandidatePath(file), type.GetCode() & 0x00FFFFFFu)) continue;
    if (device->Initial()) return device;
    // A library that binds but cannot open the device ends the search.
    Journal().Error(kSearchWhere, kJournalLibrary,
                    "Устройство не инициализируется в модуле " + RelativeCandidate(file));
    return nullptr;
  }
  Journal().Error(kSearchWhere, kJournalLibrary, kNone);
  return nullptr;
}

bool DeviceManager::AddDevice(const TypeDevice& type) {
  auto device = CreateDevice(type);
  if (!device) return false;
  devices_.push_back(std::move(device));
  return true;
}

bool DeviceManager::OpenByCode(std::uint32_t code) {
  const TypeDevice type(code);
  if (FindDevice(type) < 1) return false;
  return AddDevice(type);
}

bool DeviceManager::OpenProjectDevices() {
  const Project* project = Register::Instance().GetProject();
  if (!project) return false;
  for (std::uint32_t code : project->obligatoryDevices) OpenByCode(code);
  if (devices_.empty()) return false;
  for (std::uint32_t code : project->optionalDevices) OpenByCode(code);
  return true;
}

int DeviceManager::OpenDeviceByType(std::uint32_t code) {
  auto device = CreateDevice(TypeDevice(code));
  if (!device) return -1;
  const int instance = static_cast<int>(device->GetInstance());
  devices_.push_back(std::move(device));
  return instance;
}

Device* DeviceManager::GetDevice(const TypeDevice& type, std::uint32_t instance) const {
  for (const auto& device : devices_) {
    if ((device->GetCode() & 0xFFFu) == (type.GetCode() & 0xFFFu) &&
        device->GetInstance() == instance) {
      return device.get();
    }
  }
  return nullptr;
}

bool DeviceManager::Execute(kshared::CommandRecord& record, int& value) {
  const kshared::CommandWord word = record.Word();
  if (word.Instance() == kshared::kAllInstances) return ExecuteOnAll(record, value);
  Device* device = GetDevice(TypeDevice(word.Raw() & 0x00FFFFFFu), word.Instance());
  if (!device) return false;
  const bool answer = device->ExecuteCommand(record);
  value = record.VALUE.Int;
  return answer;
}

bool DeviceManager::ExecuteOnAll(kshared::CommandRecord& record, int& failures) {
  const kshared::CommandWord word = record.Word();
  failures = 0;
  for (const auto& device : devices_) {
    const kshared::DeviceCode code(device->GetCode());
    if (code.Type() != word.Destination() || code.Qualifier() != word.Qualifier()) continue;
    if (!device->ExecuteCommand(record)) ++failures;
  }
  return failures == 0;
}

DeviceState DeviceManager::QueryDevice(const TypeDevice& type, std::uint32_t instance) {
  kshared::CommandRecord query;
  query.id = static_cast<std::int32_t>(instance);
  query.buff.At(kshared::tester_record::status_query::Instance) =
      static_cast<std::uint16_t>(instance);
  query.command = type.GetCode() | (kshared::kStatusQueryNumber << 24);
  auto device = CreateDevice(type);
  if (!device) {
    // No temporary device could be opened (the engine may hold it).
    DeviceState busy;
    busy.valueIsOne = true;
    return busy;
  }
  device->ExecuteCommand(query);
  DeviceState state = DeviceState::FromReply(query);
  device->Reset();
  device->CloseDevice();
  return state;
}

bool DeviceManager::Remove(Device* device) {
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    if (it->get() != device) continue;
    device->Reset();
    devices_.erase(it);
    return true;
  }
  return false;
}

bool DeviceManager::Close(Device* device) {
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    if (it->get() != device) continue;
    const bool closed = device->CloseDevice();
    devices_.erase(it);
    return closed;
  }
  return false;
}

bool DeviceManager::Clear() {
  for (auto& device : devices_) {
    device->Reset();
    device->CloseDevice();
  }
  devices_.clear();
  // The library of the last search belongs to the previous project as well.
  connector_.Free();
  return true;
}

}  // namespace kengine
