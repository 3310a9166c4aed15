// Rings of four-word entries in adapter RAM that the adapter fills and the host reads behind
// it (bus-controller and remote-terminal command stacks), the access all stack kinds share,
// and the decoding of a bus command word into the message format the RAM objects work with.
#pragma once

#include <cstdint>

#include "kshared/BlockStatus.h"
#include "zevl2/Errors.h"
#include "zevl2/Types.h"

namespace zevl2 {

// Tags of the adapter-RAM objects (the RamBlock's tag once it became one).
inline constexpr std::uint32_t kBcBlockTag = 0x88880010u;
inline constexpr std::uint32_t kRtDataBlockTag = 0x88880011u;
inline constexpr std::uint32_t kBcStackTag = 0x88880020u;
inline constexpr std::uint32_t kRtStackTag = 0x88880021u;
inline constexpr std::uint32_t kStackTag2 = 0x88880022u;
inline constexpr std::uint32_t kStackTag3 = 0x88880023u;

// Special entry numbers: the entry before the read position, the one at it, the last one the
// adapter wrote.
inline constexpr std::uint32_t kEntryBeforeRead = 0xFFFD;
inline constexpr std::uint32_t kEntryAtRead = 0xFFFE;
inline constexpr std::uint32_t kEntryLastWritten = 0xFFFF;

// Word 0 of an entry: the adapter completed it / is working on it.
inline constexpr std::uint16_t kEntryComplete = kshared::block_status::kEndOfMessage;
inline constexpr std::uint16_t kEntryInProgress = kshared::block_status::kInProgress;

// The words every stack kind's host record begins with.
struct StackPointers {
  std::uint16_t pointerWord;   // RAM address of the adapter's pointer word; 0 while idle
  std::uint16_t readPosition;  // RAM address of the next entry the host reads
};

// A stack kind's entry reader, kept as a number in the stack's `extra`.
inline constexpr std::uint32_t kBcEntryReader = 1;
inline constexpr std::uint32_t kRtEntryReader = 2;

// DecodeCommandWord flags.
inline constexpr std::uint16_t kDecodedModeCode = 1;
inline constexpr std::uint16_t kDecodedBroadcast = 2;
inline constexpr std::uint16_t kDecodedTransmit = 4;
inline constexpr std::uint16_t kDecodedRtToRt = 8;

// Word 0-3 of entry (a plain number: resolve the special ones first); 0 with kErrNotRamObject,
// kErrWrongObject, kErrStackEntry (outside the stack), kErrBadArgument (word), a RAM error.
std::uint16_t ReadStackEntry(void* stack, std::uint32_t entry, std::uint32_t word);
// 1 when the adapter works on the entry, 2 when it completed it, else 0 (also on failure).
std::int32_t GetStackEntryStatus(void* stack, std::uint32_t entry);
// The entry number of a special number (kEntryBeforeRead ...); 0 with kErrStackEntry or
// kErrBadArgument; kErrStackIdle (answered as the number too) for an idle stack.
std::uint32_t ResolveStackIndex(void* stack, std::uint32_t special);
// The entry a special number names, for the host to read next: kOk; kErrNotRamObject;
// kErrWrongObject; kErrBadArgument; kErrStackIdle; kErrStackEntry; kErrNothingNew; kErrIncomplete.
// request[0] holds a special number on entry and the entry number on success.
std::int32_t FindStackEntry(void* stack, std::uint32_t* request);
// Sets the host's read position to entry (outside the stack: its start); non-stacks are ignored.
void SetStackReadPosition(void* stack, std::uint32_t entry);
// Sets the adapter's pointer word and the read position to entry: kOk, kErrNotRamObject or the
// RAM write's error.
std::int32_t SetStackPointers(void* stack, std::uint32_t entry);
// SetStackPointers for a terminal stack in use: also kErrWrongObject, kErrStackIdle and
// kErrStackEntry (outside the stack).
std::int32_t MoveStackPointer(void* stack, std::uint32_t entry);
// Reads entry through its kind's entry reader: its answer; kErrNotRamObject; kErrWrongObject.
// out is the kind's record: a MessageDescription for command stacks.
std::int32_t CallStackHandler(void* stack, std::uint32_t entry, void* out);
// Forgets the stack in its owner's slots and frees it: FreeRamObject's answer.
std::int32_t FreeStackObject(void* stack);

// The message format and word count a command word asks for (flags: kDecoded...; flags and
// subaddress may be null). Reads registers 7 and 9 for broadcast and mode-code sub-addresses.
void DecodeCommandWord(AdapterHandle* h, std::uint16_t options, std::uint16_t commandWord,
                       std::uint16_t* format, std::uint16_t* count, std::uint16_t* flags,
                       std::uint16_t* subaddress);

}  // namespace zevl2
