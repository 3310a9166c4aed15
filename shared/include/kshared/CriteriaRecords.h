// The words of the records that describe the response criteria and the reference templates
// (CONFIG_CRIT, AUTHO, CRIT_TEMPL, TEMPLATE_WM, RECORDS, REC), which the loader writes and the
// device library records the criteria from. One layout, read and written through these names.
#pragma once

#include <cstdint>

#include "kshared/TaggedValueRecords.h"

namespace kshared::criteria_record {

// CRIT_TEMPL, TEMPLATE_WM and RECORDS send one record at the block's opening and one at its
// closing, told apart by word Closing.
namespace block {
enum : int { Closing = 0 };  // kOpening or kClosing
inline constexpr std::uint16_t kOpening = 0;
inline constexpr std::uint16_t kClosing = 1;
}  // namespace block

// CONFIG_CRIT's opening record.
namespace config {
enum : int { Classes = 0 };  // the message classes the group is for (criteria::k...)
}  // namespace config

// AUTHO's record: one criterion of the message named by the record's name.
namespace autho {
enum : int {
  WordKinds = 0,     // the words checked (word-set bits)
  Flags = 1,         // the status flags expected (criteria::kFlag...)
  Alternative = 2,   // 1 for alter="YES"; the device library does not read it
  ValueGiven = 3,    // non-zero: a data value is expected
  ValueTagged = 4,   // non-zero: the value comes tagged by kValueTag, else word Value
  Value = 5,         // the data value given as a number
  ExcludedBits = 6,  // the status bits that must not be set (negative_flags)
};
enum : int { ValueIndex = 0 };  // the insert variable's index for a variable value
inline constexpr std::uint16_t kValueTag = tagged_value::TagOf(ValueIndex);
}  // namespace autho

// TEMPLATE_WM's opening record.
namespace template_wm {
enum : int { Invert = 1 };  // non-zero: the template's judgement is inverted
}  // namespace template_wm

// RECORDS' opening record.
namespace records {
enum : int { OtherChannel = 1 };  // non-zero: the records are expected on the other channel
}  // namespace records

// REC's record: one expected record of a template; the record's name and second name, when
// given, are the variables the value and the repeat count are tagged by.
namespace rec {
enum : int {
  Optional = 0,     // 1: the record may be missing (required="NO")
  IdFlags = 1,      // the stored word id's flags expected (word_id::k...)
  RepeatCount = 2,  // how many times the record repeats
  Value = 3,        // the word's expected value
  ValueGiven = 4,   // non-zero: word Value (or the variable) is compared
};
}  // namespace rec

}  // namespace kshared::criteria_record
