// Closing records of the message, criteria and device statements, appended when such an
// element ends whatever its opening handler did.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::closing {

void CloseMessage(Statement& s);        // MESSAGE, MESSAGE_AUTO: select; 27
void CloseMessageDirect(Statement& s);  // select; 62
void CloseConfigCrit(Statement& s);     // select by criterion; 42
void CloseAlter(Statement& s);          // select by criterion; 44
void CloseAlterCc(Statement& s);        // select by criterion; 48
void CloseCrit(Statement& s);           // select by criterion; 56
void CloseCritTempl(Statement& s);      // word 0 = 1; select by criterion; 70
void CloseTemplateWm(Statement& s);     // word 0 = 1; select by criterion; 71
void CloseRecords(Statement& s);        // word 0 = 1; select by criterion; 72
void CloseDevice(Statement& s);         // 69 to PROCESSOR for a HANDLE device type

}  // namespace quillor::closing
