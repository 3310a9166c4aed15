// The words of the records that shape the test program, which the loader writes and the
// engine's interpreter reads: STEP's configuration, IF, WHILE, CYCLE_UNDER, PRAGMA and TIMER.
// One layout, read and written through these names.
#pragma once

#include <cstdint>

#include "kshared/TaggedValueRecords.h"

namespace kshared::program_record {

// STEP's configuration record: the message classes the step's messages are for.
namespace step {
enum : int { Classes = 0 };
}  // namespace step

// IF's record, its name the variable tested: without a comparison the variable's truth alone.
namespace if_record {
enum : int {
  Compared = 0,    // non-zero: compare the variable with the value below
  Comparison = 1,  // the comparison (comparison::...)
  OtherGiven = 2,  // non-zero: the value is the variable of the record's second name
  ValueHigh = 3,   // else the constant, bits 16-31
  ValueLow = 4,
};
}  // namespace if_record

// WHILE's record: a loop on a constant holds it here (its name then made by the loader).
namespace while_record {
enum : int { Constant = 0 };
}  // namespace while_record

// CYCLE_UNDER's record, its name the loop's variable: the bounds each in two words, high half
// first, the step in the record's int value; a bound given by a variable comes tagged, marked
// in word Mask.
namespace cycle {
enum : int {
  Mask = 0,
  BeginHigh = 1,
  BeginLow = 2,
  EndHigh = 3,
  EndLow = 4,
  Down = 5,  // non-zero: the loop counts down
};
// The insert variables' indexes of the bounds, and their tags.
enum : int { BeginIndex = 0, EndIndex = 1, StepIndex = 2 };
inline constexpr std::uint16_t kBeginTagged = tagged_value::TagOf(BeginIndex);
inline constexpr std::uint16_t kEndTagged = tagged_value::TagOf(EndIndex);
inline constexpr std::uint16_t kStepTagged = tagged_value::TagOf(StepIndex);
}  // namespace cycle

// PRAGMA's record: the option and its value.
namespace pragma {
enum : int { Option = 0, Value = 1 };
inline constexpr std::uint16_t kErrorRedeclare = 1;  // ERROR_REDECLARE: Value 1 checks
}  // namespace pragma

// TIMER's record: which timer, what to do, and the unit or time (the record's name the
// variable GET fills).
namespace timer {
enum : int {
  Number = 0,   // the timer, 0 to 10
  Command = 1,  // one of the commands below
  Value = 2,    // the unit (kSeconds, kMilliseconds) or the time waited for
};
enum TimerCommand : std::uint16_t {
  kInit = 0,        // INIT: start, in the unit of word Value
  kGet = 1,         // GET
  kResolution = 2,  // RESOLUTION: the unit of word Value
  kStop = 3,        // STOP
  kWait = 4,        // WAIT: until word Value units since the start
  kStart = 5,       // START
};
inline constexpr std::uint16_t kSeconds = 1;       // SEC
inline constexpr std::uint16_t kMilliseconds = 0;  // MS
}  // namespace timer

}  // namespace kshared::program_record
