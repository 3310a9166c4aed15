// Bus-controller objects in adapter RAM: one message block per bus message (control word,
// command words, the data the bus controller sends and room for what it receives) and command
// stacks whose entries name the blocks. An active stack is run by the adapter, which writes a
// block status word and a time tag into each entry and the received words into the block.
#pragma once

#include <cstdint>

#include "kshared/BlockStatus.h"
#include "zevl2/Frames.h"
#include "zevl2/RamStacks.h"
#include "zevl2/Types.h"

namespace zevl2 {

// Where the words of a message block lie (index 0: the block has no such word).
struct BcBlockLayout {
  std::uint16_t format;
  std::uint16_t dataCount;
  std::uint16_t controlWord;
  std::uint16_t commandWord;
  std::uint16_t commandWord2Index;
  std::uint16_t dataIndex;
  std::uint16_t statusWord1Index;
  std::uint16_t statusWord2Index;
  std::uint16_t loopbackIndex;
};

// The command stack's host record (the RamBlock's hostData); message pointers follow it.
struct BcStackRecord {
  std::uint16_t pointerWord;  // 0x100 area A, 0x104 area B while active, else 0
  std::uint16_t readPosition;
  std::uint16_t frameTime;
  std::uint16_t capacity;
  std::uint16_t entryCount;
  RamBlock* messages[1];  // capacity entries
};

// Stack-pointer words of the two stack areas; the message counter follows each, then the
// initial pointer and counter that a frame starts again from.
inline constexpr std::uint16_t kStackAreaA = 0x100;
inline constexpr std::uint16_t kStackAreaB = 0x104;

// Control-word bit the board takes as "send on bus B" (the library only copies bits 3-15).
inline constexpr std::uint16_t kBcControlBusB = 0x0080;

// Bits of the block status word the board writes into entry word 0 after a message (the
// simulated board writes them by the same names).
inline constexpr std::uint16_t kBcEndOfMessage = kshared::block_status::kEndOfMessage;
inline constexpr std::uint16_t kBcStartOfMessage = kshared::block_status::kInProgress;
inline constexpr std::uint16_t kBcChannelB = kshared::block_status::kChannelB;
inline constexpr std::uint16_t kBcErrorFlag = kshared::block_status::kError;
inline constexpr std::uint16_t kBcStatusSet = kshared::block_status::bc::kStatusSet;
inline constexpr std::uint16_t kBcFormatError = kshared::block_status::kFormatError;
inline constexpr std::uint16_t kBcNoResponse = kshared::block_status::bc::kNoResponse;
inline constexpr std::uint16_t kBcLoopbackFailed = kshared::block_status::bc::kLoopbackFailed;
inline constexpr std::uint16_t kBcGoodDataBlock = kshared::block_status::bc::kGoodData;
inline constexpr std::uint16_t kBcWordCountError = kshared::block_status::bc::kWordCountError;
inline constexpr std::uint16_t kBcWrongSync = kshared::block_status::bc::kWrongSync;
inline constexpr std::uint16_t kBcInvalidWord = kshared::block_status::bc::kInvalidWord;

// Word ids of ReadBcMessageWord and WriteBcMessageWord beyond the data words 0-31.
inline constexpr std::uint8_t kBcWordControl = 32;
inline constexpr std::uint8_t kBcWordCw1 = 33;
inline constexpr std::uint8_t kBcWordCw2 = 34;
inline constexpr std::uint8_t kBcWordStatus1 = 35;
inline constexpr std::uint8_t kBcWordStatus2 = 36;
inline constexpr std::uint8_t kBcWordLoopback = 37;
inline constexpr std::uint8_t kBcWordCount = 38;
inline constexpr std::uint8_t kBcWordCount2 = 39;

// Every operation below checks its objects' tags first: kErrWrongObject for another RAM-object
// kind, kErrNotRamObject for anything else; the handle: kErrBadHandle. RAM errors are answered.

// A message block holding d's words (formats 1-6, 9, 11-13): the block, or null with
// kErrBadHandle, kErrFormat, kErrRamAlloc.
RamBlock* CreateBcMessageBlock(AdapterHandle* h, const MessageDescription* d);
// The layout and length of a block from its control word and CW1: kOk; kErrFormat.
std::int32_t DescribeBcBlock(std::uint16_t controlWord, std::uint16_t cw1, std::uint16_t* length,
                             BcBlockLayout* layout);
// Reads the whole block into out (the looped-back word in reserved[0]): kOk; kErrFormat; a RAM
// error.
std::int32_t ReadBcMessage(RamBlock* block, MessageDescription* out);
// Reads (writes) at most max (count) data words: the number moved; 0 with kErrNoSuchWord for a
// block without data, or an error.
std::uint8_t ReadBcMessageData(RamBlock* block, std::uint16_t* buffer, std::uint8_t max);
std::uint8_t WriteBcMessageData(RamBlock* block, const std::uint16_t* words, std::uint8_t count);
// One word by id (0-31 data, kBcWordControl ... kBcWordCount2): the word, or 0 / the error:
// kErrNoSuchWord for a word the block lacks, kErrBadArgument for another id.
std::uint16_t ReadBcMessageWord(RamBlock* block, std::uint8_t wordId);
std::int32_t WriteBcMessageWord(RamBlock* block, std::uint8_t wordId, std::uint16_t value);

// An empty command stack for capacity entries: the stack, or null with kErrBadHandle,
// kErrStackFull (above register 7's limit), kErrRamAlloc, kErrNoMemory.
RamBlock* CreateCommandStack(AdapterHandle* h, std::uint16_t frameTime, std::uint16_t capacity);
// Appends an entry naming block with its gap time: kOk; kErrOtherHandle; kErrStackFull; a RAM
// error. The list forms stop at the first error.
std::int32_t AddMessageToStack(RamBlock* stack, RamBlock* block, std::uint16_t gapTime);
// Null-ended lists; without gap times every gap is 0.
std::int32_t AddMessageListToStack(RamBlock* stack, RamBlock* const* blocks,
                                   const std::uint16_t* gapTimes);
std::int32_t AddMessagePointerListToStack(RamBlock* stack, RamBlock* const* const* blocks,
                                          const std::uint16_t* gapTimes);
// Indices ended by 0xFFFF into blocks; blockCount bounds them.
std::int32_t AddIndexedMessagesToStack(RamBlock* stack, const std::uint16_t* indices,
                                       RamBlock* const* blocks, std::uint32_t blockCount,
                                       const std::uint16_t* gapTimes);
// The block of entry index, or null with kErrStackEntry at or beyond the entry count.
RamBlock* GetStackMessage(RamBlock* stack, std::uint32_t index);
// Puts block into entry index (its gap time stays): the block it replaced, or null with
// kErrStackEntry or a RAM error.
RamBlock* ReplaceStackMessage(RamBlock* stack, std::uint32_t index, RamBlock* block);
// True when the frame time (x 100) covers the entries' gap times; otherwise false, and with
// adjust the frame time grows to cover them.
bool CheckFrameTime(RamBlock* stack, std::uint8_t adjust);
// which 0 frame time (read and write), 1 entry count, 2 capacity (read): the value / kOk;
// kErrBadArgument (a read answers 0) for another which.
std::uint16_t GetCommandStackInfo(RamBlock* stack, std::uint8_t which);
std::int32_t SetCommandStackInfo(RamBlock* stack, std::uint8_t which, std::uint16_t value);
// Hands the stack to the adapter in area A (flags bit 0: B; bit 1: as the frame's initial
// stack): kOk; kErrWrongMode; kErrServiceArea; kErrInUse (active); kErrStackSize; a RAM error.
std::int32_t ActivateCommandStack(RamBlock* stack, std::uint32_t flags);
// Rewinds an active stack to its first entry: kOk; kErrWrongMode; kErrStackIdle;
// kErrStackPointerWord; a RAM error.
std::int32_t RestartCommandStack(RamBlock* stack);
// The stack's entry reader (plain or special index): kOk; FindStackEntry's errors;
// kErrStackEntry; ReadBcMessage's errors. Moves the read position past the entry.
// The entry, its block's words and, in reserved[1] and [2], the block status word and time tag.
std::int32_t ReadBcStackEntry(void* stack, std::uint32_t index, MessageDescription* out);

}  // namespace zevl2
