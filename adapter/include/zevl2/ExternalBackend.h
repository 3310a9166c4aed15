// The external-driver backend: an application installs a table of seven functions and the
// library serves that driver's devices like any other, every register and memory access going
// through the driver's read and write functions. Nothing in this system installs one.
#pragma once

#include <cstdint>

#include "zevl2/Types.h"

namespace zevl2 {

// Address spaces of driverRead and driverWrite.
inline constexpr std::uint32_t kExternalRegisters = 0;  // register number 0-255
inline constexpr std::uint32_t kExternalRam = 1;        // 16-bit word address
inline constexpr std::uint32_t kExternalTester = 2;     // 32-bit word address

struct ExternalDriverTable {
  std::int32_t (*driverOpen)(std::uint32_t localIndex, std::uint32_t flags);
  std::int32_t (*driverClose)(std::uint32_t localIndex);
  std::uint16_t (*driverRead)(std::uint32_t localIndex, std::uint32_t space, std::uint32_t address);
  std::int32_t (*driverWrite)(std::uint32_t localIndex, std::uint32_t space, std::uint32_t address,
                              std::uint32_t value);
  std::int32_t (*driverCount)();
  // Either describe function may be null; describeByCode is used when both are given. The
  // driver answers a pointer to its own record, which the library copies.
  std::int32_t (*describeByCode)(std::uint32_t localIndex, const DeviceInfo** info,
                                 std::uint32_t* modelCode);
  // The model record must live as long as the device is open: the library keeps the pointer.
  std::int32_t (*describeWithModel)(std::uint32_t localIndex, const DeviceInfo** info,
                                    const ModelPart** model);
};

// Installs the table (null removes it); the library keeps only the pointer, so the table has
// to stay as long as the backend is registered.
void SetExternalDriver(const ExternalDriverTable* table);
// The descriptor, or null while no table is installed.
const BackendDescriptor* GetExternalBackend();
// The model the driver names for localIndex, or null (with the driver's error when it has a
// describe function).
const ModelPart* GetExternalModel(std::int32_t localIndex);
// The device operations through the driver's read and write functions (no bank registers).
const DeviceOps* GetExternalDeviceOps();

}  // namespace zevl2
