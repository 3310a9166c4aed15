// The documents we read are Windows-1251 inside. A file saved by another editor as UTF-8 (and
// declared so, or marked with a byte-order mark) is converted on reading; any other encoding
// is refused rather than read as garbled text.
#pragma once

#include <string>

namespace kxml::detail {

// Turns text into Windows-1251 where it lies: left as it stands when it declares windows-1251
// or nothing, converted from UTF-8 when it declares UTF-8 or begins with a byte-order mark,
// its declaration then naming Windows-1251 (what a save of it writes). False for any other
// encoding, with its name in *why; text is then left as it was.
bool ToWindows1251(std::string& text, std::string* why);

}  // namespace kxml::detail
