// Statements that drive the bus tester as a whole: its working mode, the frame of messages it
// holds (load, start, wait for its end, reset, control entries) and whether an invalid message
// counts as an error. Each names its tester itself (type and handle), not by the device context.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::tester {

void Config(Statement& s);       // 20 (frame reset) then 2, 3 or 4
void Send(Statement& s);         // 35 or 36, always to Tester
void LoadFrame(Statement& s);    // 7
void Start(Statement& s);        // 8
void Wait(Statement& s);         // 9, milliseconds or the end of the frame
void Reset(Statement& s);        // 1, 12 or 69 with a table mask
void MessageTerm(Statement& s);  // 6, a control entry of the frame

}  // namespace quillor::tester
