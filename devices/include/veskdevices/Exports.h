// The device library's exports, under plain C names, as the program binds them at run time by
// name. Only these leave the library (exports.map); the slots and the adapter library stay
// inside.
#pragma once

#include <cstdint>

#include "kshared/CommandRecord.h"

extern "C" {
// The library's fixed identity; the program accepts a device library only when it exports it.
std::int32_t GetPassword();
// Whether the device type code is one this library serves.
bool CheckSignature(std::uint32_t code);
const char* GetLibraryDescription();
// How many boards of the served type the bench holds (0 for a type not served).
std::int32_t GetNumberDevices(std::uint32_t code);
// Opens the next free slot on a board of the type: the slot number, or -1. The second
// argument is reserved.
std::int32_t OpenDevice(std::uint32_t code, std::int32_t reserved);
bool CloseDevice(std::int32_t slotNumber);
bool ResetDevice(std::int32_t slotNumber);
// Runs the command record on the slot that record->id names.
bool ExecuteCommand(kshared::CommandRecord* record);
// The adapter library's error code saved by the last ExecuteCommand.
std::int32_t GetLibLastError();
}

namespace devices {
using GetPasswordFn = std::int32_t (*)();
using CheckSignatureFn = bool (*)(std::uint32_t);
using GetLibraryDescriptionFn = const char* (*)();
using GetNumberDevicesFn = std::int32_t (*)(std::uint32_t);
using OpenDeviceFn = std::int32_t (*)(std::uint32_t, std::int32_t);
using CloseDeviceFn = bool (*)(std::int32_t);
using ResetDeviceFn = bool (*)(std::int32_t);
using ExecuteCommandFn = bool (*)(kshared::CommandRecord*);
using GetLibLastErrorFn = std::int32_t (*)();
}  // namespace devices
