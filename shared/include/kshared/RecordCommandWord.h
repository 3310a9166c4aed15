// The record's 32-bit command word and the device type codes: the bit fields every record and
// device carries. (The 16-bit command word on the bus is BusCommandWord.h.)
#pragma once

#include <cstdint>

#include "kshared/DisplayCommandNumbers.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/TesterCommandNumbers.h"

namespace kshared {

// Bits 16-23 of every code the system builds, stores or checks.
inline constexpr std::uint32_t kQualifier = 0x14;
// Instance 15: in a command word every open device of the type, in a device code "not open".
inline constexpr std::uint32_t kAllInstances = 15;

// Destinations (kind in bits 0-7, sub-kind in bits 8-11).
inline constexpr std::uint32_t PROCESSOR = 0x10A;
inline constexpr std::uint32_t Tester = 0x101;
inline constexpr std::uint32_t Display = 0x30A;
inline constexpr std::uint32_t Monitor = 0x104;
inline constexpr std::uint32_t HANDLE = 0x109;

// Device kinds (bits 0-7 of a DeviceCode).
enum DeviceKind : std::uint32_t {
  KindReserve = 0,
  KindTester = 1,
  KindUnitUnderTest = 2,
  KindInstrument = 3,
  KindMonitor = 4,
  KindHandle = 9,
  KindSoftware = 10,
};

// The 24-bit device type code, held in 32 bits; bits 24-31 are always 0.
class DeviceCode {
 public:
  constexpr DeviceCode() = default;
  constexpr explicit DeviceCode(std::uint32_t raw) : raw_(raw & 0x00FFFFFFu) {}
  static constexpr DeviceCode Make(std::uint32_t destination, std::uint32_t instance) {
    return DeviceCode((kQualifier << 16) | ((instance & 0xFu) << 12) | (destination & 0xFFFu));
  }

  constexpr std::uint32_t Raw() const { return raw_; }
  constexpr std::uint32_t Kind() const { return raw_ & 0xFFu; }
  constexpr std::uint32_t SubKind() const { return (raw_ >> 8) & 0xFu; }
  constexpr std::uint32_t Type() const { return raw_ & 0xFFFu; }  // kind and sub-kind
  constexpr std::uint32_t Instance() const { return (raw_ >> 12) & 0xFu; }
  constexpr std::uint32_t Qualifier() const { return (raw_ >> 16) & 0xFFu; }
  constexpr void SetInstance(std::uint32_t instance) {
    raw_ = (raw_ & ~0xF000u) | ((instance & 0xFu) << 12);
  }
  constexpr bool operator==(const DeviceCode&) const = default;

 private:
  std::uint32_t raw_ = 0;
};

// The tester's type code, as projects store it.
inline constexpr DeviceCode kTesterCode = DeviceCode(0x00140101);

// 32-bit command word: number in bits 24-31 over a device code.
class CommandWord {
 public:
  constexpr CommandWord() = default;
  constexpr explicit CommandWord(std::uint32_t raw) : raw_(raw) {}
  static constexpr CommandWord Make(std::uint32_t number, std::uint32_t destination,
                                    std::uint32_t instance = 0) {
    return CommandWord(((number & 0xFFu) << 24) | DeviceCode::Make(destination, instance).Raw());
  }

  constexpr std::uint32_t Raw() const { return raw_; }
  constexpr std::uint32_t Number() const { return raw_ >> 24; }
  constexpr std::uint32_t Qualifier() const { return (raw_ >> 16) & 0xFFu; }
  constexpr std::uint32_t Instance() const { return (raw_ >> 12) & 0xFu; }
  constexpr std::uint32_t Destination() const { return raw_ & 0xFFFu; }
  constexpr DeviceCode Device() const { return DeviceCode(raw_); }
  constexpr bool operator==(const CommandWord&) const = default;

 private:
  std::uint32_t raw_ = 0;
};

// Words the engine builds itself.
inline constexpr std::uint32_t kStopRecordWord =
    CommandWord::Make(processor::kStop, PROCESSOR).Raw();
inline constexpr std::uint32_t kAllTestersWord = 0x0014F101;  // every open tester
inline constexpr std::uint32_t kChannelASelect = (tester::kSelectChannelA << 24) | kAllTestersWord;
inline constexpr std::uint32_t kChannelBSelect = (tester::kSelectChannelB << 24) | kAllTestersWord;
inline constexpr std::uint32_t kConsoleTextWord =
    CommandWord::Make(display::kDescription, Display).Raw();
inline constexpr std::uint32_t kStatusQueryNumber = tester::kStatusQuery;
inline constexpr std::uint32_t kLoaderErrorNumber = processor::kLoaderError;

// Printable name of a destination, for tools and journals; "0xNNN" texts are the caller's.
constexpr const char* DestinationName(std::uint32_t destination) {
  switch (destination & 0xFFFu) {
    case PROCESSOR: return "PROCESSOR";
    case Tester: return "Tester";
    case Display: return "Display";
    case Monitor: return "Monitor";
    case HANDLE: return "HANDLE";
    default: return nullptr;
  }
}

}  // namespace kshared
