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

// The first model-table row matching the device's bus class, board kind and ids, or null.
const ModelRecord* MatchModel(const DeviceInfo& info);
// The model of a global index (the external driver names its own); null with kErrNoModel.
const ModelPart* GetModelRecord(std::int32_t globalIndex);
// The model part of the first row with this code, or null; GetModelByCode is the same.
const ModelPart* FindModelByCode(std::uint32_t code);
const ModelPart* GetModelByCode(std::uint32_t code);
// The whole table, for tools and tests; ends with a row whose name is null.
const ModelRecord* ModelTable();
// The OR of a zero-ended mode list (null: 0).
std::uint16_t ModeMaskOf(const std::uint16_t* modes);

// Fills d with the device's information and its model (none: code -1, sizes -1, capabilities
// 255) in any case; answers GetDeviceInfo's error.
std::int32_t GetDeviceDescription(std::int32_t globalIndex, DeviceDescription* d);
// The next global index (next 0 restarts the search) whose description matches the filter
// (fields of -1 match anything); -1 when none.
std::int32_t FindNextDevice(const DeviceDescription* filter, std::int32_t next);

// The device layer's open: OpenAdapterEx with flags 0; OpenAdapterAltRam with kOpenAltRam.
AdapterHandle* OpenAdapter(std::int32_t globalIndex);
AdapterHandle* OpenAdapterAltRam(std::int32_t globalIndex);
// Opens as OpenDeviceHandle and gives the handle its RAM pools: the handle, or null with
// kErrBadArgument for kOpenShared, OpenDeviceHandle's errors, kErrNoMemory (then closed again).
AdapterHandle* OpenAdapterEx(std::int32_t globalIndex, std::uint32_t flags);
// The managed close (closeRoutine of managed handles): frees pools, RAM blocks and host
// objects, then CloseDeviceHandle: its answer; kErrBadHandle.
std::int32_t CloseAdapter(AdapterHandle* h);
// Opens sub-channel n in mode 2 and enables it on its board: the handle, or null with
// kErrBadHandle, kErrNoSubChannels, kErrBadArgument, OpenSubChannel's errors, kErrNoMemory.
AdapterHandle* OpenAdapterSubChannel(AdapterHandle* board, std::int32_t n);
// Sets (on) or clears the sub-channel's bit in its board's RAM words 258-259: the write's
// error; kErrBadHandle; kErrNoSubChannels for a handle that is no sub-channel.
std::int32_t SetSubChannelEnabled(AdapterHandle* h, std::int32_t on);

// Puts the adapter in mode flags & 0x7F (further flag bits: no reset, clear RAM, keep pools,
// ...): kOk; kErrBadHandle; kErrMode for a mode neither kind nor model allows; kErrNoMemory; the
// first failing step's error (what was written before stays).
std::int32_t SetMode(AdapterHandle* h, std::uint32_t flags);
// SetMode with a register bit list and settings applied before and after it: kOk;
// kErrBadHandle; the first failure of the lists, the mode or the service-area update.
std::int32_t SetModeEx(AdapterHandle* h, std::uint32_t flags, const RegisterBitCode* bitList,
                       const RegisterSetting* settings);
// Sets the mode bits of register 1 for mode flags & 0x7F: kOk; kErrMode for a mode outside its
// table (nothing written); a register error.
std::int32_t SetConfigurationMode(AdapterHandle* h, std::uint32_t flags);
// Writes register 3, the command register (1 resets the adapter): kOk or the write's error.
std::int32_t WriteCommandRegister(AdapterHandle* h, std::uint16_t value);

// The field (v & mask) >> shift of its register (register 22's 0xFF00 gathers five bits).
std::uint16_t ReadRegisterField(AdapterHandle* h, RegisterFieldCode code);
// Writes value into the field, keeping the register's other bits (the terminal address gets its
// parity bit): the write's error.
std::int32_t WriteRegisterField(AdapterHandle* h, RegisterFieldCode code, std::uint16_t value);
// 1 when a mask bit is set in the register (inverted code: when none is), else 0.
std::int32_t TestRegisterBits(AdapterHandle* h, RegisterBitCode code);
// Sets (on, or off for an inverted code) or clears the mask bits: kOk; the register error;
// the service-area update's error after the bits that move the areas.
std::int32_t SetRegisterBits(AdapterHandle* h, RegisterBitCode code, std::int32_t on);
// The mask, register and inverted sense of a bit code.
void SplitBitCode(RegisterBitCode code, std::uint16_t* mask, std::uint8_t* reg, bool* inverted);
// Applies a zero-ended bit-code list with one read and one write per register: kOk;
// kErrBadHandle; kErrBadArgument for no list; kErrRegisterList; the first failure.
std::int32_t ApplyRegisterBitList(AdapterHandle* h, const RegisterBitCode* list, std::int32_t on);
// Writes each field setting until code 0: kOk; kErrBadHandle; kErrBadArgument for no list;
// the first failure.
std::int32_t ApplyRegisterSettings(AdapterHandle* h, const RegisterSetting* list);

// Option bits added to the options of every message description built from now on.
void SetDefaultMessageOptions(std::uint32_t bits);
std::uint32_t DefaultMessageOptions();

}  // namespace zevl2
