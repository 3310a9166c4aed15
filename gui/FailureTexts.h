// What the operator is told when a file lets him down: which file, and why, in the system's
// Windows-1251 texts. The main window's boxes take their texts from here.
#pragma once

#include <string>
#include <vector>

#include "kengine/RunCodes.h"

namespace kgui {

// Why the file does not read as a project: no such file, a folder in its place, the XML error
// with its row and column, or what the project's reader refused; "" when it reads.
std::string ProjectReadProblem(const std::string& path);

// What a project start-up's answer means, as the operator is told it.
std::string LoadStatusText(kengine::LoadCode code);

// A load failure's text (the code's own, as the caller gives it) followed by the project file
// and, when the file itself is at fault, the cause.
std::string LoadFailureText(const std::string& codeText, const std::string& path);

// A failed save: the first line of the save failure's text, the file and the cause the system
// gave; without a cause (the project could not be prepared) the whole text with its guess.
std::string SaveFailureText(const std::string& path, const std::string& why);

// The bench file's problems in one text, one a line, and that no test runs until they are
// mended; runRefused words it for a Start that was refused.
std::string BenchProblemsText(const std::vector<std::string>& problems, bool runRefused);

// Why the settings file did not load: which file, and the version it holds when that is the
// cause (a file of another version reads as no settings at all).
std::string SettingsFailure(const std::string& path);

}  // namespace kgui
