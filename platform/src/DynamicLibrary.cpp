#include "kplatform/DynamicLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "kplatform/LastError.h"
#include "kplatform/Path.h"

namespace platform {

namespace {
std::mutex gMessageMutex;
std::string gLastMessage;

void Remember(const char* message) {
  std::lock_guard lock(gMessageMutex);
  gLastMessage = message ? message : "";
}

bool EndsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The folder this library was loaded from: where the build and the demo put every library.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) return ".";
  const std::string folder = FolderOf(ProgramPath(info.dli_fname));
  return folder.empty() ? std::string(".") : folder;
}

// A bare "name.dll" that is not in the current folder is a system library on Windows; here it
// is "libname.so", looked for beside our own libraries first.
std::string SharedObjectFor(const std::string& native) {
  if (native.find('/') != std::string::npos) return {};
  const std::string stem = native.substr(0, native.size() - 4);
  const std::string beside = OwnFolder() + "/lib" + stem + ".so";
  return FileExists(beside) ? beside : std::string{};
}
}  // namespace

ModuleHandle LoadLibrary(const std::string& path) {
  std::string native = NativePath(path);
  // Project files written on Windows name ".dll" files.
  if (!FileExists(native) && (EndsWith(native, ".dll") || EndsWith(native, ".DLL"))) {
    const std::string system = SharedObjectFor(native);
    native.replace(native.size() - 4, 4, ".so");
    if (!FileExists(native) && !system.empty()) native = system;
  }
  if (!FileExists(native)) {
    Remember("no such file");
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // RTLD_LOCAL keeps two libraries' exports of the same name apart, as separate DLLs are.
  void* handle = dlopen(SystemPath(native).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // The system's text names the file in its own encoding.
    const char* error = dlerror();
    Remember(error ? ProgramPath(error).c_str() : nullptr);
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return handle;
}

void* GetProcAddress(ModuleHandle module, const char* name) {
  if (!module || !name) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  dlerror();
  void* address = dlsym(module, name);
  if (!address) {
    Remember(dlerror());
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return address;
}

bool FreeLibrary(ModuleHandle module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return dlclose(module) == 0;
}

std::string LastLoadMessage() {
  std::lock_guard lock(gMessageMutex);
  return gLastMessage;
}

}  // namespace platform
