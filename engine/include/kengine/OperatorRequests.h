// What an operator's side (the window, the command-line runner) does with the display records
// the engine hands it, so that every side answers a test alike: the value entry's rule for a
// typed value, where an entered value goes in the record, and the line a DEBUG record shows.
#pragma once

#include <string>

#include "kshared/CommandRecord.h"

namespace kengine {

// The value entry's rule: digits and points only ("," is read as "."), no sign, no exponent;
// the longest leading part that reads as a number counts ("1.2.3" is 1.2, "." is 0). False
// for a text that breaks the rule, and for an empty one (then *empty is set).
bool ParseEnteredValue(std::string text, float* value, bool* empty);

// An entry's end, however it ended: the value as a real and as an integer (saturated beyond
// int), and in word 1 whether the measurement is excluded.
void StoreEnteredValue(kshared::CommandRecord& record, float value, bool exclude);

// DEBUG: the engine has written the variable's type into word 1 and its value into VALUE or
// text3; word 0 asks for an integer in hexadecimal. A long variable's value is not shown ("").
std::string DebugValueLine(const kshared::CommandRecord& record);

}  // namespace kengine
