// What the display commands keep between records: the measurement that the two records of a
// measured value build (value, limits, the check's outcome). Its texts (node id, description,
// range, unit, value) are the interpreter's display texts, indexed by DisplayText.
#pragma once

#include <cstdint>
#include <string>

namespace kengine {

namespace DisplayText {
enum : int { NodeId = 0, Description = 1, Range = 2, Unit = 3, Value = 4 };
}

struct DisplayMeasurement {
  std::int32_t minimumInt = 0;
  std::int32_t maximumInt = 0;
  float minimumFloat = 0.0f;
  float maximumFloat = 0.0f;
  std::int32_t valueType = 0;  // 1 integer, 2 real, 4 text
  std::int32_t valueInt = 0;
  float valueFloat = 0.0f;
  std::string valueText;  // a text measurement's value
  bool minimumGiven = false;
  bool maximumGiven = false;
  bool inLimits = false;
};

}  // namespace kengine
