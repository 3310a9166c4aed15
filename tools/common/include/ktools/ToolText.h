// What the command-line tools tell and how: a line on stderr under the tool's name, the usage
// after a wrong call, the help, and the small text helpers each tool needs alike.
#pragma once

#include <string>
#include <string_view>

namespace ktools {

// The text without the blanks at its ends (a state text of the tree, say).
std::string Trimmed(const std::string& text);

// A Windows-1251 text as the terminal shows it: in the character set that the locale names
// (LC_ALL, LC_CTYPE, LANG, the first one set), UTF-8 when it names none. A name the system gave
// (platform::ProgramPath) comes out as the system spells it. Everything a tool prints for the
// operator goes through here.
std::string ForTerminal(const std::string& cp1251);

// Tells one line on stderr: "<tool>: " and the Windows-1251 text as the terminal shows it.
void Tell(std::string_view tool, const std::string& cp1251);
// Tells a text of several lines, each line that is not empty as Tell tells it.
void TellLines(std::string_view tool, const std::string& cp1251);

// Tells "<tool>: <problem>" (Windows-1251; an argument echoed in it is taken as
// platform::ProgramPath takes it) and then the usage on stderr; 2, the exit status of a wrong
// call.
int Usage(std::string_view tool, const std::string& problem, const char* usage);
// The usage, a blank line and the help (Windows-1251, shown as ForTerminal shows it) on stdout.
void PrintHelp(const char* usage, const char* helpCp1251);

// Makes the folder (the system's form, as the command line gives it) the current one; false
// with "<folder>: <the system's cause>" (Windows-1251) in *why.
bool EnterFolder(const std::string& folder, std::string* why);

}  // namespace ktools
