// The words of the records that carry a test's results: GET_RESULT, WRITE_RESULT and
// WRITE_RESULT_NOISE as the loader writes them for the device library and the engine, and the
// final report's records the device library fills for the engine to write into the test node.
// One layout, read and written through these names.
#pragma once

#include <cstdint>

#include "kshared/TaggedValueRecords.h"

namespace kshared::result_record {

// GET_RESULT's record: what is asked of the message named by the record's name.
namespace get_result {
enum : int { Asked = 0 };  // one of the questions below
enum Question : std::uint16_t {
  kNumErrors = 1,      // NUM_ERRORS: how many checks failed
  kResultOk = 2,       // RESULT_OK: 1 when none failed
  kFirstStatus1 = 3,   // FIRST_STAT1: the first status word received
  kFirstStatus2 = 4,   // FIRST_STAT2: the second one
  kWasNoResponse = 5,  // WAS_NR: 1 when the terminal did not answer
};
}  // namespace get_result

// WRITE_RESULT's record: a result line into the test node.
namespace write_result {
enum : int {
  Ok = 0,     // the line's ok value: 0 fault, 1 norm, else not evaluated
  Units = 1,  // non-zero: the record behind this one carries the units as its name
};
}  // namespace write_result

// WRITE_RESULT_NOISE's record: a noise line, its counts each in two words, low half first, or
// from the tagged value its Mask bit marks.
namespace write_noise {
enum : int {
  Mask = 0,    // kCountTagged, kErrorsTagged
  Ok = 1,      // the line's ok value, as WRITE_RESULT's
  Count = 2,   // the messages sent, words 2 and 3
  Errors = 4,  // the errors, words 4 and 5
};
// The insert variables' indexes the loader gives the counts, and the tags they make.
enum : int { CountIndex = 0, ErrorsIndex = 1 };
inline constexpr std::uint16_t kCountTagged = tagged_value::TagOf(CountIndex);    // 1
inline constexpr std::uint16_t kErrorsTagged = tagged_value::TagOf(ErrorsIndex);  // 2
}  // namespace write_noise

// FINAL_REPORT's record as the device library answers it.
namespace final_report {
enum : int { Count = 0 };  // the merged results, one NEXT_RESULT each
}  // namespace final_report

// NEXT_RESULT's record as the device library answers it: one merged result; its name is the
// message's, its second and third texts the command and the reply as read.
namespace next_result {
enum : int {
  Configuration = 0,  // the criteria group's configuration
  ResultCode = 1,     // 1 all passed, 0 one failed, else not checked
  ExpectedFlags = 2,  // the flags the criterion expected
  Checks = 3,         // counts, each held to 0xFFFF
  Errors = 4,
  BusyReplies = 5,
};
}  // namespace next_result

}  // namespace kshared::result_record
