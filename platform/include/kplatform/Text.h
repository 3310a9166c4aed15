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

// Names the system gives and takes (files, folders, the command line) are UTF-8; the program
// holds them in Windows-1251 like every other text. SystemToCp1251 loses nothing on the way
// in: a character that Windows-1251 lacks, or a byte that is no UTF-8, keeps its bytes, each
// one after the byte kSystemByte (0x98, which Windows-1251 leaves unassigned). Cp1251ToSystem
// converts as Cp1251ToUtf8 does, but a byte after kSystemByte comes out as it stands, so a
// name the system gave comes back to it byte for byte, and shows as the system spells it.
inline constexpr char kSystemByte = '\x98';
std::string SystemToCp1251(std::string_view system);
std::string Cp1251ToSystem(std::string_view cp1251);

// printf into a string of at most kFormatLimit characters. The format must be a literal of
// ours: outside text goes in as an argument ("%s"), never as the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatN(std::size_t limit, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace platform
