/*
 * Classifies attribute texts and turns them into numbers, keywords and tokens. A caller loads a
 * keyword set, may add names or change the delimiter, then calls Parse, which leaves its results
 * in int_, float_ and tokens_ for the accessors. Loading resets the delimiter, so a special one
 * must be set after the load. The number scans are written by hand so that results clamp to 32
 * bits and do not depend on the locale.
 */
#include "values/ValueParser.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quillor {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// -1 marks any other character, which is what ends the digit loop in Accumulate.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Above this magnitude every 32-bit reading saturates; accumulating stops growing here.
constexpr std::uint64_t kSaturated = 0x1'0000'0000ull;

// The minimum is returned directly because negating it as a 32-bit value would overflow:
// "-2147483648" gives the minimum, and "2147483648" gives 2147483647.
std::int32_t ClampSigned(bool negative, std::uint64_t magnitude) {
  if (negative) {
    return magnitude >= 0x8000'0000ull ? std::numeric_limits<std::int32_t>::min()
                                       : -static_cast<std::int32_t>(magnitude);
  }
  return magnitude > 0x7FFF'FFFFull ? std::numeric_limits<std::int32_t>::max()
                                    : static_cast<std::int32_t>(magnitude);
}

// Digits of the radix from position i on; the magnitude saturates instead of overflowing.
std::uint64_t Accumulate(std::string_view text, std::size_t* i, int radix) {
  std::uint64_t magnitude = 0;
  while (*i < text.size()) {
    const int d = HexDigit(text[*i]);
    // A digit too large for the radix ends the number: in binary, "102" reads as 2.
    if (d < 0 || d >= radix) break;
    magnitude = magnitude * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    // With the magnitude held at 2^32, the next step stays below 2^37 and cannot overflow 64 bits.
    // The cap still lies above every 32-bit limit, so callers see that the number was too large.
    if (magnitude > kSaturated) magnitude = kSaturated;
    ++*i;
  }
  return magnitude;
}

// Leading blanks and an optional sign, as atoi and strtol skip them.
bool SkipBlanksAndSign(std::string_view text, std::size_t* i) {
  while (*i < text.size() && IsBlank(text[*i])) ++*i;
  // Only one sign is taken; "+-5" leaves the minus in place and reads as 0.
  bool negative = false;
  if (*i < text.size() && (text[*i] == '+' || text[*i] == '-')) {
    negative = text[*i] == '-';
    ++*i;
  }
  return negative;
}

// The C text of a static keyword equals the token (a token with a NUL in it equals none).
bool SameName(const char* name, std::string_view token) {
  for (const char c : token) {
    // If the name ends first, its terminator differs from the token's character, so the loop never
    // reads past it.
    if (c == '\0' || *name != c) return false;
    ++name;
  }
  // Rejects a token that is only a beginning: "LOG" stops at the "_" of "LOG_10".
  return *name == '\0';
}

}  // namespace

namespace numbers {

std::int32_t ScanDecimal(std::string_view text) {
  std::size_t i = 0;
  const bool negative = SkipBlanksAndSign(text, &i);
  return ClampSigned(negative, Accumulate(text, &i, 10));
}

std::uint32_t ScanHex(std::string_view digits) {
  std::size_t i = 0;
  const std::uint64_t magnitude = Accumulate(digits, &i, 16);
  return magnitude > 0xFFFF'FFFFull ? 0xFFFF'FFFFu : static_cast<std::uint32_t>(magnitude);
}

float ScanFloat(std::string_view text) {
  std::size_t i = 0;
  const bool negative = SkipBlanksAndSign(text, &i);
  // The sign stays outside the range given to from_chars, which accepts no plus, and is applied at
  // the end.
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // Digits on either side of the point suffice, so ".5" and "5." are numbers but "." is 0.
  if (digits == 0) return 0.0f;
  // An exponent counts only when digits follow it ("12e" reads as 12).
  bool negativeExponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // j looks ahead; i moves only once an exponent digit is found.
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      negativeExponent = text[j] == '-';
      ++j;
    }
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    } else {
      negativeExponent = false;
    }
  }
  double value = 0.0;
  const char* first = text.data() + start;
  const char* last = text.data() + i;
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars leaves value unchanged here, so the exponent's sign decides: "1e-400" becomes 0 and
  // "1e400" infinity.
  if (ec == std::errc::result_out_of_range) {
    value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc() || end == first) {
    value = 0.0;
  }
  // Out of float range is infinity, as the C library's scan gives, not an undefined cast.
  float result;
  if (value > static_cast<double>(std::numeric_limits<float>::max())) {
    result = std::numeric_limits<float>::infinity();
  } else {
    result = static_cast<float>(value);
  }
  return negative ? -result : result;
}

bool ScansDecimal(std::string_view text) {
  std::size_t i = 0;
  SkipBlanksAndSign(text, &i);
  return i < text.size() && IsDigit(text[i]);
}

bool WritesHexadecimal(std::string_view text) {
  std::size_t i = 0;
  SkipBlanksAndSign(text, &i);
  return i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
}

}  // namespace numbers

// Leaves the delimiter alone, which Tokenize relies on to split by a delimiter set beforehand.
void ValueParser::ClearTable() {
  loaded_ = {};
  table_.clear();
}

void ValueParser::Reset() {
  ClearTable();
  // Every keyword load comes here: assign only when a statement changed the delimiter.
  if (delimiter_ != std::string_view(kStartDelimiter)) SetDelimiters(kStartDelimiter);
}

