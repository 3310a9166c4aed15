// What the command-line tools tell and how: a line on stderr under the tool's name, the usage
// after a wrong call, the help, and the small text helpers each tool needs alike.
#pragma once

#include <string>
#include <string_view>

namespace ktools {

// The text without the blanks at its ends (a state text of the tree, say).
std::string Trimmed(const std::string& text);

// Tells one line on stderr: "<tool>: " and the Windows-1251 text in UTF-8.
void Tell(std::string_view tool, const std::string& cp1251);
// Tells a text of several lines, each line that is not empty as Tell tells it.
void TellLines(std::string_view tool, const std::string& cp1251);

// Tells "<tool>: <problem>" and then the usage on stderr; 2, the exit status of a wrong call.
int Usage(std::string_view tool, const std::string& problem, const char* usage);
// The usage, a blank line and the help (Windows-1251, shown in UTF-8) on stdout.
void PrintHelp(const char* usage, const char* helpCp1251);

// Makes the folder (UTF-8, as given) the current one; false with "<folder>: <the system's
// cause>" (Windows-1251) in *why.
bool EnterFolder(const std::string& folder, std::string* why);

}  // namespace ktools
