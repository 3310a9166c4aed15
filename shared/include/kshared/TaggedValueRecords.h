// The words of the records that carry a variable's value to the record behind them: the insert
// variable record the loader writes in front of a statement's own record, and the tagged value
// the engine makes of it for its own store or a device. One layout, read and written through
// these names.
#pragma once

#include <cstdint>

namespace kshared::tagged_value {

// The tag of the value for a statement's attribute of this index: the record behind reads the
// value by this bit.
constexpr std::uint16_t TagOf(int index) { return static_cast<std::uint16_t>(1u << (index & 15)); }

// The insert variable record (its name the variable's): the command word of the tagged value
// to make, high half first, and the tag.
namespace insert {
enum : int {
  ForwardHigh = 0,  // the tagged value's command word, bits 16-31
  ForwardLow = 1,   // bits 0-15
  Tag = 2,          // TagOf(index)
};
}  // namespace insert

// The tagged value record: the tag, the variable's value type and, but for a string (which
// travels as the record's second name), the value's bits in two words, low half first.
namespace value {
enum : int {
  Tag = 0,
  Type = 1,     // the variable's value type
  BitsLow = 2,  // the value's bits 0-15
  BitsHigh = 3,
};
}  // namespace value

}  // namespace kshared::tagged_value
