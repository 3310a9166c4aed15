// Run-time loading of shared libraries by path and lookup of exports by name.
#pragma once

#include <string>

namespace platform {

using ModuleHandle = void*;

// Loads the library at path. "\" separators are accepted; a name ending in ".dll" that does not
// exist is tried with ".so" in its place. Null on failure, with the last error set
// (ERROR_MOD_NOT_FOUND for a missing file, ERROR_BAD_EXE_FORMAT for one that will not load).
ModuleHandle LoadLibrary(const std::string& path);

// The export's address, or null with ERROR_PROC_NOT_FOUND.
void* GetProcAddress(ModuleHandle module, const char* name);

template <typename Fn>
Fn GetProc(ModuleHandle module, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

bool FreeLibrary(ModuleHandle module);

// The operating system's own words on the last failed load, for developers' diagnostics.
std::string LastLoadMessage();

}  // namespace platform
