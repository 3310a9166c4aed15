// Statements that ask for facts of the test set-up (the terminal's configuration, addresses,
// whether a message of a type exists, the tester's current message) and that open and close
// devices while a test runs.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::requests {

void Request(Statement& s);                  // 22 flag items, 23 number items
void Get(Statement& s);                      // 61
void RequestMessageExistance(Statement& s);  // 57, after insert variables (also written RME)
void OpenDevice(Statement& s);               // 66
void CloseDevice(Statement& s);              // 67
void MessageRequest(Statement& s);           // Tester or HANDLE 57
void ImposeMessage(Statement& s);            // Tester or HANDLE 54

}  // namespace quillor::requests
