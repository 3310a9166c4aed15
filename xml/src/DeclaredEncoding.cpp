#include "DeclaredEncoding.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "kplatform/Text.h"

namespace kxml::detail {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Where the value of the declaration's encoding stands (start and length), when the text
// begins (after blanks) with "<?xml ... ?>" naming one.
bool FindEncoding(std::string_view text, std::size_t from, std::size_t* start,
                  std::size_t* length) {
  while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
  if (text.compare(from, 5, "<?xml") != 0) return false;
  const std::size_t end = text.find("?>", from);
  if (end == std::string_view::npos) return false;
  const std::string_view declaration = text.substr(from, end - from);
  const std::size_t key = declaration.find("encoding");
  if (key == std::string_view::npos) return false;
  std::size_t at = key + 8;
  while (at < declaration.size() && std::isspace(static_cast<unsigned char>(declaration[at]))) ++at;
  if (at >= declaration.size() || declaration[at] != '=') return false;
  ++at;
  while (at < declaration.size() && std::isspace(static_cast<unsigned char>(declaration[at]))) ++at;
  if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return false;
  const char quote = declaration[at];
  const std::size_t close = declaration.find(quote, at + 1);
  if (close == std::string_view::npos) return false;
  // Only a well-formed encoding name declares one (a letter, then letters, digits, ".", "_",
  // "-"); anything else in its place is no declaration of ours to honour.
  const std::string_view value = declaration.substr(at + 1, close - at - 1);
  if (value.empty() || !std::isalpha(static_cast<unsigned char>(value.front()))) return false;
  for (const char c : value)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
      return false;
  *start = from + at + 1;
  *length = close - at - 1;
  return true;
}

}  // namespace

bool ToWindows1251(std::string& text, std::string* why) {
  const bool marked = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
  const std::size_t body = marked ? kByteOrderMark.size() : 0;
  std::size_t start = 0, length = 0;
  const bool declared = FindEncoding(text, body, &start, &length);
  const std::string name = declared ? Lower(std::string_view(text).substr(start, length)) : "";
  const bool utf8 = name == "utf-8" || name == "utf8" || (!declared && marked);
  if (!utf8) {
    if (declared && name != "windows-1251" && name != "cp1251" && name != "x-cp1251") {
      if (why)
        *why = "кодировка \"" + text.substr(start, length) +
               "\" не поддерживается (только windows-1251 и UTF-8)";
      return false;
    }
    // The mark is no text of the document: the parser would stop at its first byte.
    text.erase(0, body);
    return true;
  }
  // Every byte is checked: a lenient decoder would turn an overlong C0 BC into "<" that no
  // check before the parser saw.
  std::string converted;
  std::size_t bad = 0;
  if (!platform::StrictUtf8ToCp1251(std::string_view(text).substr(body), &converted, &bad)) {
    if (why)
      *why = platform::Format("недопустимая последовательность UTF-8 в байте %zu", bad + body);
    return false;
  }
  // The declaration is ASCII, so it stands at the same place after the conversion: renamed
  // there to what a save of it writes.
  if (declared) converted.replace(start - body, length, "Windows-1251");
  text = std::move(converted);
  return true;
}

}  // namespace kxml::detail
