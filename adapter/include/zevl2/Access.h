// The entry points through which every register, adapter-RAM, bank-register and tester-memory
// access passes: tag check, range check, the library's own register rules, then DeviceOps.
#pragma once

#include <cstdint>

#include "zevl2/Types.h"

namespace zevl2 {

// Every entry point below checks the handle first: kErrBadHandle (a read answers 0, a write 1).
// RAM and tester-memory ones then check the range: kErrRange, nothing accessed, a read answers
// 0. Other errors are the device operation's. Success clears the last error.

// Register reg (254 and 255 are the handle's own words; a sub-channel maps and shares some):
// its value; of 33-35 only the low byte.
std::uint16_t ReadRegister(AdapterHandle* h, std::uint8_t reg);
// Writes register reg; register 32 is also kept as the access flags in force: kOk or an error.
std::int32_t WriteRegister(AdapterHandle* h, std::uint8_t reg, std::uint16_t value);

// One word of adapter RAM below the handle's RAM size; 0 after a failure.
std::uint16_t ReadRam(AdapterHandle* h, std::uint16_t address);
// Writes one word of adapter RAM: kOk or an error.
std::int32_t WriteRam(AdapterHandle* h, std::uint16_t address, std::uint16_t value);
// The words at address (low half) and address + 1 (high half); 0 after a failure.
std::uint32_t ReadRam32(AdapterHandle* h, std::uint16_t address);
// Writes the low half at address and the high half after it: kOk or an error.
std::int32_t WriteRam32(AdapterHandle* h, std::uint16_t address, std::uint32_t value);
// Block and fill access of count words from address. A count of 0 is refused at address 0
// (kErrRange) yet reaches the backend elsewhere, as the callers have always had it.
std::int32_t ReadRamBlock(AdapterHandle* h, std::uint16_t address, std::uint16_t* buffer,
                          std::uint16_t count);
std::int32_t WriteRamBlock(AdapterHandle* h, std::uint16_t address, const std::uint16_t* buffer,
                           std::uint16_t count);
std::int32_t FillRam(AdapterHandle* h, std::uint16_t address, std::uint16_t value,
                     std::uint16_t count);
// Block access in a ring of ringSize words starting at a multiple of it (0: plain block),
// wrapping once to its base; next gets the address after the block (may be null). kOk;
// kErrRange for a block longer than the ring; the first failing piece's error.
std::int32_t ReadRamRing(AdapterHandle* h, std::uint16_t address, std::uint16_t* buffer,
                         std::uint16_t count, std::uint32_t ringSize, std::uint16_t* next);
std::int32_t WriteRamRing(AdapterHandle* h, std::uint16_t address, const std::uint16_t* buffer,
                          std::uint16_t count, std::uint32_t ringSize, std::uint16_t* next);

// Register reg of bank 1, the board's bus-bridge control registers: value / kOk or an error
// (kErrNoSubChannels behind an external driver).
std::uint32_t ReadBankRegister(AdapterHandle* h, std::uint8_t reg);
std::int32_t WriteBankRegister(AdapterHandle* h, std::uint8_t reg, std::uint32_t value);

// The tester-memory namesakes of the RAM entry points, on 32-bit addresses and counts below
// the handle's tester-memory size; a handle without tester memory refuses all (kErrRange).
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

// Chooses the memory window n (0-4) a PCI board's RAM accesses use: kOk; kErrNotSupported for
// a backend without windows or a model without alternate RAM; kErrBadArgument for another n.
std::int32_t SelectMemoryWindow(AdapterHandle* h, std::int32_t n);
// A board register shared by its sub-channels, under the board lock with the sub-channel
// selected in register 16: the value read, or kOk / the write's error.
std::uint16_t ReadSharedRegister(AdapterHandle* h, std::uint8_t reg);
std::int32_t WriteSharedRegister(AdapterHandle* h, std::uint8_t reg, std::uint16_t value);

// The table an operation that a backend lacks puts in its slots: error 13, reads answer 0.
const DeviceOps* NotSupportedOps();

}  // namespace zevl2
