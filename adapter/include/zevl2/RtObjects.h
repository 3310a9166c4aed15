// Remote-terminal objects in adapter RAM: the data blocks (circular, single, double) bound to a
// subaddress and direction of lookup table A or B, the command stack in which the adapter
// records every message, and the four tables it consults (illegal commands, a bit per
// subaddress, a bit per mode code, mode-code data words).
//
// Remote-terminal area (word addresses; a sub-channel adds its base):
//   0x100, 0x104   command-stack pointer words of stack areas A and B
//   0x108-0x10F    mode-code bits            0x110-0x13F  mode-code data words
//   0x140-0x1BF    table A: receive, transmit, broadcast lookup pointers, control words
//   0x1C0-0x23F    table B: the same         0x240-0x247  subaddress bits
//   0x300-0x3FF    illegal commands          0x400-0x43F  default data area
#pragma once

#include <cstdint>

#include "kshared/BlockStatus.h"
#include "zevl2/Frames.h"
#include "zevl2/RamStacks.h"
#include "zevl2/Types.h"

namespace zevl2 {

// Sections (directions) of a lookup table.
inline constexpr std::uint8_t kRtReceive = 0;
inline constexpr std::uint8_t kRtTransmit = 1;
inline constexpr std::uint8_t kRtBroadcast = 2;

inline constexpr std::uint16_t kRtDefaultArea = 0x400;
inline constexpr std::uint8_t kRtUnbound = 64;

// Block types: 1-7 circular of 128 << (type - 1) words, 8 single, 16 double.
inline constexpr std::uint8_t kRtSingle = 8;
inline constexpr std::uint8_t kRtDouble = 16;

// Block flags.
inline constexpr std::uint8_t kRtOption08 = 0x08;
inline constexpr std::uint8_t kRtOption10 = 0x10;
inline constexpr std::uint8_t kRtRxDouble = 0x20;
inline constexpr std::uint8_t kRtCircularAccess = 0x40;
inline constexpr std::uint8_t kRtSubaddressBit = 0x80;

// Map flags of the binding calls.
inline constexpr std::uint32_t kMapTableB = 0x01;
inline constexpr std::uint32_t kMapFreeReplaced = 0x02;
inline constexpr std::uint32_t kMapRefuseBusy = 0x40;
inline constexpr std::uint32_t kMapWaitBusy = 0x80;

// Access flags of the data calls.
inline constexpr std::uint32_t kAccessCurrentHalf = 0x04;
inline constexpr std::uint32_t kAccessOtherHalf = 0x08;
inline constexpr std::uint32_t kAccessHoldSwitching = 0x10;
inline constexpr std::uint32_t kAccessRefuseBusy = 0x40;
inline constexpr std::uint32_t kAccessWaitBusy = 0x80;
inline constexpr std::uint32_t kAccessSwitchHalves = 0x100;

// How many polls of the board's busy state a "wait until the adapter left the buffer" makes
// before it gives up with kErrPollTimeout (100000 by default, far longer than any message).
void SetRtBusyPollLimit(std::uint32_t polls);
std::uint32_t RtBusyPollLimit();

struct RtBlockRecord {
  std::uint8_t type;
  std::uint8_t flags;
  std::uint8_t firstWordCount;
  std::uint8_t lastWordCount;
  std::uint8_t section;
  std::uint8_t binding;  // kRtUnbound, else sa + 32 x table
  std::uint8_t currentHalf;
  std::uint8_t unread;  // with equal offsets: 1 a full ring, 0 an empty one
  std::uint16_t writeOffset;
  std::uint16_t readOffset;
};

struct RtSectionSpec {
  std::uint8_t type;  // 0: no block, the default area
  std::uint8_t flags;
  std::uint8_t firstWordCount;
  std::uint8_t lastWordCount;
};

struct RtSubaddressSpec {
  RtSectionSpec sections[3];
};

struct RtEntryRecord {
  std::uint16_t blockStatusWord;
  std::uint16_t timeTag;
  std::uint16_t dataPointer;
  std::uint16_t commandWord;
  std::uint16_t format;
  std::uint16_t dataCount;
  RamBlock* block;
  std::uint16_t blockOffset;
};

struct CommandRange {
  std::uint16_t first;
  std::uint16_t last;
};

struct ModeCodeDataItem {
  std::uint16_t commandWord;  // 0 ends a list
  std::uint16_t value;
};

// The command stack's host record.
struct RtStackRecord {
  std::uint16_t pointerWord;
  std::uint16_t readPosition;
};

// Bits of the block status word the board writes into entry word 0 of the command stack (the
// simulated board writes them by the same names).
inline constexpr std::uint16_t kRtEndOfMessage = kshared::block_status::kEndOfMessage;
inline constexpr std::uint16_t kRtStartOfMessage = kshared::block_status::kInProgress;
inline constexpr std::uint16_t kRtChannelB = kshared::block_status::kChannelB;
inline constexpr std::uint16_t kRtErrorFlag = kshared::block_status::kError;
inline constexpr std::uint16_t kRtRtToRt = kshared::block_status::rt::kRtToRt;
inline constexpr std::uint16_t kRtFormatError = kshared::block_status::kFormatError;
// The other terminal of a transfer to this one did not answer (the simulated board never sets it).
inline constexpr std::uint16_t kRtNoResponse = 0x0200;
inline constexpr std::uint16_t kRtRingWrapped = kshared::block_status::rt::kWrapped;
inline constexpr std::uint16_t kRtIllegalCommand = kshared::block_status::rt::kIllegal;
inline constexpr std::uint16_t kRtWordCountError = kshared::block_status::rt::kWordCount;
inline constexpr std::uint16_t kRtBusyAnswered = kshared::block_status::rt::kBusy;

// Every operation on a data block or stack checks its tag first: kErrWrongObject for another
// RAM-object kind, kErrNotRamObject for anything else; on a handle kErrBadHandle. Reads and tests
// answer 0 or false after a failure; RAM errors are answered as they come.

// Buffers and bindings.
// True while the terminal (the sub-channel) is online in register 1.
bool IsRtOnline(AdapterHandle* h);
// True while online and the adapter works on a message whose buffer lies in [start, start+size).
bool IsRtBusyWithBuffer(AdapterHandle* h, std::uint16_t start, std::uint32_t size);
// The start and size of the buffer the adapter would use now for (table, section, sa).
std::int32_t QueryRtBuffer(AdapterHandle* h, std::uint8_t table, std::uint8_t section,
                           std::uint8_t sa, std::uint16_t* start, std::uint16_t* size);
// The RAM address of the lookup word of the block's binding.
std::uint16_t RtBlockLookupWord(const RamBlock* b);
// kOk when the terminal table mapFlags bit 0 names is claimed; else kErrServiceArea in a
// terminal mode, kErrNoSubChannels otherwise.
std::int32_t CheckRtTableArea(AdapterHandle* h, std::uint32_t mapFlags);
// A data block of type 1-7 (circular), 8 (single) or 16 (double): the block, or null with
// kErrBadHandle, kErrBadArgument (type, flags & 7), kErrNoMemory, kErrRamAlloc.
RamBlock* CreateRtDataBlock(AdapterHandle* h, std::uint8_t type, std::uint8_t flags);
// Whether a block type may be bound to section: kOk; kErrRtOption; kErrBlockType;
// kErrBadArgument for an unknown type. CheckRtBlockTypeOf takes the block's type.
std::int32_t CheckRtBlockType(AdapterHandle* h, std::uint8_t section, std::uint8_t type);
std::int32_t CheckRtBlockTypeOf(AdapterHandle* h, std::uint8_t section, RamBlock* b);
// Sets receive double buffering of (table, sa) when every bound receive block allows it: the
// last access's outcome (kOk when nothing needed writing).
std::int32_t EnableRxDoubleBuffer(AdapterHandle* h, std::uint8_t table, std::uint8_t sa);
// Binds b (null: the default area) to (table mapFlags & 1, section, sa), switching the adapter
// over safely: kOk; kErrBufferChanged (new binding in place); CheckRtTableArea's errors;
// kErrBadArgument; kErrWrongMode (no tables); kErrInUse; kErrRtOption; kErrBlockType;
// kErrBufferBusy (mapFlags 0x40). MapRtSubaddressSections binds three, stopping at an error.
std::int32_t MapRtSubaddress(AdapterHandle* h, std::uint8_t sa, std::uint8_t section, RamBlock* b,
                             std::uint32_t mapFlags);
std::int32_t MapRtSubaddressSections(AdapterHandle* h, std::uint8_t sa, RamBlock* receive,
                                     RamBlock* transmit, RamBlock* broadcast,
                                     std::uint32_t mapFlags);
// The block bound to (table, section, sa), or null (also with kErrBadHandle, kErrBadArgument,
// kErrWrongMode).
RamBlock* FindRtDataBlock(AdapterHandle* h, std::uint8_t sa, std::uint8_t section,
                          std::uint32_t mapFlags);
// The slot's block when it has the layout's type (else null with kErrBlockType), or a new one
// stored in the slot; null for type 0 or on failure.
RamBlock* GetOrCreateRtDataBlock(AdapterHandle* h, const RtSectionSpec* layout, RamBlock** slot);
// Creates or reuses and binds the three section blocks of sa (all 32 for the plural): kOk;
// CheckRtTableArea's and CheckRtBlockType's errors; kErrWrongMode; kErrInUse; the first error.
std::int32_t ConfigureRtSubaddress(AdapterHandle* h, std::uint8_t sa,
                                   const RtSubaddressSpec* layout, RamBlock** blocks,
                                   std::uint32_t mapFlags);
std::int32_t ConfigureRtSubaddresses(AdapterHandle* h, const RtSubaddressSpec* layouts,
                                     RamBlock* (*blocks)[3], std::uint32_t mapFlags);
// Sets or clears a block flag (8, 16, 32, 64, 128) and, when bound, its control-word bit: kOk;
// kErrBlockType; kErrBadArgument; kErrRtOption without control words; a RAM error.
std::int32_t ChangeRtBlockFlag(RamBlock* b, std::uint8_t flag, std::int32_t on);
// Whether the flag is in force (a bound block: in its control word; kErrRtOption without
// control words).
bool HasRtBlockFlag(RamBlock* b, std::uint8_t flag);

// Data while the adapter works.
// Reads (writes) count words from offset of a block, or of one half of a double block
// (accessFlags); the words moved, 0 with kErrBufferBusy (flag 0x40) or an error.
std::uint16_t ReadRtData(RamBlock* b, std::uint16_t* buffer, std::uint16_t offset,
                         std::uint16_t count, std::uint32_t accessFlags);
std::uint16_t WriteRtData(RamBlock* b, const std::uint16_t* buffer, std::uint16_t offset,
                          std::uint16_t count, std::uint32_t accessFlags);
// Reads (writes) the circular block's unread (free) words, wrapping once: the words moved; 0
// when none or with kErrNotCircular, kErrCircularDirection, kErrPointerOutside, a RAM error.
std::uint16_t ReadRtCircular(RamBlock* b, std::uint16_t* buffer, std::uint16_t max);
std::uint16_t WriteRtCircular(RamBlock* b, const std::uint16_t* buffer, std::uint16_t count);
// op 1 marks read, 2 marks unread, 3 rewinds a circular block: kOk; kErrNotCircular.
std::int32_t ChangeRtCircularState(RamBlock* b, std::int32_t op);
// The read (which 0) or write (1) offset; 0 for another which or a bad block.
std::uint16_t QueryRtCircularOffset(const RamBlock* b, std::int32_t which);
// Sets a circular block's position, or a double block's half (0 or 32): kOk;
// kErrCircularPosition; kErrBlockType (a single block, another half); a RAM error.
std::int32_t MoveRtBlockPosition(RamBlock* b, std::uint16_t position);

// Command stack.
// The size in words of a terminal command stack by register 7 (0 after a failed read).
std::uint16_t RtStackWords(AdapterHandle* h);
// A zeroed terminal command stack: the stack, or null with kErrBadHandle, kErrNoMemory,
// kErrRamAlloc.
RamBlock* CreateRtCommandStack(AdapterHandle* h);
// Hands the stack to the adapter in area 0 or 1 (the At form then moves to entry): kOk;
// kErrWrongMode; kErrServiceArea; kErrStackSize; kErrInUse; kErrBadArgument; a RAM error.
std::int32_t ActivateRtCommandStack(RamBlock* s, std::uint32_t area);
std::int32_t ActivateRtCommandStackAt(RamBlock* s, std::uint32_t entry, std::uint32_t area);
// Readers of entry (plain or special): the message with its data, the mode code and its data
// word, or the raw words with their block. kOk; FindStackEntry's errors; kErrStackEntry;
// kErrWrongMode (no tables); kErrNotModeCode; kErrStackIdle (raw, inactive stack); RAM errors.
std::int32_t ReadRtStackEntry(void* s, std::uint32_t entry, MessageDescription* out);
std::int32_t ReadRtModeCodeEntry(RamBlock* s, std::uint32_t entry, std::uint16_t* commandWord,
                                 std::uint16_t* data);
std::int32_t ReadRtStackEntryRaw(RamBlock* s, std::uint32_t entry, RtEntryRecord* out);

// Tables.
// The illegal-command table over the box of cells (firstCw, lastCw) names: masks written,
// word-count bits set or cleared, ranges in turn, one bit tested. Errors: kErrBadHandle;
// kErrServiceArea or kErrNoSubChannels (table not claimed); RAM errors; lists stop at the first.
std::int32_t WriteIllegalCommandMasks(AdapterHandle* h, std::uint16_t firstCw, std::uint16_t lastCw,
                                      std::uint32_t mask);
std::int32_t SetIllegalCommandBits(AdapterHandle* h, std::uint16_t firstCw, std::uint16_t lastCw,
                                   std::int32_t on);
std::int32_t SetIllegalCommandRanges(AdapterHandle* h, const CommandRange* ranges,
                                     std::uint32_t count, std::int32_t on);
bool IsCommandIllegal(AdapterHandle* h, std::uint16_t cw);
// Keeps the block's legal word counts and, when bound and the table is kept up, writes them:
// kOk; kErrBadArgument (first > last, last > 32); the table errors.
std::int32_t SetLegalWordCounts(RamBlock* b, std::uint8_t first, std::uint8_t last);
// Marks every word count of (sa, section) illegal: the table errors.
std::int32_t MarkSubaddressIllegal(AdapterHandle* h, std::uint8_t sa, std::uint8_t section);
// The subaddress bit table, likewise; UpdateSubaddressBitFromBlock writes a bound block's
// flag 0x80 into it (kOk when unbound).
std::int32_t SetSubaddressBits(AdapterHandle* h, std::uint16_t firstCw, std::uint16_t lastCw,
                               std::int32_t on);
std::int32_t SetSubaddressBitRanges(AdapterHandle* h, const CommandRange* ranges,
                                    std::uint32_t count, std::int32_t on);
bool TestSubaddressBit(AdapterHandle* h, std::uint16_t cw);
std::int32_t UpdateSubaddressBitFromBlock(RamBlock* b);
// The data words of mode codes with a data word (kErrNoModeData for others) and the mode-code
// bit table. Errors: kErrBadHandle; the table errors; RAM errors; lists stop at the first.
std::int32_t WriteModeCodeData(AdapterHandle* h, std::uint16_t cw, std::uint16_t value);
std::uint16_t ReadModeCodeData(AdapterHandle* h, std::uint16_t cw);
std::int32_t WriteModeCodeDataList(AdapterHandle* h, const ModeCodeDataItem* list);
std::int32_t SetModeCodeBit(AdapterHandle* h, std::uint16_t cw, std::int32_t on);
bool TestModeCodeBit(AdapterHandle* h, std::uint16_t cw);
std::int32_t SetModeCodeBitList(AdapterHandle* h, const std::uint16_t* list, std::int32_t on);

}  // namespace zevl2