// Duplicates are not checked: Lookup takes the first entry of that name, OrOfNames combines them
// all.
void ValueParser::AddName(std::string_view name, std::int32_t value) {
  table_.push_back(NameValue{std::string(name), value});
}

void ValueParser::ClearAndAdd(std::string_view name, std::int32_t value) {
  Reset();
  AddName(name, value);
}

void ValueParser::Load(KeywordSet set) {
  Reset();
  loaded_ = set;
}

// The pieces view the caller's text and are valid only as long as it is. Runs of delimiters
// collapse, so "A||B" gives two pieces and no piece is empty.
void ValueParser::Split(std::string_view text) {
  pieces_.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsDelimiter(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsDelimiter(text[i])) ++i;
    if (i > start) pieces_.push_back(text.substr(start, i - start));
  }
}

ValueClass ValueParser::Parse(std::string_view text) {
  tokens_.clear();
  if (text.empty()) return ValueClass::Empty;
  // Only a leading digit makes a Number; "-5" goes on to the keyword lookup.
  if (IsDigit(text.front())) {
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
      // The unsigned reading keeps its bits, so "0xFFFFFFFF" gives -1. float_ keeps its earlier
      // value.
      int_ = static_cast<std::int32_t>(numbers::ScanHex(text.substr(2)));
    } else {
      int_ = numbers::ScanDecimal(text);
      float_ = numbers::ScanFloat(text);
    }
    return ValueClass::Number;
  }
  Split(text);
  // Text made of delimiters alone, such as " | ", is Unrecognised, not Empty.
  if (pieces_.empty()) return ValueClass::Unrecognised;
  // The pieces behind an unknown first word are not examined: "Foo|Tester" is the variable name
  // "Foo".
  if (!Lookup(pieces_.front())) {
    tokens_.emplace_back(pieces_.front());
    return ValueClass::VariableName;
  }
  ValueClass result = ValueClass::Keyword;
  for (std::size_t i = 1; i < pieces_.size(); ++i) {
    // The words matched so far stay in tokens_, and int_ keeps the last one's value.
    if (!Lookup(pieces_[i])) return ValueClass::Unrecognised;
    result = ValueClass::KeywordList;
  }
  return result;
}

ValueClass ValueParser::ParseExact(std::string_view text) {
  const ValueClass c = Parse(text);
  if (c == ValueClass::Keyword && tokens_.front() != text) return ValueClass::Unrecognised;
  return c;
}

// Appends to tokens_ without clearing, so direct calls add to the tokens of the last Parse.
bool ValueParser::Lookup(std::string_view token) {
  for (const Keyword& entry : loaded_) {
    if (SameName(entry.name, token)) {
      tokens_.emplace_back(token);
      int_ = entry.value;
      return true;
    }
  }
  for (const NameValue& entry : table_) {
    if (entry.name == token) {
      tokens_.emplace_back(token);
      int_ = entry.value;
      return true;
    }
  }
  return false;
}

std::string ValueParser::FirstToken() const {
  return tokens_.empty() ? std::string() : tokens_.front();
}

std::string ValueParser::RewindTokens() {
  if (tokens_.empty()) return {};
  // Parse does not touch the cursor, so a walk over the tokens has to start here before NextToken;
  // an empty string then marks the end.
  cursor_ = 1;
  return tokens_.front();
}

std::string ValueParser::NextToken() {
  if (cursor_ < tokens_.size()) return tokens_[cursor_++];
  return {};
}

std::int32_t ValueParser::OrOfNames() const {
  std::int32_t mask = 0;
  for (const std::string& token : tokens_) {
    for (const Keyword& entry : loaded_) {
      if (SameName(entry.name, token)) mask |= entry.value;
    }
    for (const NameValue& entry : table_) {
      if (entry.name == token) mask |= entry.value;
    }
  }
  return mask;
}

// Drops the keyword table, so OrOfNames gives 0 until names are loaded again; loading keeps the
// tokens.
bool ValueParser::Tokenize(std::string_view text) {
  ClearTable();
  tokens_.clear();
  Split(text);
  tokens_.assign(pieces_.begin(), pieces_.end());
  return !tokens_.empty();
}

std::string ValueParser::SetDelimiter(std::string_view characters) {
  // The former delimiter is returned so that the caller can put it back.
  std::string previous = std::move(delimiter_);
  SetDelimiters(characters);
  return previous;
}

// Text and lookup table must change together: Reset compares the first, Split reads the second.
void ValueParser::SetDelimiters(std::string_view characters) {
  delimiter_ = std::string(characters);
  delimiters_ = DelimiterTable(delimiter_);
}

std::int32_t ValueParser::ParseInt(std::string_view text, int kind) {
  std::size_t i = 0;
  switch (kind) {
    case 0: return numbers::ScanDecimal(text);
    case 1: {
      const bool negative = SkipBlanksAndSign(text, &i);
      // The "0x" prefix counts only when a digit follows it ("0xg" reads as 0).
      if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
          HexDigit(text[i + 2]) >= 0) {
        i += 2;
      }
      // Clamps as signed, unlike Parse: "FFFFFFFF" gives 2147483647 here, not -1.
      return ClampSigned(negative, Accumulate(text, &i, 16));
    }
    case 2: {
      const bool negative = SkipBlanksAndSign(text, &i);
      return ClampSigned(negative, Accumulate(text, &i, 2));
    }
    default: return 0;
  }
}

}  // namespace quillor
