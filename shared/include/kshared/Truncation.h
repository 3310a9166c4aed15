// The one float-to-int conversion of the program, the loader and the device library: a real
// truncated toward zero, where values beyond int saturate and NaN gives 0 (a plain cast of
// such values is undefined behaviour).
#pragma once

#include <cmath>

namespace kshared {

inline int TruncatedToInt(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t >= 2147483647.0) return 2147483647;
  if (t <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(t);
}

}  // namespace kshared
