// The 16-bit command and status words on the bus: their fields, taken apart and put together in
// one place for the adapter's terminal tables, the device library's message texts, the engine's
// composed messages and the simulated stations. (The record's 32-bit command word is
// RecordCommandWord.h.)
#pragma once

#include <cstdint>

namespace kshared::bus {

// Address 31 sends to every terminal at once: nobody answers with a status word.
inline constexpr int kBroadcastAddress = 31;
// The most data words one message carries (a word-count field of 0).
inline constexpr int kMaxDataWords = 32;

constexpr int AddressOf(std::uint16_t cw) { return cw >> 11; }
constexpr bool TransmitBit(std::uint16_t cw) { return (cw & 0x400) != 0; }
constexpr int SubaddressOf(std::uint16_t cw) { return (cw >> 5) & 31; }
// The word-count field as it stands: 0 means 32 words, or mode code 0.
constexpr int CountFieldOf(std::uint16_t cw) { return cw & 31; }
// The word count, 0 standing for 32.
constexpr int CountOf(std::uint16_t cw) {
  return CountFieldOf(cw) == 0 ? kMaxDataWords : CountFieldOf(cw);
}

// Subaddresses 0 and 31 carry a mode code in the word-count field.
constexpr bool IsModeSubaddress(int subaddress) { return subaddress == 0 || subaddress == 31; }
constexpr bool IsModeCommand(std::uint16_t cw) { return IsModeSubaddress(SubaddressOf(cw)); }
constexpr int ModeCodeOf(std::uint16_t cw) { return CountFieldOf(cw); }
// Mode codes 16 to 31 come with one data word, 0 to 15 with none.
constexpr bool ModeCodeHasData(int modeCode) { return (modeCode & 16) != 0; }
constexpr bool IsBroadcast(std::uint16_t cw) { return AddressOf(cw) == kBroadcastAddress; }

// A status word names its terminal in the same bits as a command word; its flags fill the rest.
inline constexpr std::uint16_t kStatusFlagBits = 0x07FF;
inline constexpr std::uint16_t kStatusAddressBits = 0xF800;
// The flags; 0x020 to 0x080 are reserved.
inline constexpr std::uint16_t kStatusTerminalFlag = 0x001;
inline constexpr std::uint16_t kStatusDynamicBusAcceptance = 0x002;
inline constexpr std::uint16_t kStatusSubsystemFlag = 0x004;
inline constexpr std::uint16_t kStatusBusy = 0x008;
inline constexpr std::uint16_t kStatusBroadcastReceived = 0x010;
inline constexpr std::uint16_t kStatusServiceRequest = 0x100;
inline constexpr std::uint16_t kStatusInstrumentation = 0x200;
inline constexpr std::uint16_t kStatusMessageError = 0x400;

constexpr int StatusAddressOf(std::uint16_t sw) { return AddressOf(sw); }
constexpr int StatusFlagsOf(std::uint16_t sw) { return sw & kStatusFlagBits; }
// A terminal's status word, the address and the flags each cut to its width.
constexpr std::uint16_t MakeStatusWord(int address, int flags) {
  return static_cast<std::uint16_t>(((address & 31) << 11) | (flags & kStatusFlagBits));
}

// The word of the fields, each cut to its width.
constexpr std::uint16_t MakeCommandWord(int address, bool transmit, int subaddress, int count) {
  return static_cast<std::uint16_t>(((address & 31) << 11) | (transmit ? 0x400 : 0) |
                                    ((subaddress & 31) << 5) | (count & 31));
}
// The word with its word-count field replaced, the count cut to its width.
constexpr std::uint16_t WithCountField(std::uint16_t cw, int count) {
  return static_cast<std::uint16_t>((cw & ~31) | (count & 31));
}

static_assert(MakeCommandWord(5, true, 3, 0) == 0x2C60);
static_assert(AddressOf(0x2C60) == 5 && TransmitBit(0x2C60) && SubaddressOf(0x2C60) == 3);
static_assert(CountFieldOf(0x2C60) == 0 && CountOf(0x2C60) == 32 && CountOf(0x2C61) == 1);
static_assert(IsModeCommand(0xFBF2) && IsBroadcast(0xFBF2) && ModeCodeOf(0xFBF2) == 18);
static_assert(!IsModeCommand(0x0821) && WithCountField(0x083F, 33) == 0x0821);
static_assert(StatusAddressOf(0x2C12) == 5 && StatusFlagsOf(0x2C12) == 0x412);
static_assert(MakeStatusWord(37, 0xFC12) == 0x2C12 && MakeStatusWord(21, 0) == 0xA800);
static_assert((kStatusAddressBits | kStatusFlagBits) == 0xFFFF);

}  // namespace kshared::bus
