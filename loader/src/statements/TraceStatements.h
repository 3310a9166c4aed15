// Statements that name the tester's protocol (trace) and error-fixation files, mark a trace's
// beginning, end and comparison, and set an option of the interpreter.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::traces {

void TraceBegin(Statement& s);       // 252 to the device context
void SetTraceFile(Statement& s);     // 252 to the named device
void SetTraceErrFile(Statement& s);  // Tester or HANDLE 15
void TraceEnd(Statement& s);         // 252 to the device context
void TraceCompare(Statement& s);     // 252 to the device context
void SetFlags(Statement& s);         // 253, inside a PROCESSOR device only

}  // namespace quillor::traces
