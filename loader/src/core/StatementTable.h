// The element names of the test language and the handlers that translate them.
#pragma once

#include <string_view>

#include "core/AnaliserRT.h"

namespace quillor {

struct StatementEntry {
  const char* name;
  StatementHandler open;   // null: no handler yet, the element gives the unknown-element error
  StatementHandler close;  // null: the element has no closing records
};

// The entry of an element name (exact, case-sensitive), or null for a name the language lacks.
const StatementEntry* FindStatement(std::string_view name);

// Every entry, one per element name of the language, for tests and tools.
std::span<const StatementEntry> AllStatements();

}  // namespace quillor
