// The status bits and the mode codes as the simulated stations read and form them: the
// remote-terminal model and a board playing a remote terminal. The command word's fields are
// the shared ones, brought in here so the stations name them all from one place.
#pragma once

#include <cstdint>

#include "kshared/BusCommandWord.h"

namespace kbench::command {

using kshared::bus::AddressOf;
using kshared::bus::CountFieldOf;
using kshared::bus::CountOf;
using kshared::bus::IsBroadcast;
using kshared::bus::IsModeCommand;
using kshared::bus::IsModeSubaddress;
using kshared::bus::kBroadcastAddress;
using kshared::bus::MakeStatusWord;
using kshared::bus::ModeCodeHasData;
using kshared::bus::ModeCodeOf;
using kshared::bus::StatusAddressOf;
using kshared::bus::StatusFlagsOf;
using kshared::bus::SubaddressOf;
using kshared::bus::TransmitBit;

// Status word bits, by the names the stations use.
inline constexpr std::uint16_t kME = kshared::bus::kStatusMessageError;
inline constexpr std::uint16_t kBCR = kshared::bus::kStatusBroadcastReceived;
inline constexpr std::uint16_t kBusy = kshared::bus::kStatusBusy;
inline constexpr std::uint16_t kTerminalFlag = kshared::bus::kStatusTerminalFlag;

// Mode codes.
inline constexpr int kTransmitStatus = 2;
inline constexpr int kInitiateSelfTest = 3;
inline constexpr int kTransmitterShutdown = 4;
inline constexpr int kOverrideShutdown = 5;
inline constexpr int kInhibitTerminalFlag = 6;
inline constexpr int kOverrideInhibit = 7;
inline constexpr int kReset = 8;
inline constexpr int kTransmitVector = 16;
inline constexpr int kSynchronizeWithData = 17;
inline constexpr int kTransmitLastCommand = 18;
inline constexpr int kTransmitBitWord = 19;
inline constexpr int kSelectedShutdown = 20;
inline constexpr int kSelectedOverride = 21;

}  // namespace kbench::command
