// The bits of a response criterion as the loader records them from a test description and the
// device library judges a message's response by: the message classes a criteria group (and a
// message's configuration) names, and the flags a criterion expects in the status words.
#pragma once

#include <cstdint>

namespace kshared::criteria {

// Message classes: a criteria group's configuration and a message's.
inline constexpr std::int32_t kValid = 1;
inline constexpr std::int32_t kInvalid = 2;
inline constexpr std::int32_t kLegal = 4;
inline constexpr std::int32_t kIllegal = 8;
inline constexpr std::int32_t kModeCode = 16;
inline constexpr std::int32_t kNonModeCode = 32;
inline constexpr std::int32_t kBroadcast = 64;
inline constexpr std::int32_t kNonBroadcast = 128;
inline constexpr std::int32_t kUndefined = 256;
inline constexpr std::int32_t kAllClasses = 511;  // every class above
inline constexpr std::int32_t kProhibited = 512;  // outside "every class"

// Flags a criterion expects of the words it checks.
inline constexpr std::int32_t kFlagBcr = 0x0001;  // broadcast received
inline constexpr std::int32_t kFlagBusy = 0x0002;
inline constexpr std::int32_t kFlagCs = 0x0004;   // clear, but busy and service request allowed
inline constexpr std::int32_t kFlagDba = 0x0008;  // dynamic bus acceptance
inline constexpr std::int32_t kFlagSrb = 0x0010;  // service request
inline constexpr std::int32_t kFlagMe = 0x0020;   // message error
inline constexpr std::int32_t kFlagNr = 0x0040;   // no response
inline constexpr std::int32_t kFlagRif = 0x0080;
inline constexpr std::int32_t kFlagSf = 0x0100;       // subsystem flag
inline constexpr std::int32_t kFlagTf = 0x0200;       // terminal flag
inline constexpr std::int32_t kFlagNone = 0x0400;     // nothing is checked
inline constexpr std::int32_t kFlagNoGap = 0x0800;    // the gap between messages is not checked
inline constexpr std::int32_t kFlagSuperCs = 0x1000;  // a status word without status bits

static_assert((kValid | kInvalid | kLegal | kIllegal | kModeCode | kNonModeCode | kBroadcast |
               kNonBroadcast | kUndefined) == kAllClasses);

}  // namespace kshared::criteria
