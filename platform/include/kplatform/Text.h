// Windows-1251 <-> UTF-8 and bounded formatting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The limit of every formatted message and journal text.
inline constexpr std::size_t kFormatLimit = 511;

std::string Cp1251ToUtf8(std::string_view cp1251);
// Characters that Windows-1251 lacks become '?'; invalid UTF-8 bytes too.
std::string Utf8ToCp1251(std::string_view utf8);
// The same for a text that must be well-formed UTF-8: false at the first byte that is not (an
// overlong spelling, a stray byte, a cut sequence), its offset in *badOffset.
bool StrictUtf8ToCp1251(std::string_view utf8, std::string* cp1251, std::size_t* badOffset);

// printf into a string of at most kFormatLimit characters. The format must be a literal of
// ours: outside text goes in as an argument ("%s"), never as the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatN(std::size_t limit, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace platform
