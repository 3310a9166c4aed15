// The files of a run that could not be opened or written: test logs, traces, the journal. The
// operator learns of the first of each run in a box and of every one in the journal, whichever
// module's file it was: the device library and the program share this one register, as they
// share the message-box presenter, and neither can reach the other.
#pragma once

#include <functional>
#include <string>

namespace platform {

// An operator's run begins: its first file that cannot be written is shown in a box again, and
// each of its files is journalled again, also one an earlier run could not write.
void BeginRunFiles();

// Tells of a file that could not be opened or written; line names the file and the cause (one
// line, Windows-1251). The journal gets "(!) " and the line unless this run gave it already;
// a box shows it when none has been shown since the run began.
void TellUnwrittenFile(const std::string& line);

// Where the journal lines go (the engine installs its journal); none: they are dropped.
using UnwrittenFileListener = std::function<void(const std::string& line)>;
void SetUnwrittenFileListener(UnwrittenFileListener listener);

}  // namespace platform
