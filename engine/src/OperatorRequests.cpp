#include "kengine/OperatorRequests.h"

#include <charconv>
#include <system_error>

#include "kengine/VariableStore.h"
#include "kplatform/Text.h"
#include "kshared/DisplayRecords.h"
#include "kshared/Truncation.h"

namespace kengine {

bool ParseEnteredValue(std::string text, float* value, bool* empty) {
  for (char& c : text)
    if (c == ',') c = '.';
  *empty = text.empty();
  if (text.empty()) return false;
  for (const char c : text)
    if (c != '.' && (c < '0' || c > '9')) return false;
  float parsed = 0.0f;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
  (void)end;
  *value = error == std::errc() ? parsed : 0.0f;
  return true;
}

void StoreEnteredValue(kshared::CommandRecord& record, float value, bool exclude) {
  record.VALUE.Float = value;
  record.VALUE.Int = kshared::TruncatedToInt(value);
  record.buff.At(kshared::display_record::in::Excluded) = exclude ? 1 : 0;
}

std::string DebugValueLine(const kshared::CommandRecord& record) {
  const char* name = record.name.c_str();
  namespace debug = kshared::display_record::debug;
  switch (record.buff.Peek(debug::Type)) {
    case VariableType::Int:
      return record.buff.Peek(debug::Hex)
                 ? platform::FormatN(8192, "%s = 0x%x", name, record.VALUE.Int)
                 : platform::FormatN(8192, "%s = %d", name, record.VALUE.Int);
    case VariableType::Float:
      return platform::FormatN(8192, "%s = %f", name, static_cast<double>(record.VALUE.Float));
    case VariableType::String:
      return platform::FormatN(8192, "%s = %s", name, record.text3.c_str());
    default: return "";
  }
}

}  // namespace kengine
