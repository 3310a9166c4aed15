// Test structure and control flow: the test and its steps, blocks and loops, exit, translator
// options, outside programs, timers and direct device instructions.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::structure {

void Undertest(Statement& s);
void CloseUndertest(Statement& s);
void Step(Statement& s);
void CloseStep(Statement& s);
void StepLog(Statement& s);
void If(Statement& s);
void Else(Statement& s);
void While(Statement& s);
void CycleUnder(Statement& s);
void CloseBlock(Statement& s);  // IF, ELSE, WHILE, CYCLE_UNDER: the end of a block they opened
void Break(Statement& s);
// The innermost loop around the statement, in its document or around the LOAD_MACRO that
// brought it in, was refused: a BREAK there is never reached.
bool InsideRefusedLoop(const Statement& s);
void Exit(Statement& s);
void Pragma(Statement& s);
void Execute(Statement& s);
void Timer(Statement& s);
void BuiltinInstruction(Statement& s);

}  // namespace quillor::structure
