// The operation and comparison codes of the test language: the loader writes them from the
// operation and comparison keywords, the engine's interpreter evaluates by them.
#pragma once

namespace kshared::operation {

enum : int {
  Init = 3,
  Plus = 4,
  Minus = 5,
  Div = 6,
  And = 7,
  Or = 8,
  Xor = 9,
  Log10 = 10,
  Log = 11,
  Mult = 12,
  ShiftLeft = 13,
  ShiftRight = 14,
  Min = 15,
  Max = 16,
  Mod = 17
};

}  // namespace kshared::operation

namespace kshared::comparison {

enum : int { Equ = 20, Gr = 21, Ls = 22, GrEq = 23, LsEq = 24, NEq = 25 };

}  // namespace kshared::comparison
