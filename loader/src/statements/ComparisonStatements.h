// Statements that compare two variables, or a variable with a constant, and leave the outcome
// in a variable.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::comparisons {

void Compare(Statement& s);       // 35, after an insert variable for result
void CompareConst(Statement& s);  // 37, after an insert variable for a STRING value

}  // namespace quillor::comparisons
