// The mode codes of the bus, by the number a mode command carries in its word-count field: the
// loader writes them from a test's mode-code keywords, the engine's terminal configuration and
// the setup dialog judge and list them, the simulated terminals carry them out.
#pragma once

namespace kshared::mode_code {

inline constexpr int kDynamicBusControl = 0;
inline constexpr int kSynchronize = 1;
inline constexpr int kTransmitStatus = 2;
inline constexpr int kInitiateSelfTest = 3;
inline constexpr int kTransmitterShutdown = 4;
inline constexpr int kOverrideShutdown = 5;
inline constexpr int kInhibitTerminalFlag = 6;
inline constexpr int kOverrideInhibit = 7;
inline constexpr int kReset = 8;
// 9 to 15 are reserved; from 16 on a data word comes with the code.
inline constexpr int kTransmitVector = 16;
inline constexpr int kSynchronizeWithData = 17;
inline constexpr int kTransmitLastCommand = 18;
inline constexpr int kTransmitBitWord = 19;
inline constexpr int kSelectedShutdown = 20;
inline constexpr int kSelectedOverride = 21;
// 22 to 31 are reserved.

// The codes whose data word the terminal transmits.
constexpr bool TransmitsData(int code) {
  return code == kTransmitVector || code == kTransmitLastCommand || code == kTransmitBitWord;
}
// The codes whose data word the terminal receives: the only ones sent with the T/R bit 0.
constexpr bool ReceivesData(int code) {
  return code == kSynchronizeWithData || code == kSelectedShutdown || code == kSelectedOverride;
}
// The bus standard forbids broadcasting the codes that ask one terminal for an answer.
constexpr bool BroadcastForbidden(int code) {
  return code == kDynamicBusControl || code == kTransmitStatus || TransmitsData(code);
}
// The codes every terminal implements.
constexpr bool Mandatory(int code) {
  return code == kTransmitStatus || code == kTransmitterShutdown || code == kOverrideShutdown ||
         code == kReset;
}

}  // namespace kshared::mode_code
