// The entry points through which every register, adapter-RAM, bank-register and tester-memory
// access passes: tag check, range check, the library's own register rules, then DeviceOps.
#pragma once

#include <cstdint>

#include "zevl2/Types.h"

namespace zevl2 {

std::uint16_t ReadRegister(AdapterHandle* h, std::uint8_t reg);
std::int32_t WriteRegister(AdapterHandle* h, std::uint8_t reg, std::uint16_t value);

std::uint16_t ReadRam(AdapterHandle* h, std::uint16_t address);
std::int32_t WriteRam(AdapterHandle* h, std::uint16_t address, std::uint16_t value);
std::uint32_t ReadRam32(AdapterHandle* h, std::uint16_t address);
std::int32_t WriteRam32(AdapterHandle* h, std::uint16_t address, std::uint32_t value);
std::int32_t ReadRamBlock(AdapterHandle* h, std::uint16_t address, std::uint16_t* buffer,
                          std::uint16_t count);
std::int32_t WriteRamBlock(AdapterHandle* h, std::uint16_t address, const std::uint16_t* buffer,
                           std::uint16_t count);
std::int32_t FillRam(AdapterHandle* h, std::uint16_t address, std::uint16_t value,
                     std::uint16_t count);
std::int32_t ReadRamRing(AdapterHandle* h, std::uint16_t address, std::uint16_t* buffer,
                         std::uint16_t count, std::uint32_t ringSize, std::uint16_t* next);
std::int32_t WriteRamRing(AdapterHandle* h, std::uint16_t address, const std::uint16_t* buffer,
                          std::uint16_t count, std::uint32_t ringSize, std::uint16_t* next);

std::uint32_t ReadBankRegister(AdapterHandle* h, std::uint8_t reg);
std::int32_t WriteBankRegister(AdapterHandle* h, std::uint8_t reg, std::uint32_t value);

std::uint16_t ReadTesterRam(AdapterHandle* h, std::uint32_t address);
std::int32_t WriteTesterRam(AdapterHandle* h, std::uint32_t address, std::uint16_t value);
std::uint32_t ReadTesterRam32(AdapterHandle* h, std::uint32_t address);
std::int32_t WriteTesterRam32(AdapterHandle* h, std::uint32_t address, std::uint32_t value);
std::int32_t ReadTesterRamBlock(AdapterHandle* h, std::uint32_t address, std::uint16_t* buffer,
                                std::uint32_t count);
std::int32_t WriteTesterRamBlock(AdapterHandle* h, std::uint32_t address,
                                 const std::uint16_t* buffer, std::uint32_t count);
std::int32_t FillTesterRam(AdapterHandle* h, std::uint32_t address, std::uint16_t value,
                           std::uint32_t count);

std::int32_t SelectMemoryWindow(AdapterHandle* h, std::int32_t n);
std::uint16_t ReadSharedRegister(AdapterHandle* h, std::uint8_t reg);
std::int32_t WriteSharedRegister(AdapterHandle* h, std::uint8_t reg, std::uint16_t value);

// The table an operation that a backend lacks puts in its slots: error 13, reads answer 0.
const DeviceOps* NotSupportedOps();

}  // namespace zevl2
