// One plug-in library (the test loader or a device library) bound at run time: loaded by path,
// accepted only when it exports GetPassword, its exports resolved by plain name.
#pragma once

#include <cstdint>
#include <string>

#include "kplatform/DynamicLibrary.h"
#include "kshared/CommandRecord.h"

namespace kengine {

// The device library's exports as the engine calls them.
namespace devlib {
using GetPasswordFn = std::int32_t (*)();
using CheckSignatureFn = bool (*)(std::uint32_t code);
using GetNumberDevicesFn = int (*)(std::uint32_t code);
using GetLibraryDescriptionFn = const char* (*)();
using OpenDeviceFn = int (*)(std::uint32_t code, int reserved);
using CloseDeviceFn = bool (*)(int instance);
using ResetDeviceFn = bool (*)(int instance);
using ExecuteCommandFn = bool (*)(kshared::CommandRecord* record);
}  // namespace devlib

class DllConnector {
 public:
  DllConnector() = default;
  ~DllConnector();
  DllConnector(const DllConnector&) = delete;
  DllConnector& operator=(const DllConnector&) = delete;

  // Loads PathOf(file, folder) and checks for GetPassword. A library held before is released
  // first.
  bool Connect(const std::string& file, const std::string& folder);
  // folder + "\" + file, file alone when folder is empty: the library Connect loads.
  static std::string PathOf(const std::string& file, const std::string& folder);
  // Connect (file, no folder), then CheckSign (code).
  bool ConnectAndCheck(const std::string& file, std::uint32_t code);
  bool CheckSign(std::uint32_t code);
  int GetNumberDevices(std::uint32_t code);
  std::string GetLibraryInfo();
  // The export's address; null when nothing is held or the export is missing.
  void* GetFunction(const char* name) const;
  template <typename Fn>
  Fn Get(const char* name) const {
    return reinterpret_cast<Fn>(GetFunction(name));
  }
  void Free();
  bool Held() const { return module_ != nullptr; }

 private:
  platform::ModuleHandle module_ = nullptr;
};

}  // namespace kengine
