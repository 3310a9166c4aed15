// The words of the records that compare values and ask the bench, which the loader writes and
// the engine's interpreter answers into test variables: COMPARE, COMPARE_CONST, REQUEST, GET,
// REQUEST_MESSAGE_EXISTANCE and OPEN_DEVICE. One layout, read and written through these names.
#pragma once

#include <cstdint>

#include "kshared/TaggedValueRecords.h"

namespace kshared::request_record {

// COMPARE's record, its names the two variables compared: the result variable comes tagged.
namespace compare {
enum : int { Comparison = 0 };   // comparison::...
enum : int { ResultIndex = 0 };  // the insert variable's index
inline constexpr std::uint16_t kResultTag = tagged_value::TagOf(ResultIndex);
}  // namespace compare

// COMPARE_CONST's record, its names the variable and the result: the constant in the value
// fields, or for a text the variable that the text names, tagged.
namespace compare_const {
enum : int {
  Comparison = 0,
  Array = 1,      // 1 for massive="YES"; element 0 is compared all the same
  Reserved = 2,   // 0
  ValueType = 3,  // the constant's type (value_type::...); the variable's own type decides
};
enum : int { TextIndex = 0 };
inline constexpr std::uint16_t kTextTag = tagged_value::TagOf(TextIndex);
}  // namespace compare_const

// REQUEST's record, its name the variable answered.
namespace request {
enum : int {
  Reserved = 0,  // 0
  Item = 1,      // configuration_request::Item
  State = 2,     // what a flag item is compared with
  Spare = 3,     // 0
};
}  // namespace request

// GET's record, its name the variable answered: an address code (resolved::...) or a number.
namespace get {
enum : int { Code = 0 };
}  // namespace get

// REQUEST_MESSAGE_EXISTANCE's record: the message kind, the least word count, and the
// variables answered, each tagged.
namespace message_existence {
enum : int {
  Mask = 0,
  Kind = 1,         // message_kind::...
  CountTagged = 2,  // 1 when the least count comes tagged; the interpreter goes by Mask
  LeastCount = 3,   // else the least count
};
// The insert variables' indexes; the loader gives no word count variable.
enum : int { CountIndex = 0, EnableIndex = 1, SubaddressIndex = 2, WordCountIndex = 3 };
inline constexpr std::uint16_t kCountTag = tagged_value::TagOf(CountIndex);
inline constexpr std::uint16_t kEnableTag = tagged_value::TagOf(EnableIndex);
inline constexpr std::uint16_t kSubaddressTag = tagged_value::TagOf(SubaddressIndex);
inline constexpr std::uint16_t kWordCountTag = tagged_value::TagOf(WordCountIndex);
}  // namespace message_existence

// OPEN_DEVICE's record, its names the handle variable and the variable told whether it opened:
// the device code without an instance, low half first.
namespace open_device {
enum : int { TypeLow = 1, TypeHigh = 2 };
}  // namespace open_device

}  // namespace kshared::request_record
