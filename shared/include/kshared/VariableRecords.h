// The words of the records that declare and change the test's variables and arrays, which the
// loader writes and the engine's interpreter reads: VARIABLE_DECL, VARIABLE_OP, VARIABLE_OP2,
// CAST, FORMAT_CONST, REGISTER, ARRAY_DECL, ARRAY_GET and ARRAY_SET. The values travel in the
// record's value fields and names. One layout, read and written through these names.
#pragma once

#include <cstdint>

#include "kshared/TaggedValueRecords.h"

namespace kshared::variable_record {

// VARIABLE_DECL's record: the variable's type (value_type::...).
namespace declare {
enum : int { Type = 0 };
}  // namespace declare

// VARIABLE_OP's and VARIABLE_OP2's record: the operation (operation::...).
namespace operate {
enum : int { Operation = 0 };
}  // namespace operate

// CAST's record: 1 when the value is the variable of the record's second name.
namespace cast {
enum : int { FromVariable = 0 };
}  // namespace cast

// FORMAT_CONST's record has no words: the target and the source variable come tagged.
namespace format {
enum : int { TargetIndex = 0, SourceIndex = 1 };  // the insert variables' indexes
inline constexpr std::uint16_t kTargetTag = tagged_value::TagOf(TargetIndex);
inline constexpr std::uint16_t kSourceTag = tagged_value::TagOf(SourceIndex);
}  // namespace format

// REGISTER's record: 1 in both for REG_DATA filled at random.
namespace data_register {
enum : int { DataRegister = 1, FillRandom = 2 };
}  // namespace data_register

// ARRAY_DECL's record, its name the array's.
namespace array_decl {
enum : int {
  CountFromVariable = 0,  // 1: the count is the variable of the record's second name
  Type = 1,               // the elements' type (value_type::...)
  Count = 2,              // else the elements
  Declared = 3,           // always 1; the interpreter does not read it
};
}  // namespace array_decl

// ARRAY_GET's and ARRAY_SET's record, its name the array's: the element's type and index, each
// in its word or from the variable tagged as word Mask marks; ARRAY_SET's value in the record's
// value fields, or tagged too.
namespace element {
enum : int { Mask = 0, Type = 1, Index = 2 };
enum : int { TypeVariable = 0, IndexVariable = 1, ValueVariable = 2 };  // insert variables' indexes
inline constexpr std::uint16_t kTypeTagged = tagged_value::TagOf(TypeVariable);
inline constexpr std::uint16_t kIndexTagged = tagged_value::TagOf(IndexVariable);
inline constexpr std::uint16_t kValueTagged = tagged_value::TagOf(ValueVariable);
}  // namespace element

}  // namespace kshared::variable_record
