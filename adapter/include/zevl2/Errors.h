// The library's error numbers and error words. Every entry point records its outcome here.
#pragma once

#include <cstdint>

namespace zevl2 {

inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kErrBadHandle = 1;
inline constexpr std::int32_t kErrBadArgument = 2;
inline constexpr std::int32_t kErrNotReady = 3;
inline constexpr std::int32_t kErrDriver = 4;
inline constexpr std::int32_t kErrBusy = 5;
inline constexpr std::int32_t kErrRequest = 6;
inline constexpr std::int32_t kErrNoMemory = 7;
inline constexpr std::int32_t kErrRange = 8;
inline constexpr std::int32_t kErrWaitRefused = 9;
inline constexpr std::int32_t kErrWaitCancelled = 10;
inline constexpr std::int32_t kErrNoBusLock = 12;
inline constexpr std::int32_t kErrNotSupported = 13;
inline constexpr std::int32_t kErrNoModel = 14;
inline constexpr std::int32_t kErrBackendType = 15;
inline constexpr std::int32_t kErrBusClass = 16;
inline constexpr std::int32_t kErrNoBackend = 17;
inline constexpr std::int32_t kErrRamAlloc = 20;
inline constexpr std::int32_t kErrNotRamObject = 21;
inline constexpr std::int32_t kErrWrongObject = 22;
inline constexpr std::int32_t kErrRegisterList = 30;
inline constexpr std::int32_t kErrMode = 32;
inline constexpr std::int32_t kErrNoSubChannels = 34;
inline constexpr std::int32_t kErrServiceArea = 36;

std::int32_t GetLastErrorCode();
// The first non-zero error since the previous call; clears it.
std::int32_t TakeFirstError();
void SetLastErrorCode(std::int32_t n);
std::int32_t GetSystemError();
std::int32_t GetDriverStatus();
void SetDriverStatus(std::int32_t n);

// lastError := n; the first non-zero one is kept for TakeFirstError. Answers n.
std::int32_t SetErrorCode(std::int32_t n);
// Success of an entry point: lastError := 0, firstError untouched.
void ClearLastError();
// lastError := n, firstError untouched: for a failure that was already reported.
void StoreLastError(std::int32_t n);

// Host-memory helpers on 16-bit words and bytes; overlapping copies are allowed.
std::uint16_t* FillWords(std::uint16_t* buffer, std::uint16_t value, std::uint32_t count);
std::uint16_t* CopyWords(std::uint16_t* destination, const std::uint16_t* source,
                         std::uint32_t count);
void* FillBytes(void* buffer, std::uint8_t value, std::uint32_t count);
void* CopyBytes(void* destination, const void* source, std::uint32_t count);
std::uint32_t MakeAddressCode(std::uint8_t byte, std::uint32_t n);
void SplitAddressCode(std::uint32_t code, std::uint8_t* byte, std::uint32_t* n);

}  // namespace zevl2
