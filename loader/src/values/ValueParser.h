// Classification of attribute values: every value of the test language is a text that is
// empty, a number, one keyword, a list of keywords, a variable name or unrecognised.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillor {

enum class ValueClass : int {
  Unrecognised = 0,
  Keyword = 1,
  KeywordList = 2,
  Number = 3,
  VariableName = 4,
  Empty = 5,
};

struct NameValue {
  std::string name;
  std::int32_t value;
};

// A keyword of a static table (the sets of Keywords.h and the handlers' own): the parser refers
// to a loaded set rather than copying it, so a set must outlive every parse that uses it.
struct Keyword {
  const char* name;
  std::int32_t value;
};
using KeywordSet = std::span<const Keyword>;

class ValueParser {
 public:
  static constexpr const char* kStartDelimiter = "| ";

  // Empties the keyword table and restores the start delimiter; tokens and results stay.
  void Reset();
  void AddName(std::string_view name, std::int32_t value);
  void ClearAndAdd(std::string_view name, std::int32_t value);
  // ClearAndAdd for the first entry of the set, AddName for the others, in order. The set is
  // kept by reference: every element is translated with several loads, and copying the names
  // each time was a good part of the translation.
  void Load(KeywordSet set);

  ValueClass Parse(std::string_view text);
  // Parse for an attribute that names one thing (a device, a value type, a kind): a keyword
  // counts only as the whole text, exactly as written. Blanks or bars around it ("HANDLE ")
  // give Unrecognised, as the statements that compare the text itself (the handle selection)
  // would not see the keyword there. Numbers, names and lists classify as Parse has them.
  ValueClass ParseExact(std::string_view text);
  bool Lookup(std::string_view token);

  std::int32_t IntValue() const { return int_; }
  float FloatValue() const { return float_; }
  std::string FirstToken() const;
  std::string RewindTokens();
  std::string NextToken();
  std::int32_t OrOfNames() const;
  bool Tokenize(std::string_view text);
  std::string SetDelimiter(std::string_view characters);
  const std::vector<std::string>& Tokens() const { return tokens_; }

  // kind 0 decimal (atoi), 1 hexadecimal, 2 binary (strtol); clamped to 32 bits; any other 0.
  static std::int32_t ParseInt(std::string_view text, int kind);

 private:
  // The tokens of the text, as views into it, in pieces_ (whose room is kept from parse to parse).
  void Split(std::string_view text);
  void ClearTable();
  void SetDelimiters(std::string_view characters);
  bool IsDelimiter(char c) const { return delimiters_[static_cast<unsigned char>(c)]; }
  // The delimiter's characters as a table of all bytes, so splitting tests a byte at once.
  static constexpr std::array<bool, 256> DelimiterTable(std::string_view characters) {
    std::array<bool, 256> table{};
    for (const char c : characters) table[static_cast<unsigned char>(c)] = true;
    return table;
  }

  // The keyword table: the loaded set's entries, then the names added after it, in that order.
  KeywordSet loaded_;
  std::vector<NameValue> table_;
  std::int32_t int_ = -1;
  float float_ = 0.0f;
  std::vector<std::string> tokens_;
  std::uint32_t cursor_ = 0;
  std::string delimiter_ = kStartDelimiter;
  std::array<bool, 256> delimiters_ = DelimiterTable(kStartDelimiter);
  std::vector<std::string_view> pieces_;
};

// The readings of a text that starts a number, as the C library's scans do them but clamped
// to 32 bits whatever the width of long.
namespace numbers {
// "%d": the longest leading decimal integer (after blanks and an optional sign); 0 when none.
std::int32_t ScanDecimal(std::string_view text);
// "%x" after a "0x" prefix: hexadecimal digits up to the first other character, unsigned,
// saturating at 0xFFFFFFFF.
std::uint32_t ScanHex(std::string_view digits);
// A decimal digit follows the blanks and the sign that ScanDecimal skips: it reads a number.
bool ScansDecimal(std::string_view text);
// "%f": the longest leading decimal real; 0 when none.
float ScanFloat(std::string_view text);
// The text writes a hexadecimal number: "0x" or "0X" after the blanks and the sign that the
// scans above skip. They read such a number as 0, so an attribute read by them refuses it.
bool WritesHexadecimal(std::string_view text);
}  // namespace numbers

}  // namespace quillor
