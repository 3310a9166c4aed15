#include "kplatform/DeviceIo.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "HandleTable.h"
#include "kplatform/DynamicLibrary.h"
#include "kplatform/LastError.h"
#include "kplatform/Path.h"

namespace platform {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::mutex gDriverMutex;
std::map<std::string, std::shared_ptr<DeviceDriver>> gDrivers;

std::mutex gBenchMutex;
bool gBenchAttached = false;
ModuleHandle gBenchModule = nullptr;  // kept loaded once attached

class DeviceFile : public detail::KernelObject {
 public:
  explicit DeviceFile(std::shared_ptr<DeviceSession> session) : session_(std::move(session)) {}
  DeviceSession& Session() { return *session_; }
  void OnClose() override { session_->Close(); }

 private:
  std::shared_ptr<DeviceSession> session_;
};

std::shared_ptr<DeviceDriver> FindDriver(const std::string& key) {
  std::lock_guard lock(gDriverMutex);
  const auto it = gDrivers.find(key);
  return it == gDrivers.end() ? nullptr : it->second;
}

// Loads the bench library once it is found; it registers its drivers from its attach export.
void AttachBench() {
  std::lock_guard lock(gBenchMutex);
  if (gBenchAttached) return;
  const std::string path = BenchLibraryPath();
  if (path.empty() || !FileExists(path)) return;
  const std::uint32_t savedError = GetLastError();
  ModuleHandle module = LoadLibrary(path);
  if (module) {
    using Attach = void (*)();
    if (auto attach = GetProc<Attach>(module, "KestrinBenchAttach")) {
      attach();
      gBenchAttached = true;  // the library stays loaded for the life of the process
      gBenchModule = module;
    } else {
      FreeLibrary(module);
    }
  }
  SetLastError(savedError);
}

}  // namespace

int ReloadBench(const std::string& benchFile) {
  AttachBench();
  ModuleHandle module = nullptr;
  {
    std::lock_guard lock(gBenchMutex);
    module = gBenchModule;
  }
  using Reload = int (*)(const char*);
  auto reload = module ? GetProc<Reload>(module, "KestrinBenchReload") : nullptr;
  // No name: the bench the program's start builds (KESTRIN_BENCH, bench.ini or the built-in).
  return reload ? reload(benchFile.empty() ? nullptr : benchFile.c_str()) : -1;
}

namespace {

// A text the attached bench gives through an export that copies it as KestrinBenchProblems
// does; none without a bench or the export.
std::string BenchText(const char* exportName) {
  ModuleHandle module = nullptr;
  {
    std::lock_guard lock(gBenchMutex);
    module = gBenchModule;
  }
  using Text = int (*)(char*, int);
  auto text = module ? GetProc<Text>(module, exportName) : nullptr;
  if (!text) return {};
  // Asked twice: once for the length, then with room for all of it (bounded).
  const int length = std::clamp(text(nullptr, 0), 0, 1 << 20);
  std::string out(static_cast<std::size_t>(length) + 1, '\0');
  text(out.data(), length + 1);
  out.resize(std::min(out.find('\0'), static_cast<std::size_t>(length)));
  return out;
}

}  // namespace

std::vector<std::string> BenchProblems() {
  const std::string text = BenchText("KestrinBenchProblems");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string BenchDescription() { return BenchText("KestrinBenchDescription"); }

std::string BenchLibraryPath() {
  if (const char* named = std::getenv("KESTRIN_BENCH_LIB"); named && *named)
    return ProgramPath(named);
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&BenchLibraryPath), &info) == 0 || !info.dli_fname) {
    return {};
  }
  std::string folder = FolderOf(ProgramPath(info.dli_fname));
  return (folder.empty() ? std::string(".") : folder) + "/libkbench.so";
}

void RegisterDeviceDriver(const std::string& deviceName, std::shared_ptr<DeviceDriver> driver) {
  std::lock_guard lock(gDriverMutex);
  gDrivers[Lower(deviceName)] = std::move(driver);
}

void UnregisterDeviceDriver(const std::string& deviceName) {
  std::lock_guard lock(gDriverMutex);
  gDrivers.erase(Lower(deviceName));
}

HANDLE CreateFileA(const char* name, std::uint32_t access, std::uint32_t /*shareMode*/,
                   void* /*security*/, std::uint32_t disposition, std::uint32_t /*flags*/,
                   HANDLE /*templateFile*/) {
  if (!name || disposition != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string key = Lower(name);
  std::shared_ptr<DeviceDriver> driver = FindDriver(key);
  if (!driver && key.rfind("\\\\.\\", 0) == 0) {
    AttachBench();
    driver = FindDriver(key);
  }
  if (!driver) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::uint32_t error = ERROR_SUCCESS;
  std::shared_ptr<DeviceSession> session = driver->Open(name, access, &error);
  if (!session) {
    SetLastError(error ? error : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = detail::AddHandle(std::make_shared<DeviceFile>(std::move(session)));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

bool DeviceIoControl(HANDLE device, std::uint32_t code, const void* in, std::uint32_t inSize,
                     void* out, std::uint32_t outSize, std::uint32_t* returned, void* overlapped) {
  if (returned) *returned = 0;
  auto file = detail::FindHandleAs<DeviceFile>(device);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (overlapped || (inSize && !in) || (outSize && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::uint32_t written = 0;
  const std::uint32_t error = file->Session().Control(code, in, inSize, out, outSize, &written);
  if (returned) *returned = std::min(written, outSize);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

}  // namespace platform
