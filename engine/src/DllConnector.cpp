#include "kengine/DllConnector.h"

#include "kengine/JournalCodes.h"
#include "kengine/Register.h"
#include "kplatform/LastError.h"
#include "kplatform/Text.h"

namespace kengine {

namespace {
Logbook& Journal() { return Register::Instance().journal; }
}  // namespace

DllConnector::~DllConnector() { Free(); }

bool DllConnector::Connect(const std::string& file, const std::string& folder) {
  // Libraries are reference-counted by the platform, so letting go of the old one is safe.
  Free();
  platform::ModuleHandle module = platform::LoadLibrary(PathOf(file, folder));
  const std::uint32_t error = platform::GetLastError();
  if (!module) {
    return Journal().Error(
        "DllConnector::Connect()", kJournalLibrary,
        platform::Format("Невозможно открыть библиотеку : %s, системная ошибка № %d", file.c_str(),
                         static_cast<int>(error)));
  }
  if (!platform::GetProcAddress(module, "GetPassword")) {
    platform::FreeLibrary(module);
    return Journal().Error("DllConnector::Connect()", kJournalLibrary,
                           "Возможно отсутствует функция : GetPassword");
  }
  module_ = module;
  return true;
}

std::string DllConnector::PathOf(const std::string& file, const std::string& folder) {
  return folder.empty() ? file : folder + "\\" + file;
}

bool DllConnector::ConnectAndCheck(const std::string& file, std::uint32_t code) {
  return Connect(file, "") && CheckSign(code);
}

bool DllConnector::CheckSign(std::uint32_t code) {
  if (!module_) return false;
  auto check = Get<devlib::CheckSignatureFn>("CheckSignature");
  if (!check) {
    return Journal().Error("DllConnector::CheckSign()", kJournalLibrary,
                           "Ошибка внешнего модуля : CheckSignature");
  }
  return check(code);
}

int DllConnector::GetNumberDevices(std::uint32_t code) {
  if (!module_) return 0;
  auto count = Get<devlib::GetNumberDevicesFn>("GetNumberDevices");
  if (!count) {
    Journal().Error("DllConnector::CheckSign()", kJournalLibrary,
                    "Ошибка внешнего модуля : GetNumberDevices");
    return 0;
  }
  return count(code);
}

std::string DllConnector::GetLibraryInfo() {
  auto describe = Get<devlib::GetLibraryDescriptionFn>("GetLibraryDescription");
  const char* text = describe ? describe() : nullptr;
  if (!describe) {
    Journal().Error("DllConnector::GetLibraryInfo()", kJournalLibrary,
                    "Возможно отсутствует функция : GetLibraryDescription");
  }
  return text ? std::string(text) : std::string("-- нет информации --");
}

void* DllConnector::GetFunction(const char* name) const {
  return module_ ? platform::GetProcAddress(module_, name) : nullptr;
}

void DllConnector::Free() {
  if (module_) platform::FreeLibrary(module_);
  module_ = nullptr;
}

}  // namespace kengine
