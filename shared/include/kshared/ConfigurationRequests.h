// The items of the terminal's configuration a REQUEST asks about, and the states it compares a
// flag item with: the loader writes them from the request's keywords and the engine answers
// from the project's configuration. Stored translations speak these numbers.
#pragma once

#include <cstdint>

namespace kshared::configuration_request {

enum Item : std::int32_t {
  // Flags, compared with a state.
  kIllegalCommandDetection = 1,  // ICDI
  kBroadcastReception = 2,       // BROAD
  kWrapAround = 3,               // DWA
  kCoupling = 4,                 // COUP_TRANSF
  kStatusMessageError = 5,       // ISB_ME
  kStatusServiceRequest = 6,     // ISB_SRB
  kStatusBroadcastReceived = 7,  // ISB_BCR
  kStatusBusy = 8,               // ISB_BUSY
  kStatusSubsystemFlag = 9,      // ISB_SF: the self-test flag
  kStatusDynamicBus = 10,        // ISB_DBA
  kStatusTerminalFlag = 11,      // ISB_TF: the self-test flag too
  kModeCode = 12,                // MODECODE: the state is a mode code the terminal must implement
  kChannel = 13,                 // CHANNEL: the state is a channel (kStateChannelA or B)
  kBroadcastValid = 14,          // BROAD_TRM_VALID
  // From here on, numbers of the configuration read into the variable.
  kFirstNumberItem = 101,
  kWrapReceiveSubaddress = 101,   // DWA_SA_REC
  kAddress = 102,                 // ADDR
  kWrapTransmitSubaddress = 103,  // DWA_SA_TRM
};

// The states a flag item is compared with besides TRUE (1) and FALSE (0).
inline constexpr std::int32_t kStateChannelA = 3;  // A
inline constexpr std::int32_t kStateChannelB = 4;  // B

}  // namespace kshared::configuration_request
