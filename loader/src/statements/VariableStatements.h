// Statements on the interpreter's variables and arrays: declarations, operations with a
// constant or a second variable, conversion, text building, journal output, the data
// register, and writing and reading array elements.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::variables {

void VariableDecl(Statement& s);  // 24
void VariableOp(Statement& s);    // 25
void VariableOp2(Statement& s);   // 26
void Cast(Statement& s);          // 63
void FormatConst(Statement& s);   // 58, after insert variables for new (0) and var (1)
void Log(Statement& s);           // 59
void Register(Statement& s);      // 64
void ArrayDecl(Statement& s);     // 50
void ArrayGet(Statement& s);      // 53, after insert variables for type, index
void ArraySet(Statement& s);      // 52, after insert variables for type, index, value

}  // namespace quillor::variables
