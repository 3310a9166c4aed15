// Adapter models, device descriptions, the managed open and close, operating modes and the
// register field and bit codes in which the adapter's registers are programmed.
#pragma once

#include <cstdint>

#include "zevl2/Types.h"

namespace zevl2 {

inline constexpr std::uint32_t kClass4ModelCode = 0x0D10;

// mask in bits 0-15, register in 16-23, shift in 28-31
using RegisterFieldCode = std::uint32_t;
// mask in bits 0-15, register in 16-23, bit 31 inverted sense
using RegisterBitCode = std::uint32_t;

struct RegisterSetting {
  RegisterFieldCode code;
  std::uint32_t value;
};

constexpr RegisterBitCode BitCode(std::uint8_t reg, std::uint16_t mask) {
  return (static_cast<std::uint32_t>(reg) << 16) | mask;
}

const ModelRecord* MatchModel(const DeviceInfo& info);
const ModelPart* GetModelRecord(std::int32_t globalIndex);
const ModelPart* FindModelByCode(std::uint32_t code);
const ModelPart* GetModelByCode(std::uint32_t code);
// The whole table, for tools and tests; ends with a row whose name is null.
const ModelRecord* ModelTable();
std::uint16_t ModeMaskOf(const std::uint16_t* modes);

std::int32_t GetDeviceDescription(std::int32_t globalIndex, DeviceDescription* d);
std::int32_t FindNextDevice(const DeviceDescription* filter, std::int32_t next);

AdapterHandle* OpenAdapter(std::int32_t globalIndex);
AdapterHandle* OpenAdapterAltRam(std::int32_t globalIndex);
AdapterHandle* OpenAdapterEx(std::int32_t globalIndex, std::uint32_t flags);
std::int32_t CloseAdapter(AdapterHandle* h);
AdapterHandle* OpenAdapterSubChannel(AdapterHandle* board, std::int32_t n);
std::int32_t SetSubChannelEnabled(AdapterHandle* h, std::int32_t on);

std::int32_t SetMode(AdapterHandle* h, std::uint32_t flags);
std::int32_t SetModeEx(AdapterHandle* h, std::uint32_t flags, const RegisterBitCode* bitList,
                       const RegisterSetting* settings);
std::int32_t SetConfigurationMode(AdapterHandle* h, std::uint32_t flags);
std::int32_t WriteCommandRegister(AdapterHandle* h, std::uint16_t value);

std::uint16_t ReadRegisterField(AdapterHandle* h, RegisterFieldCode code);
std::int32_t WriteRegisterField(AdapterHandle* h, RegisterFieldCode code, std::uint16_t value);
std::int32_t TestRegisterBits(AdapterHandle* h, RegisterBitCode code);
std::int32_t SetRegisterBits(AdapterHandle* h, RegisterBitCode code, std::int32_t on);
void SplitBitCode(RegisterBitCode code, std::uint16_t* mask, std::uint8_t* reg, bool* inverted);
std::int32_t ApplyRegisterBitList(AdapterHandle* h, const RegisterBitCode* list, std::int32_t on);
std::int32_t ApplyRegisterSettings(AdapterHandle* h, const RegisterSetting* list);

void SetDefaultMessageOptions(std::uint32_t bits);
std::uint32_t DefaultMessageOptions();

}  // namespace zevl2
