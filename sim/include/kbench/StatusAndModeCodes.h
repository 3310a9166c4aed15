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

// A set of mode codes as a terminal's configuration holds it: bit n for code n.
constexpr std::uint32_t ModeCodeBit(int code) { return std::uint32_t{1} << code; }
// The codes a terminal carries out unless its bench file says otherwise: every code the bus
// defines but dynamic bus control (kSynchronize to kReset, kTransmitVector to kSelectedOverride).
constexpr std::uint32_t DefaultModeCodes() {
  std::uint32_t codes = 0;
  for (int c = kshared::mode_code::kSynchronize; c <= kReset; ++c) codes |= ModeCodeBit(c);
  for (int c = kTransmitVector; c <= kSelectedOverride; ++c) codes |= ModeCodeBit(c);
  return codes;
}
// Of those, the ones it takes by broadcast: all that the bus lets be broadcast.
constexpr std::uint32_t DefaultBroadcastModeCodes() {
  std::uint32_t codes = DefaultModeCodes();
  for (int c = 0; c < 32; ++c)
    if (kshared::mode_code::BroadcastForbidden(c)) codes &= ~ModeCodeBit(c);
  return codes;
}

}  // namespace kbench::command
