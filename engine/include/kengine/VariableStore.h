// The named variables of the running test (scalars and arrays of INT, FLOAT, LONG, STRING)
// and the marked list through which a command learns which variables supply its parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kshared/Truncation.h"

namespace kengine {

namespace VariableType {
enum : int { Int = 1, Float = 2, Long = 3, String = 4 };
}

// A real truncated toward zero: values beyond int saturate and NaN gives 0, where a plain
// cast would be undefined (the one conversion the loader uses too).
using kshared::TruncatedToInt;

struct Variable {
  std::string name;
  int type = VariableType::Int;
  int highestIndex = 0;
  std::vector<std::int32_t> ints;     // INT and LONG
  std::vector<float> floats;          // FLOAT
  std::vector<std::string> strings;   // STRING
};

struct MarkedEntry {
  std::int16_t bit = 0;
  std::string name;
};

class VariableStore {
 public:
  // Receives the failure texts; the two integers are always 0. None by default.
  using ErrorSink = void (*)(std::string text, int, int);

  VariableStore() = default;
  VariableStore(const VariableStore&) = delete;
  VariableStore& operator=(const VariableStore&) = delete;

  void SetErrorSink(ErrorSink sink) { sink_ = sink; }

  // initial points to an int, a float or a std::string as the type needs.
  bool Create(const std::string& name, int type, const void* initial, int count);
  bool Delete(const std::string& name);
  void Clear();
  Variable* Find(const std::string& name) const;
  int GetType(const std::string& name) const;
  int ElementCount(const std::string& name) const;
  int GetAsInt(const std::string& name) const;

  bool GetInt(const std::string& name, int& value, unsigned index = 0) const;
  bool GetFloat(const std::string& name, float& value, unsigned index = 0) const;
  bool GetLong(const std::string& name, int& value, unsigned index = 0) const;
  bool GetString(const std::string& name, std::string& value, unsigned index = 0) const;
  bool SetInt(const std::string& name, int value, unsigned index = 0);
  bool SetBool(const std::string& name, bool value, unsigned index = 0);
  bool SetFloat(const std::string& name, float value, unsigned index = 0);
  bool SetLong(const std::string& name, int value, unsigned index = 0);
  bool SetString(const std::string& name, const std::string& value, unsigned index = 0);
  bool SetShort(const std::string& name, std::int16_t value, unsigned index = 0);

  bool SetIntMarked(const std::string& name, std::int16_t bit, int value);
  bool SetFloatMarked(const std::string& name, std::int16_t bit, float value);
  bool SetLongMarked(const std::string& name, std::int16_t bit, int value);
  bool SetStringMarked(const std::string& name, std::int16_t bit, const std::string& value);
  std::string MarkedName(std::int16_t bit) const;
  // Element 0 of the INT variable marked with the bit; 0 when none is or it cannot be read.
  int MarkedValue(std::int16_t bit) const;
  void ClearMarked() { marked_.clear(); }
  bool IsMarked(const std::string& name) const;
  const std::vector<MarkedEntry>& Marked() const { return marked_; }

  Variable* FirstVariable();
  Variable* NextVariable();
  std::size_t Count() const { return variables_.size(); }

  void SetRedeclareCheck(bool check) { redeclareCheck_ = check; }
  bool RedeclareCheck() const { return redeclareCheck_; }

 private:
  // The variable of that name when its type is one of the accepted ones and index is in range.
  Variable* Element(const std::string& name, unsigned index, int type, bool quoted) const;
  void Report(const std::string& text) const;

  ErrorSink sink_ = nullptr;
  std::uint32_t iterator_ = 0;
  std::vector<MarkedEntry> marked_;
  std::vector<std::unique_ptr<Variable>> variables_;
  bool redeclareCheck_ = true;
};

}  // namespace kengine
