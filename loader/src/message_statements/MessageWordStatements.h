// Statements that act on single words of a bus message: read one into a variable, copy a field
// of the composed message, distort or change a word of the next message built, and set its
// check and transmit flags. All of them reach the tester the device context names.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::words {

void GetMessage(Statement& s);    // 46, message name and variable
void Copy(Statement& s);          // 24, field code + offset
void WordInjError(Statement& s);  // 60, one word distorted
void WordChange(Statement& s);    // 52, one word or field changed
void Flags(Statement& s);         // 31, check and transmit flags of the words of a mask

}  // namespace quillor::words
