#include "zevl2/Errors.h"

#include <atomic>
#include <cstring>

#include "kplatform/LastError.h"

namespace zevl2 {

namespace {
// One set per process. Atomic because a USB adapter's reader thread and the callers of a
// mirrored handle record errors beside each other. The error word is written on every access,
// so it is stored with release order, not a full fence; a reader acquires it.
std::atomic<std::int32_t> lastError{0};
std::atomic<std::int32_t> firstError{0};
std::atomic<std::int32_t> driverStatus{0};
}  // namespace

std::int32_t SetErrorCode(std::int32_t n) {
  lastError.store(n, std::memory_order_release);
  std::int32_t none = 0;
  if (n != 0) firstError.compare_exchange_strong(none, n);
  return n;
}

void StoreLastError(std::int32_t n) { lastError.store(n, std::memory_order_release); }
void ClearLastError() { lastError.store(0, std::memory_order_release); }
std::int32_t GetLastErrorCode() { return lastError.load(std::memory_order_acquire); }

std::int32_t TakeFirstError() { return firstError.exchange(0); }

void SetLastErrorCode(std::int32_t n) { SetErrorCode(n); }
std::int32_t GetSystemError() { return static_cast<std::int32_t>(platform::GetLastError()); }
std::int32_t GetDriverStatus() { return driverStatus; }
void SetDriverStatus(std::int32_t n) { driverStatus = n; }

std::uint16_t* FillWords(std::uint16_t* buffer, std::uint16_t value, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) buffer[i] = value;
  return buffer;
}

std::uint16_t* CopyWords(std::uint16_t* destination, const std::uint16_t* source,
                         std::uint32_t count) {
  if (count) std::memmove(destination, source, count * sizeof(std::uint16_t));
  return destination;
}

void* FillBytes(void* buffer, std::uint8_t value, std::uint32_t count) {
  if (count) std::memset(buffer, value, count);
  return buffer;
}

void* CopyBytes(void* destination, const void* source, std::uint32_t count) {
  if (count) std::memmove(destination, source, count);
  return destination;
}

std::uint32_t MakeAddressCode(std::uint8_t byte, std::uint32_t n) {
  return (static_cast<std::uint32_t>(byte) << 16) | ((n & 0x1Fu) << 11);
}

void SplitAddressCode(std::uint32_t code, std::uint8_t* byte, std::uint32_t* n) {
  if (byte) *byte = static_cast<std::uint8_t>(code >> 16);
  if (n) *n = (code >> 11) & 0x1Fu;
}

}  // namespace zevl2
