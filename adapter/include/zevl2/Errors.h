// The library's error numbers and error words. Every entry point records its outcome here.
#pragma once

#include <cstdint>

namespace zevl2 {

// The library's one table of error numbers: one name per number. Entry points answer and record
// these; 0 is success.
inline constexpr std::int32_t kOk = 0;
// Bad or null handle or object: the record does not carry the tag the operation expects.
inline constexpr std::int32_t kErrBadHandle = 1;
// Bad argument: an index outside the devices or slots, a bad flags combination or number, an
// object not found.
inline constexpr std::int32_t kErrBadArgument = 2;
// The library is not ready: no backend is registered, or the host-object list was never used.
inline constexpr std::int32_t kErrNotReady = 3;
// A driver device, thread or lock could not be opened, closed or created; the USB library is
// missing.
inline constexpr std::int32_t kErrDriver = 4;
// Busy: the device is held elsewhere, or the sub-channel is already open.
inline constexpr std::int32_t kErrBusy = 5;
// A driver request failed; no external driver is installed or it was asked for resources.
inline constexpr std::int32_t kErrRequest = 6;
// Out of host memory.
inline constexpr std::int32_t kErrNoMemory = 7;
// An address or count beyond the memory size; a ring block longer than its ring.
inline constexpr std::int32_t kErrRange = 8;
// The older-Windows driver refused the interrupt wait.
inline constexpr std::int32_t kErrWaitRefused = 9;
// The older-Windows interrupt wait was cancelled.
inline constexpr std::int32_t kErrWaitCancelled = 10;
// The pointer word of an active command stack is neither 0x100 nor 0x104.
inline constexpr std::int32_t kErrStackPointerWord = 11;
// Bus-lock access mode asked for while no bus-lock callback is installed.
inline constexpr std::int32_t kErrNoBusLock = 12;
// The operation is not supported by this adapter.
inline constexpr std::int32_t kErrNotSupported = 13;
// No model matches the device.
inline constexpr std::int32_t kErrNoModel = 14;
// The backend type is not served.
inline constexpr std::int32_t kErrBackendType = 15;
// The backend's bus class is not one binding serves.
inline constexpr std::int32_t kErrBusClass = 16;
// No backend registered, or a describe function gave none.
inline constexpr std::int32_t kErrNoBackend = 17;
// Adapter-RAM allocation failed.
inline constexpr std::int32_t kErrRamAlloc = 20;
// Not an adapter-RAM object of the library.
inline constexpr std::int32_t kErrNotRamObject = 21;
// An adapter-RAM object of another kind than the operation needs.
inline constexpr std::int32_t kErrWrongObject = 22;
// A message block and a command stack of different handles.
inline constexpr std::int32_t kErrOtherHandle = 23;
// The object is in use: a command stack already active, a data block already bound.
inline constexpr std::int32_t kErrInUse = 24;
// A circular position at or beyond the block's size.
inline constexpr std::int32_t kErrCircularPosition = 25;
// A register list names a register above 34 other than 255.
inline constexpr std::int32_t kErrRegisterList = 30;
// The operating mode is not allowed for this board.
inline constexpr std::int32_t kErrMode = 32;
// The handle is not in a mode that the operation needs.
inline constexpr std::int32_t kErrWrongMode = 33;
// The board does not offer it: no sub-channels, no bank registers behind an external driver, a
// table's service area not in use, an update stream outside modes 1, 2, 4 and 8.
inline constexpr std::int32_t kErrNoSubChannels = 34;
// Remote-terminal buffers or options, or an update-stream set-up, that the adapter's
// configuration does not offer.
inline constexpr std::int32_t kErrRtOption = 35;
// A service area of adapter RAM cannot be claimed.
inline constexpr std::int32_t kErrServiceArea = 36;
// A command stack whose size does not fit the limit of register 7.
inline constexpr std::int32_t kErrStackSize = 40;
// The RAM stack is idle: it has no adapter pointer word.
inline constexpr std::int32_t kErrStackIdle = 41;
// A stack entry or the adapter's stack pointer lies outside the stack.
inline constexpr std::int32_t kErrStackEntry = 42;
// The adapter has written no new stack entry.
inline constexpr std::int32_t kErrNothingNew = 43;
// The stack entry is not complete.
inline constexpr std::int32_t kErrIncomplete = 44;
// Bad message format.
inline constexpr std::int32_t kErrFormat = 50;
// The message block has no such word.
inline constexpr std::int32_t kErrNoSuchWord = 51;
// Command-stack capacity above the limit, or the stack is full.
inline constexpr std::int32_t kErrStackFull = 52;
// A data-block type not allowed here, or an operation that does not fit the block's type.
inline constexpr std::int32_t kErrBlockType = 60;
// The adapter is using the buffer.
inline constexpr std::int32_t kErrBufferBusy = 62;
// The binding changed while the adapter used the old buffer; the new binding is in place.
inline constexpr std::int32_t kErrBufferChanged = 63;
// Circular access to a block that is not circular.
inline constexpr std::int32_t kErrNotCircular = 64;
// Circular access to a binding that is not circular in that direction.
inline constexpr std::int32_t kErrCircularDirection = 65;
// The adapter's pointer lies outside the bound block.
inline constexpr std::int32_t kErrPointerOutside = 66;
// A mode-code data word for a mode code without a data word.
inline constexpr std::int32_t kErrNoModeData = 67;
// The stack entry is not a mode code.
inline constexpr std::int32_t kErrNotModeCode = 68;
// A poll of the board's state ran out of its time limit (the board kept the buffer).
inline constexpr std::int32_t kErrPollTimeout = 69;
// Not a message or frame element.
inline constexpr std::int32_t kErrNotElement = 71;
// Not a frame.
inline constexpr std::int32_t kErrNotFrame = 72;
// No such element.
inline constexpr std::int32_t kErrNoElement = 90;
// The adapter still ran its frame when the wait's time limit ran out.
inline constexpr std::int32_t kErrFrameTimeout = 91;
// A USB bridge-library call failed; its status is kept as the driver status.
inline constexpr std::int32_t kErrUsbDriver = 203;
// A USB request had no reply within the time-out.
inline constexpr std::int32_t kErrUsbTimeout = 204;
// A USB request was overtaken: a later request was answered first.
inline constexpr std::int32_t kErrUsbOvertaken = 205;
// No such USB adapter, or none attached.
inline constexpr std::int32_t kErrUsbNoDevice = 210;
// Overlay not allowed.
inline constexpr std::int32_t kErrOverlay = 220;
// The handle has no host mirror.
inline constexpr std::int32_t kErrNoMirror = 302;
// The mirror or the update stream is already in the state asked for.
inline constexpr std::int32_t kErrMirrorState = 303;

// The error number of the last entry point that recorded one; kOk after a success.
std::int32_t GetLastErrorCode();
// The first non-zero error since the previous call; clears it.
std::int32_t TakeFirstError();
// Records n as the library error for callers outside the library (as SetErrorCode).
void SetLastErrorCode(std::int32_t n);
// The operating system's last-error code.
std::int32_t GetSystemError();
// The status of the last failing USB bridge-library call; SetDriverStatus stores it.
std::int32_t GetDriverStatus();
void SetDriverStatus(std::int32_t n);

// lastError := n; the first non-zero one is kept for TakeFirstError. Answers n.
std::int32_t SetErrorCode(std::int32_t n);
// Success of an entry point: lastError := 0, firstError untouched.
void ClearLastError();
// lastError := n, firstError untouched: for a failure that was already reported.
void StoreLastError(std::int32_t n);

// Host-memory helpers on 16-bit words and bytes; overlapping copies are allowed; each answers
// its first argument.
std::uint16_t* FillWords(std::uint16_t* buffer, std::uint16_t value, std::uint32_t count);
std::uint16_t* CopyWords(std::uint16_t* destination, const std::uint16_t* source,
                         std::uint32_t count);
void* FillBytes(void* buffer, std::uint8_t value, std::uint32_t count);
void* CopyBytes(void* destination, const void* source, std::uint32_t count);
// Packs byte into bits 16-23 and the low five bits of n into bits 11-15; SplitAddressCode
// unpacks them (null outputs are skipped).
std::uint32_t MakeAddressCode(std::uint8_t byte, std::uint32_t n);
void SplitAddressCode(std::uint32_t code, std::uint8_t* byte, std::uint32_t* n);

}  // namespace zevl2
