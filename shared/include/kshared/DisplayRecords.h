// The words of the records addressed to Display, which the loader writes, the engine runs and
// the operator interfaces answer: OUT, IN, HANDLE's measurement, DEBUG and CHECK_BUTTON_PUSH,
// with the words the engine and the operator interface fill in for each other. One layout,
// read and written through these names.
#pragma once

#include <cstdint>

namespace kshared::display_record {

// OUT's record: a message box of these buttons (the operator interface's box type).
namespace out {
enum : int { Buttons = 0 };
}  // namespace out

// IN's record: the operator's value into the variable of the record's second name; its third
// name, when given, the variable told whether the operator excluded the measurement.
namespace in {
enum : int {
  ValueKind = 0,  // kReal or kInteger, as type_var asks
  Excluded = 1,   // filled in with the answer: 1 when excluded
};
inline constexpr std::uint16_t kInteger = 1;
inline constexpr std::uint16_t kReal = 2;
}  // namespace in

// HANDLE's first record: the measured value's type and the limits that take part in the check.
namespace measurement {
enum : int {
  ValueType = 0,  // the type_var keyword's value
  Limits = 1,     // kMinimumGiven, kMaximumGiven
};
inline constexpr std::uint16_t kMinimumGiven = 0x0001;
inline constexpr std::uint16_t kMaximumGiven = 0x0002;
}  // namespace measurement

// DEBUG's record: the variable's value shown in hexadecimal or not; the engine fills in the
// variable's type for the operator interface.
namespace debug {
enum : int {
  Hex = 0,
  Type = 1,  // the variable's value type, filled in by the engine
};
}  // namespace debug

// CHECK_BUTTON_PUSH's record: the button the last box's answer must be.
namespace check_button {
enum : int { Expected = 0 };
}  // namespace check_button

}  // namespace kshared::display_record
