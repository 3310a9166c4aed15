// LOAD_MACRO pulls a macro of another file in place; MACRO is a plain container of statements.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::macros {

void LoadMacro(Statement& s);
void Macro(Statement& s);

}  // namespace quillor::macros
