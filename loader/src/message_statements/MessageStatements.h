// Statements that describe a bus message for the tester to send: the message by type and
// fields with its data words, the message by command-word fields, the question whether such a
// message is permitted, the direct message stated word by word, and the search for the largest
// or smallest data word count. The engine composes and resolves the message; these only pack
// what the test wrote.
#pragma once

#include "core/AnaliserRT.h"
#include "kshared/BusCommandWord.h"

namespace quillor::messages {

void Message(Statement& s);            // Tester or HANDLE 25, then 26 per variable field
void Data(Statement& s);               // Tester or HANDLE 28
void MessageAuto(Statement& s);        // Tester or HANDLE 58, after insert variables
void LineConfiguration(Statement& s);  // Tester or HANDLE 59, after insert variables
void MessageDirect(Statement& s);      // Tester or HANDLE 61
void MdInsert(Statement& s);           // Tester or HANDLE 63, after insert variables
void MdMap(Statement& s);              // Tester or HANDLE 64
void MessMaxData(Statement& s);        // Tester or HANDLE 65, after insert variables
void MessMinData(Statement& s);        // the same, searching the smallest count

using kshared::bus::kMaxDataWords;

}  // namespace quillor::messages
