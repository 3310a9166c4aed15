// Statements that talk to the operator during a test (message boxes, value entry, debug
// values, event lines, button checks, the progress bar), the measurement with its limits, and
// DEVICE, which also sets the analyser's device context.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::console {

void Device(Statement& s);           // context; Display OUT 1 / IN 7; var_return 10
void Handle(Statement& s);           // measurement: 8 (value, lower limit), 9 (upper limit)
void Debug(Statement& s);            // 15
void Description(Statement& s);      // 20, only when on_display is "YES"
void CheckButtonPush(Statement& s);  // 16
void ProgressorInit(Statement& s);   // 21
void ProgressorSet(Statement& s);    // 22

}  // namespace quillor::console
