// The adapter board's registers and the bits of them that the adapter library programs and
// reads and the simulated board acts on. The simulated bench does not link the adapter library,
// so the numbers live here. A bit only one side uses stays with that side.
#pragma once

#include <cstdint>

namespace kshared::board_register {

// Register numbers.
inline constexpr std::uint8_t kConfiguration = 1;  // operating mode, stack area, busy bits
inline constexpr std::uint8_t kOptions = 2;        // the terminal's buffer and broadcast options
// Written: a command to the board. Read in terminal mode: the stack entry of the current message.
inline constexpr std::uint8_t kCommand = 3;
inline constexpr std::uint8_t kCurrentEntry = kCommand;
inline constexpr std::uint8_t kTesterProgram = 4;    // where the protocol tester's program starts
inline constexpr std::uint8_t kEnhancedOptions = 7;  // stack size and the enhanced mode's options
inline constexpr std::uint8_t kAddressOptions = 9;   // how the terminal takes address 31
// In terminal mode: the data pointer of the current message.
inline constexpr std::uint8_t kCurrentDataPointer = 10;
// In protocol tester mode: the number of monitor words the tester's last run stored.
inline constexpr std::uint8_t kMonitorCount = kCurrentDataPointer;

// Register kConfiguration.
inline constexpr std::uint16_t kModeBits = 0xC000;
inline constexpr std::uint16_t kModeBusController = 0x0000;
inline constexpr std::uint16_t kModeTerminal = 0x8000;
// Set beside the mode bits by the mode changes to modes 4 and 6; with kModeTerminal (mode 6)
// the terminal does not run alone, and the board sends no terminal message updates.
inline constexpr std::uint16_t kModeCombined = 0x1000;
// The stacks run in area B (stack pointer word 0x104) and the terminal uses its table B.
inline constexpr std::uint16_t kAreaB = 0x2000;
// At the end of a frame the bus controller starts again from the initial pointer and counter.
inline constexpr std::uint16_t kFrameRepeat = 0x0100;
// Set by the board while it runs (the protocol tester: bit 0); the host cannot write them.
inline constexpr std::uint16_t kBusyBits = 0x0009;
inline constexpr std::uint16_t kTesterBusy = 0x0001;

// Register kOptions.
inline constexpr std::uint16_t kOwnBroadcast = 0x0001;  // broadcasts have their own section
inline constexpr std::uint16_t kControlWords = 0x0002;  // each subaddress has a control word
// Receive buffers of 64 words switch halves after each message (without control words).
inline constexpr std::uint16_t kDoubleBuffer = 0x1000;
// The terminal answers busy for the subaddresses its busy table marks (enhanced mode).
inline constexpr std::uint16_t kBusyTable = 0x2000;

// Register kEnhancedOptions.
inline constexpr std::uint16_t kEnhanced = 0x8000;  // the options below that need it are in force
// A mode code's data word stands in the stack entry; with kEnhanced the mode codes the
// interrupt table marks raise an interrupt.
inline constexpr std::uint16_t kEnhancedModeCodes = 0x0001;
inline constexpr std::uint16_t kSubaddress31Plain = 0x0002;  // only subaddress 0 is a mode code
inline constexpr std::uint16_t kNoIllegalTable = 0x0080;     // no command is illegal
// Bits 13-14: the size of the command stack areas.
inline constexpr unsigned kStackSizeShift = 13;
inline constexpr std::uint16_t kStackSizeCodeMask = 0x3;
constexpr unsigned StackSizeCode(std::uint16_t enhancedOptions) {
  return (enhancedOptions >> kStackSizeShift) & kStackSizeCodeMask;
}

// Register kAddressOptions.
inline constexpr std::uint16_t kBroadcastOff = 0x0080;  // address 31 is a plain terminal address

}  // namespace kshared::board_register
