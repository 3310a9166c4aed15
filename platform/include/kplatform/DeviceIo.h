// Driver device files: CreateFileA / DeviceIoControl / CloseHandle on names such as
// "\\.\DURORIRctl", routed to a driver registered under that name.
//
// No kernel driver for the adapter boards exists on this platform. A driver registers itself
// here (the simulated bench does so when it is loaded); a real one would plug in the same way.
// When a device name has no driver yet, the bench library is loaded once: the file named by
// KESTRIN_BENCH_LIB, else "libkbench.so" beside this library. Without it there is no driver,
// exactly as on a machine without the board.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kplatform/Handle.h"

namespace platform {

inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr std::uint32_t OPEN_EXISTING = 3;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// One open of a device file. Control answers 0 or a Win32 error number and sets *returned.
class DeviceSession {
 public:
  virtual ~DeviceSession() = default;
  virtual std::uint32_t Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                                std::uint32_t outSize, std::uint32_t* returned) = 0;
  // The handle was closed; a call blocked in Control on another thread must return now.
  virtual void Close() {}
};

class DeviceDriver {
 public:
  virtual ~DeviceDriver() = default;
  // A new session for the device name, or null with a Win32 error number in *error.
  virtual std::shared_ptr<DeviceSession> Open(const std::string& deviceName, std::uint32_t access,
                                              std::uint32_t* error) = 0;
};

// Names compare without regard to case, as device names do on Windows.
void RegisterDeviceDriver(const std::string& deviceName, std::shared_ptr<DeviceDriver> driver);
void UnregisterDeviceDriver(const std::string& deviceName);

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when no driver serves the name.
HANDLE CreateFileA(const char* name, std::uint32_t access, std::uint32_t shareMode, void* security,
                   std::uint32_t disposition, std::uint32_t flags, HANDLE templateFile);

// Synchronous only (overlapped must be null). False with the driver's error number set as the
// last error; *returned (when given) holds the bytes written to out.
bool DeviceIoControl(HANDLE device, std::uint32_t code, const void* in, std::uint32_t inSize,
                     void* out, std::uint32_t outSize, std::uint32_t* returned, void* overlapped);

// Where the bench library is looked for (for diagnostics and tests).
std::string BenchLibraryPath();
// Rebuilds the bench from a bench file, the bench library attached first as opening a driver
// attaches it: the boards the bench then holds, -1 without a bench library (tests, benchmarks).
// An empty name rebuilds the bench as the program's start builds it.
int ReloadBench(const std::string& benchFile);
// What the attached bench did not understand in its file: one whole text per problem for the
// operator (Windows-1251), naming the file and, where known, the line and the key, or saying
// that the file could not be opened; empty while no bench is attached or its file was
// understood whole.
std::vector<std::string> BenchProblems();
// The operator's line naming the attached bench: its file, or the built-in bench, and the
// addresses of its terminals (Windows-1251); empty while no bench is attached, as on a machine
// whose board has a driver of its own.
std::string BenchDescription();

}  // namespace platform
