// The status bits and the mode codes as the simulated stations read and form them: the
// remote-terminal model and a board playing a remote terminal. The command word's fields and
// the mode codes are the shared ones, brought in here so the stations name them all from one
// place.
#pragma once

#include <cstdint>

#include "kshared/BusCommandWord.h"
#include "kshared/ModeCodes.h"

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
using kshared::mode_code::kInhibitTerminalFlag;
using kshared::mode_code::kInitiateSelfTest;
using kshared::mode_code::kOverrideInhibit;
using kshared::mode_code::kOverrideShutdown;
using kshared::mode_code::kReset;
using kshared::mode_code::kSelectedOverride;
using kshared::mode_code::kSelectedShutdown;
using kshared::mode_code::kSynchronizeWithData;
using kshared::mode_code::kTransmitBitWord;
using kshared::mode_code::kTransmitLastCommand;
using kshared::mode_code::kTransmitStatus;
using kshared::mode_code::kTransmitterShutdown;
using kshared::mode_code::kTransmitVector;
using kshared::mode_code::ReceivesData;
using kshared::mode_code::TransmitsData;

}  // namespace kbench::command
