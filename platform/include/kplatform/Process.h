// Running a command line through the system's command interpreter, as the C library's
// system() does, but with a wait that the caller can end.
#pragma once

#include <functional>
#include <string>

namespace platform {

struct CommandOutcome {
  // The command's exit code; 128 + the signal number when a signal ended it (as shells
  // report it); -1 when the interpreter could not be started or the wait was ended.
  int status = -1;
  bool started = false;
  bool stopped = false;  // the wait was ended by the caller's stop and the command killed
};

// Runs line with "/bin/sh -c" and waits for its end, looking at stop (when given) between
// short sleeps. On stop the command and everything it started are ended (a polite signal
// first, then a forced one) before the call returns. The command's input is empty; its output
// goes where the program's goes.
CommandOutcome RunCommandLine(const std::string& line, const std::function<bool()>& stop);

}  // namespace platform
