// The registers and bits only the adapter library reads and writes: board registers the
// simulated board keeps as plain words, and the two words a handle answers for itself as
// registers 254 and 255. What the board acts on too is named in kshared/BoardRegisters.h.
// Where the code shows only how the library uses a register, the name says that use and the
// comment says that the board's own meaning is a guess.
#pragma once

#include <cstdint>

namespace zevl2::library_register {

// Register numbers.
// The bus controller's frame time, written with the initial pointer and counter when a stack
// is made active to repeat its frame.
inline constexpr std::uint8_t kFrameTime = 13;
// Written with a sub-channel's number before each access of a register the sub-channels of a
// multi-channel board share, so that the access reaches that sub-channel's.
inline constexpr std::uint8_t kSubChannelSelect = 16;
// Bits 8-12: the sub-channel the board's terminal serves; the rest is not read here.
inline constexpr std::uint8_t kTerminalChannel = 21;
// An update stream is refused while bit 13 is set. What the register and the bit are to the
// board is a guess from that one use.
inline constexpr std::uint8_t kStreamStatus = 24;
// The first register of the extra window: how the host reaches the board (bit 0 the
// alternate RAM, bit 3 direct access; both clear is bus-lock mode). The handle keeps the
// value last written (AccessFlags).
inline constexpr std::uint8_t kAccessFlags = 32;
// Registers from here on lie in the extra window, not in the register window.
inline constexpr std::uint8_t kFirstExtraRegister = kAccessFlags;
// The board's function as the bit number of one of its model's capabilities: a first opener
// writes the lowest, the protocol tester's mode on a board of kind 3 writes kTesterFunction
// (the tester-only model has capability bit 2 alone). Boards of kind 0 lack it. Its meaning
// is read from these uses, a guess as to the board.
inline constexpr std::uint8_t kFunction = 34;
// The handle's own words, answered without reaching the board.
inline constexpr std::uint8_t kHandleWord = 254;   // the caller's; the library gives it no use
inline constexpr std::uint8_t kHandleFlags = 255;  // the library's switches for this handle

// Register kTerminalChannel.
inline constexpr int kTerminalChannelShift = 8;
inline constexpr int kTerminalChannelMask = 31;

// Register kStreamStatus.
inline constexpr std::uint16_t kStreamRefused = 0x2000;

// Register kAccessFlags.
inline constexpr std::uint16_t kOrdinaryAccess = 0x3A;  // as a first opener sets it
inline constexpr std::uint16_t kBusLockAccess = 0x32;   // kOrdinaryAccess without direct access

// Register kFunction.
inline constexpr std::uint16_t kTesterFunction = 2;

// Register kshared::board_register::kOptions, bits the simulated board does not act on.
// Bus-controller messages and single terminal buffers may cross a 256-word boundary; without
// it they are placed inside one 256-word page.
inline constexpr std::uint16_t kNoPageLimit = 0x0400;
// The board runs as sub-channels (mode 64); a sub-channel opens only while it is set.
inline constexpr std::uint16_t kMultiChannel = 0x4000;

// Register kshared::board_register::kAddressOptions: set by a mode change exactly while
// kFunction reads 1 or 2. What it is to the board is a guess from that one use.
inline constexpr std::uint16_t kFunctionAboveFirst = 0x8000;

// Register kHandleFlags. The caller sets bits 0-2; the library sets and clears bits 3-4.
// A binding sets the subaddress bit table from its block's flag.
inline constexpr std::uint16_t kFollowSubaddressBits = 0x0001;
// A binding keeps the illegal-command table and the legal word counts in step.
inline constexpr std::uint16_t kFollowIllegalTable = 0x0002;
// Reading a terminal stack entry holds a double buffer's switching while it reads the half
// the message used.
inline constexpr std::uint16_t kHoldDoubleBuffers = 0x0004;
// A sub-channel's registers 1, 9, 13 and 14 are mapped onto the board's.
inline constexpr std::uint16_t kRegisterMapping = 0x0008;
// A shared-register access is under way.
inline constexpr std::uint16_t kSharedAccess = 0x0010;

}  // namespace zevl2::library_register
