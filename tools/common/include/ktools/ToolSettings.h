// The program's settings file as the tools read it: the project it names, and what they tell
// when it cannot be taken.
#pragma once

#include <string>

namespace ktools {

// Reads the settings file of the current folder into the program's settings record; the project
// it names (the current one when that is to be loaded, else the default) in *path. False when
// the file cannot be taken.
bool ProjectOfSettings(std::string* path);

// How a failure names the settings file: as the program names it (folder "\" file), or as the
// system writes paths ("/").
enum class SettingsPath { kProgram, kSystem };

// The heading the program shows when the settings file cannot be taken and, on the lines
// after it, why (Windows-1251).
std::string SettingsFailureText(SettingsPath style);

}  // namespace ktools
