// The named variables of the running test (scalars and arrays of INT, FLOAT, LONG, STRING)
// and the marked list through which a command learns which variables supply its parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kshared/Truncation.h"
#include "kshared/ValueTypes.h"

namespace kengine {

namespace VariableType = kshared::value_type;

// A real truncated toward zero: values beyond int saturate and NaN gives 0, where a plain
// cast would be undefined (the one conversion the loader uses too).
using kshared::TruncatedToInt;

// A name's place in the store's table of names. A program resolves the names of its records
// once when it is built, so that a command reaches its variable without comparing names.
using NameSlot = std::uint32_t;
inline constexpr NameSlot kNoSlot = 0xFFFFFFFFu;

// A variable's name with the slot it was resolved to (kNoSlot: looked up by the name). A slot
// is taken as it is: it must be the one SlotOf gave this text in this store's present table.
struct VarName {
  const std::string& text;
  NameSlot slot = kNoSlot;
};

// A variable type as a test writes it: INT (also for BOOL), FLOAT, LONG, STRING; the number of
// a code that is none of them.
std::string TypeName(int type);

struct Variable {
  std::string name;
  int type = VariableType::Int;
  int highestIndex = 0;
  std::vector<std::int32_t> ints;    // INT and LONG
  std::vector<float> floats;         // FLOAT
  std::vector<std::string> strings;  // STRING
};

struct MarkedEntry {
  std::int16_t bit = 0;
  std::string name;
  NameSlot slot = kNoSlot;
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
  Variable* Find(const std::string& name) const { return Find(VarName{name}); }
  Variable* Find(const VarName& name) const {
    const NameSlot slot = Resolved(name);
    return slot == kNoSlot ? nullptr : bySlot_[slot];
  }
  int GetType(const std::string& name) const { return GetType(VarName{name}); }
  int GetType(const VarName& name) const;
  int ElementCount(const std::string& name) const;
  int GetAsInt(const std::string& name) const;

  // The name's slot, given now if the name has none yet.
  NameSlot SlotOf(const std::string& name);
  // Empties the table of names and starts its next generation; refused (false) while
  // variables or marked entries exist, whose slots it holds.
  bool ForgetNames();
  // Changes with every emptied table: slots given in an earlier one name nothing now.
  std::uint32_t Generation() const { return generation_; }

  bool GetInt(const std::string& name, int& value, unsigned index = 0) const {
    return GetInt(VarName{name}, value, index);
  }
  bool GetFloat(const std::string& name, float& value, unsigned index = 0) const {
    return GetFloat(VarName{name}, value, index);
  }
  bool GetLong(const std::string& name, int& value, unsigned index = 0) const {
    return GetLong(VarName{name}, value, index);
  }
  bool GetString(const std::string& name, std::string& value, unsigned index = 0) const {
    return GetString(VarName{name}, value, index);
  }
  bool SetInt(const std::string& name, int value, unsigned index = 0) {
    return SetInt(VarName{name}, value, index);
  }
  bool SetBool(const std::string& name, bool value, unsigned index = 0);
  bool SetFloat(const std::string& name, float value, unsigned index = 0) {
    return SetFloat(VarName{name}, value, index);
  }
  bool SetLong(const std::string& name, int value, unsigned index = 0) {
    return SetLong(VarName{name}, value, index);
  }
  bool SetString(const std::string& name, const std::string& value, unsigned index = 0) {
    return SetString(VarName{name}, value, index);
  }
  bool SetShort(const std::string& name, std::int16_t value, unsigned index = 0);

  bool GetInt(const VarName& name, int& value, unsigned index = 0) const;
  bool GetFloat(const VarName& name, float& value, unsigned index = 0) const;
  bool GetLong(const VarName& name, int& value, unsigned index = 0) const;
  bool GetString(const VarName& name, std::string& value, unsigned index = 0) const;
  bool SetInt(const VarName& name, int value, unsigned index = 0);
  bool SetFloat(const VarName& name, float value, unsigned index = 0);
  bool SetLong(const VarName& name, int value, unsigned index = 0);
  bool SetString(const VarName& name, const std::string& value, unsigned index = 0);

  bool SetIntMarked(const std::string& name, std::int16_t bit, int value) {
    return SetIntMarked(VarName{name}, bit, value);
  }
  bool SetFloatMarked(const std::string& name, std::int16_t bit, float value) {
    return SetFloatMarked(VarName{name}, bit, value);
  }
  bool SetLongMarked(const std::string& name, std::int16_t bit, int value) {
    return SetLongMarked(VarName{name}, bit, value);
  }
  bool SetStringMarked(const std::string& name, std::int16_t bit, const std::string& value) {
    return SetStringMarked(VarName{name}, bit, value);
  }
  bool SetIntMarked(const VarName& name, std::int16_t bit, int value);
  bool SetFloatMarked(const VarName& name, std::int16_t bit, float value);
  bool SetLongMarked(const VarName& name, std::int16_t bit, int value);
  bool SetStringMarked(const VarName& name, std::int16_t bit, const std::string& value);
  // The entry marked with the bit (the first when several are), or null.
  const MarkedEntry* MarkedWith(std::int16_t bit) const;
  std::string MarkedName(std::int16_t bit) const;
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
  Variable* Element(const VarName& name, unsigned index, int type, bool quoted) const;
  void Report(const std::string& text) const;
  void Mark(const VarName& name, std::int16_t bit);
  // The name's slot: the one it carries, else the table's (kNoSlot for a name never given one).
  NameSlot Resolved(const VarName& name) const {
    return name.slot < bySlot_.size() ? name.slot : LookUp(name.text);
  }
  NameSlot LookUp(const std::string& name) const;

  ErrorSink sink_ = nullptr;
  std::uint32_t iterator_ = 0;
  std::vector<MarkedEntry> marked_;
  std::vector<std::unique_ptr<Variable>> variables_;
  // The table of names: slot by name, and the variable of each slot (null: none of that name).
  std::unordered_map<std::string, NameSlot> slots_;
  std::vector<Variable*> bySlot_;
  std::uint32_t generation_ = 0;
  bool redeclareCheck_ = true;
};

}  // namespace kengine
