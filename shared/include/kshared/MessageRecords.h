// The words of the records that carry a composed message: MESSAGE's begin, field and data
// records, MESSAGE_AUTO's, LINE_CONFIGURATION's, MESSAGE_DIRECT's, MD_INSERT's and MD_MAP's,
// which the loader writes and the engine reads, and the two message records the engine sends
// the device library; and those that ask about the message composed or the configuration's
// word counts (COPY, MESSAGE_REQUEST, MESS_MAX_DATA and MESS_MIN_DATA). One layout here, read
// and written through these names on every side.
#pragma once

#include <cstdint>

#include "kshared/TaggedValueRecords.h"

namespace kshared::message_record {

// Two 8-bit fields in one word, the first in bits 8-15. The high field is not cut to 8 bits:
// a wider value spills over as the writers have always let it.
constexpr std::uint16_t PackHighLow(std::uint32_t high, std::uint32_t low) {
  return static_cast<std::uint16_t>((high << 8) | (low & 0xFFu));
}
// The high field cut to 8 bits, as the loader writes it, and the bits it holds.
constexpr std::uint32_t HighField(std::uint32_t value) { return (value & 0xFFu) << 8; }
inline constexpr std::uint32_t kHighFieldBits = 0xFF00u;
constexpr std::uint16_t HighOf(std::uint16_t word) { return static_cast<std::uint16_t>(word >> 8); }
constexpr std::uint16_t LowOf(std::uint16_t word) { return word & 0xFFu; }

// The fields of MESSAGE a variable gives: bits of the begin record's word 0, and the one bit
// of a field record's word 0 that names the field the variable fills.
inline constexpr std::uint32_t kFieldKind = 0x0001;
inline constexpr std::uint32_t kFieldAddress1 = 0x0002;
inline constexpr std::uint32_t kFieldSubaddress1 = 0x0004;
inline constexpr std::uint32_t kFieldAddress2 = 0x0008;
inline constexpr std::uint32_t kFieldSubaddress2 = 0x0010;
inline constexpr std::uint32_t kFieldWordCount = 0x0020;
inline constexpr std::uint32_t kFieldChannel = 0x0040;
inline constexpr std::uint32_t kFieldRole = 0x0080;
inline constexpr std::uint32_t kFieldStatus1 = 0x0100;
inline constexpr std::uint32_t kFieldStatus2 = 0x0200;
inline constexpr std::uint32_t kFieldCode = 0x0400;  // a mode code, in the word count's place
inline constexpr std::uint32_t kFieldTransmit = 0x0800;

// MESSAGE's begin record.
namespace begin {
enum : int {
  Mask = 0,              // the fields given by variables (kField...)
  KindAddress1 = 3,      // message kind, first terminal's address
  Subaddress1Count = 4,  // first subaddress, word count or mode code
  Address2Subaddress2 = 5,
  Status1 = 6,
  Status2 = 7,
  RoleOptions = 8,  // roles in bits 8-15, the option bits below
  Legal = 9,        // 1 or 2: the configuration's word count is an implemented one
  Transmit = 10,    // the T/R bit, non-zero for transmit
  ClassMask = 11,
  Words = 12,  // the words the record holds
};
// Option bits of the RoleOptions word.
inline constexpr std::uint32_t kOtherChannel = 0x0001;
inline constexpr std::uint32_t kStatus1Auto = 0x0002;
inline constexpr std::uint32_t kStatus2Auto = 0x0004;
}  // namespace begin

// A field record: the field (one kField... bit) that the record's variable fills.
namespace field {
enum : int { Bit = 0, Reserved = 1 };  // Reserved: 0
}  // namespace field

// The data record (DATA): word 1 says where the words come from, tested in this order; with
// none of these the words follow from word 2 (43 of them).
namespace data {
enum : int { Source = 1, FirstWord = 2 };
inline constexpr std::uint32_t kFromConfiguration = 0x0001;
inline constexpr std::uint32_t kRepeatWord = 0x0002;  // the first data word, over all
inline constexpr std::uint32_t kKeepWords = 0x0004;
inline constexpr std::uint32_t kRepeatVariable = 0x0008;
inline constexpr std::uint32_t kFromRegister = 0x0010;
}  // namespace data

// MESSAGE_AUTO's record: the command word's fields and the role, each its word, or the
// variable marked by its bit in word 0.
namespace autobegin {
enum : int {
  Mask = 0,
  Address = 1,
  Subaddress = 2,
  Transmit = 3,
  WordCount = 4,
  Channel = 5,
  Config = 6,
  Role = 7
};
// The field indexes the loader marks variables by: bit 1 << index of word 0.
enum : int {
  IndexAddress = 0,
  IndexSubaddress = 1,
  IndexTransmit = 2,
  IndexWordCount = 3,
  IndexRole = 4
};
// The command word's fields stand in word Address + their index.
static_assert(int{Subaddress} == Address + int{IndexSubaddress} &&
              int{Transmit} == Address + int{IndexTransmit} &&
              int{WordCount} == Address + int{IndexWordCount});
}  // namespace autobegin

// LINE_CONFIGURATION's record holds MESSAGE_AUTO's words 0 to 4, and its class list here.
namespace line {
enum : int { Classes = 5 };
}  // namespace line

// COPY's record: the field or word of the message composed (message_word::...) plus its
// offset, copied into the variable of the record's name.
namespace copy {
enum : int { Selector = 0 };
}  // namespace copy

// MESSAGE_REQUEST's record: the field asked (message_word::FieldWordCount or FieldChannel).
namespace message_request {
enum : int { Field = 0 };
}  // namespace message_request

// MESS_MAX_DATA's and MESS_MIN_DATA's record (the word count search), its name the variable
// told whether a subaddress was found; the count and the subaddress found go to the variables
// tagged, as word Mask marks.
namespace word_count_search {
enum : int {
  Mask = 0,
  Kind = 1,      // the message type
  Legal = 2,     // 1: the implemented counts, 0: the illegal ones
  Smallest = 3,  // non-zero: the smallest count, else the largest
};
enum : int { CountIndex = 0, SubaddressIndex = 1 };  // the insert variables' indexes
inline constexpr std::uint16_t kCountTag = tagged_value::TagOf(CountIndex);
inline constexpr std::uint16_t kSubaddressTag = tagged_value::TagOf(SubaddressIndex);
}  // namespace word_count_search

// MESSAGE_DIRECT's begin record: 1 for the other channel, 0 for the current one.
namespace direct_begin {
enum : int { Channel = 0 };
}  // namespace direct_begin

// MD_INSERT's record: one word of a hand-made message, by its word-set bit, from fields each in
// its word or the variable marked by bit 1 << (word - Address) of word 0; a data word insert
// carries its words from FirstData.
namespace insert {
enum : int {
  Mask = 0,
  WordKind = 1,
  Address = 2,
  Transmit = 3,
  Subaddress = 4,
  Code = 5,        // word count or mode code
  StatusBits = 6,  // a status word's flags
  Count = 7,       // data words
  FirstData = 8,
};
}  // namespace insert

// MD_MAP's record: the words the tester transmits and the words it expects (word-set bits).
namespace word_map {
enum : int { Transmitted = 0, Expected = 1 };
}  // namespace word_map

// The message record the engine sends the device library (MESSAGE's end).
namespace message {
enum : int {
  Class = 0,
  Reserved = 1,          // 0
  KindAddress1 = 2,      // kind, first address
  Subaddress1Count = 3,  // first subaddress, word count (32 for a data message's 0)
  Address2Subaddress2 = 4,
  Status1 = 5,
  Status2 = 6,
  RoleChannel = 7,  // roles in bits 8-15, 1 in bits 0-7 for the other channel
  FirstData = 8,
};
}  // namespace message

// The hand-made message record the engine sends the device library (MESSAGE_DIRECT's end).
namespace direct {
enum : int {
  Class = 0,
  Transmitted = 1,   // the words the tester transmits (word-set bits)
  Expected = 2,      // the words it expects
  CountChannel = 3,  // data word count in bits 8-15, 1 in bits 0-7 for the other channel
  Command1 = 4,
  Command2 = 5,
  Status1 = 6,
  Status2 = 7,
  FirstData = 8,
};
}  // namespace direct

}  // namespace kshared::message_record
