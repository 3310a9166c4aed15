#include "kplatform/Text.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// Unicode code points of bytes 0x80-0xFF. 0x98 is unassigned and maps to U+0098, so every
// byte survives a round trip.
constexpr std::uint16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char ToCp1251(std::uint32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<char>(0xC0 + (cp - 0x0410));
  for (int i = 0; i < 64; ++i) {
    if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::string VFormat(std::size_t limit, const char* format, va_list args) {
  char buffer[kFormatLimit + 1];
  const std::size_t size = limit < kFormatLimit ? limit : kFormatLimit;
  const int n = std::vsnprintf(buffer, size + 1, format, args);
  if (n < 0) return {};
  return std::string(buffer,
                     static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size);
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (char c : cp1251) {
    const auto b = static_cast<unsigned char>(c);
    AppendUtf8(out, b < 0x80 ? b : kHigh[b - 0x80]);
  }
  return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at utf8[i] and its code point; 0 when the bytes
// there are no such sequence: a stray or impossible byte, a sequence cut short, one written
// longer than needed (C0 BC would spell "<"), a surrogate or a code point past U+10FFFF.
std::size_t DecodeOne(std::string_view utf8, std::size_t i, std::uint32_t* cp) {
  const auto b = static_cast<unsigned char>(utf8[i]);
  std::size_t len = 0;
  std::uint32_t least = 0;
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  if ((b & 0xE0) == 0xC0) {
    *cp = b & 0x1Fu;
    len = 2;
    least = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    *cp = b & 0x0Fu;
    len = 3;
    least = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    *cp = b & 0x07u;
    len = 4;
    least = 0x10000;
  } else
    return 0;
  if (i + len > utf8.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(utf8[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    *cp = (*cp << 6) | (c & 0x3Fu);
  }
  if (*cp < least || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

namespace {

// The one conversion loop. A sequence that is not well-formed becomes "?" (lenient), or stops
// the conversion and answers its byte offset (strict).
bool ConvertUtf8(std::string_view utf8, bool strict, std::string* cp1251, std::size_t* badOffset) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::uint32_t cp = 0;
    const std::size_t len = DecodeOne(utf8, i, &cp);
    if (len == 0) {
      if (strict) {
        if (badOffset) *badOffset = i;
        return false;
      }
      out += '?';
      ++i;
      continue;
    }
    out += ToCp1251(cp);
    i += len;
  }
  *cp1251 = std::move(out);
  return true;
}

}  // namespace

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  ConvertUtf8(utf8, false, &out, nullptr);
  return out;
}

bool StrictUtf8ToCp1251(std::string_view utf8, std::string* cp1251, std::size_t* badOffset) {
  return ConvertUtf8(utf8, true, cp1251, badOffset);
}

std::string SystemToCp1251(std::string_view system) {
  std::string out;
  out.reserve(system.size());
  std::size_t i = 0;
  while (i < system.size()) {
    std::uint32_t cp = 0;
    const std::size_t len = DecodeOne(system, i, &cp);
    const char converted = len == 0 ? '?' : ToCp1251(cp);
    // U+0098 itself would read back as the mark: kept by its bytes like what the page lacks.
    if (len != 0 && cp != 0x98 && (converted != '?' || cp == '?')) {
      out += converted;
      i += len;
      continue;
    }
    for (std::size_t k = 0; k < (len == 0 ? 1 : len); ++k) {
      out += kSystemByte;
      out += system[i + k];
    }
    i += len == 0 ? 1 : len;
  }
  return out;
}

std::string Cp1251ToSystem(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (std::size_t i = 0; i < cp1251.size(); ++i) {
    const auto b = static_cast<unsigned char>(cp1251[i]);
    if (cp1251[i] == kSystemByte && i + 1 < cp1251.size()) {
      out += cp1251[++i];
      continue;
    }
    AppendUtf8(out, b < 0x80 ? b : kHigh[b - 0x80]);
  }
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = VFormat(kFormatLimit, format, args);
  va_end(args);
  return s;
}

std::string FormatN(std::size_t limit, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = VFormat(limit, format, args);
  va_end(args);
  return s;
}

}  // namespace platform
