// The words of the records that control the tester beside its messages, criteria and results:
// WAIT, RESET's tables, MESSAGE_TERM, the trace records and BUILTINSTRUCTION, which the loader
// writes and the device library reads, and the status query the engine sends a device and the
// device library answers. One layout, read and written through these names.
#pragma once

#include <cstdint>

#include "kshared/FrameControlCodes.h"
#include "kshared/TaggedValueRecords.h"

namespace kshared::tester_record {

// WAIT's record: milliseconds, or the end of the frame.
namespace wait {
enum : int { Time = 0 };
inline constexpr std::uint16_t kEndOfFrame = 0xFFFF;
}  // namespace wait

// RESET's record: the tables a reset clears.
namespace reset {
enum : int { Tables = 0 };
inline constexpr std::uint16_t kCriteriaTables = 0x0001;  // TABLE_CRITS
inline constexpr std::uint16_t kKeptResults = 0x0002;     // TABLE_REPS
inline constexpr std::uint16_t kMessageTable = 0x0004;    // TABLE_MESS
}  // namespace reset

// MESSAGE_TERM's record: a control entry of the frame; its time in the record's int value, or
// the tagged value when word Mask holds kTimeTagged.
namespace term {
enum : int {
  Mask = 0,
  Code = 1,  // the entry's termination code
};
enum : int { TimeIndex = 0 };  // the insert variable's index for a variable time
inline constexpr std::uint16_t kTimeTagged = tagged_value::TagOf(TimeIndex);
// A pause is laid out over as many entries as it needs; any other entry holds its time in one
// word.
inline constexpr std::uint16_t kPauseCode = frame_control::kPause;
inline constexpr std::int32_t kLongestEntryTime = 0xFFFF;
}  // namespace term

// A trace record's operation (the record's name the file).
namespace trace {
enum : int { Operation = 0 };
inline constexpr std::uint16_t kTraceBegin = 0xBBBB;
inline constexpr std::uint16_t kTraceEnd = 0xEEEE;
inline constexpr std::uint16_t kTraceCompare = 0xCCCC;
}  // namespace trace

// BUILTINSTRUCTION's record: the instruction's name and code text travel as its names.
namespace builtin {
enum : int {
  Code = 0,        // the code read as a number; the device library goes by its text
  StatusWord = 1,  // the status word a paste fills (a message word selector)
  Skip = 2,        // the words a paste skips, or kSkipTagged
};
// A variable skip: word Skip holds kSkipTagged, the value comes tagged by kSkipTag.
inline constexpr std::uint16_t kSkipTagged = 0xFFFF;
enum : int { SkipIndex = 0 };  // the insert variable's index
inline constexpr std::uint16_t kSkipTag = tagged_value::TagOf(SkipIndex);
}  // namespace builtin

// The status query the engine sends a device, and the device library's answer in the same
// record (its name the device's status text).
namespace status_query {
enum : int {
  Instance = 0,  // the device's instance
  Answered = 1,  // the slot's status byte: non-zero, the device answered
  Open = 2,      // non-zero: the device is open
  Selected = 3,  // non-zero: the device is the selected one
};
}  // namespace status_query

}  // namespace kshared::tester_record
