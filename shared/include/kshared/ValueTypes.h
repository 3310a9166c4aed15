// The types of a test variable or constant: the loader writes them from the value-type keywords
// (BOOL is an INT), the engine's variable store keeps its variables by them.
#pragma once

namespace kshared::value_type {

enum : int { Int = 1, Float = 2, Long = 3, String = 4 };

}  // namespace kshared::value_type
