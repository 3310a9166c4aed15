// How a text becomes rows of the event window: split at line feeds, the last part wrapped
// into rows of whole words below 62 characters.
#pragma once

#include <string>
#include <vector>

namespace kgui {

inline constexpr std::size_t kEventRowWidth = 62;

// Rows of a Windows-1251 text: each part before a line feed is one row as it stands; the rest
// is wrapped at blanks, continuation rows beginning with one blank; a word of 62 characters or
// more is cut after 62 with "•" at the end of its row.
std::vector<std::string> WrapEventText(std::string text);

}  // namespace kgui
