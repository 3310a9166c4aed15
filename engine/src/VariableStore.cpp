#include "kengine/VariableStore.h"

#include <algorithm>

#include "kplatform/Text.h"
#include "kshared/Truncation.h"

namespace kengine {

namespace {
std::string NotFound(bool quoted, const std::string& name) {
  return quoted ? platform::Format("Переменная с именем \"%s\" не найдена! ", name.c_str())
                : platform::Format("Переменная с именем %s не найдена! ", name.c_str());
}
}  // namespace

std::string TypeName(int type) {
  switch (type) {
    case VariableType::Int: return "INT";
    case VariableType::Float: return "FLOAT";
    case VariableType::Long: return "LONG";
    case VariableType::String: return "STRING";
    default: return std::to_string(type);
  }
}

void VariableStore::Report(const std::string& text) const {
  if (sink_) sink_(text, 0, 0);
}

bool VariableStore::Create(const std::string& name, int type, const void* initial, int count) {
  if (!initial || name.empty() || count < 1 || (redeclareCheck_ && Find(name))) {
    Report(platform::Format("Переменная с именем \"%s\" не может быть создана или уже существует! ",
                            name.c_str()));
    return false;
  }
  if (Find(name)) return true;  // the existing variable keeps its type, size and values
  const NameSlot slot = SlotOf(name);
  auto v = std::make_unique<Variable>();
  v->name = name;
  v->type = type;
  v->highestIndex = count - 1;
  const auto n = static_cast<std::size_t>(count);
  switch (type) {
    case VariableType::Int:
    case VariableType::Long: v->ints.assign(n, *static_cast<const int*>(initial)); break;
    case VariableType::Float: v->floats.assign(n, *static_cast<const float*>(initial)); break;
    case VariableType::String:
      v->strings.assign(n, *static_cast<const std::string*>(initial));
      break;
    default: return false;
  }
  bySlot_[slot] = v.get();
  variables_.push_back(std::move(v));
  return true;
}

bool VariableStore::Delete(const std::string& name) {
  for (auto it = variables_.begin(); it != variables_.end(); ++it) {
    if ((*it)->name == name) {
      bySlot_[SlotOf(name)] = nullptr;
      variables_.erase(it);
      return true;
    }
  }
  Report(platform::Format("Переменная \"%s\" не удалена! ", name.c_str()));
  return false;
}

void VariableStore::Clear() {
  variables_.clear();
  marked_.clear();
  std::fill(bySlot_.begin(), bySlot_.end(), nullptr);
}

NameSlot VariableStore::SlotOf(const std::string& name) {
  const auto [it, added] = slots_.try_emplace(name, static_cast<NameSlot>(bySlot_.size()));
  if (added) bySlot_.push_back(nullptr);
  return it->second;
}

bool VariableStore::ForgetNames() {
  if (!variables_.empty() || !marked_.empty()) return false;
  slots_.clear();
  bySlot_.clear();
  ++generation_;
  return true;
}

NameSlot VariableStore::LookUp(const std::string& name) const {
  const auto it = slots_.find(name);
  return it == slots_.end() ? kNoSlot : it->second;
}

int VariableStore::GetType(const VarName& name) const {
  if (const Variable* v = Find(name)) return v->type;
  Report(platform::Format("Переменная \"%s\" не объявлена или удалена! ", name.text.c_str()));
  return 0;
}

int VariableStore::ElementCount(const std::string& name) const {
  const Variable* v = Find(name);
  return v ? v->highestIndex + 1 : -1;
}

int VariableStore::GetAsInt(const std::string& name) const {
  const Variable* v = Find(name);
  if (!v) return -1;
  switch (v->type) {
    case VariableType::Int:
    case VariableType::Long: return v->ints[0];
    case VariableType::Float: return kshared::TruncatedToInt(v->floats[0]);
    default: return -1;
  }
}

Variable* VariableStore::Element(const VarName& name, unsigned index, int type, bool quoted) const {
  Variable* v = Find(name);
  if (!v || v->type != type || index > static_cast<unsigned>(v->highestIndex)) {
    Report(NotFound(quoted, name.text));
    return nullptr;
  }
  return v;
}

bool VariableStore::GetInt(const VarName& name, int& value, unsigned index) const {
  const Variable* v = Element(name, index, VariableType::Int, true);
  if (v) value = v->ints[index];
  return v != nullptr;
}

bool VariableStore::GetFloat(const VarName& name, float& value, unsigned index) const {
  const Variable* v = Element(name, index, VariableType::Float, true);
  if (v) value = v->floats[index];
  return v != nullptr;
}

bool VariableStore::GetLong(const VarName& name, int& value, unsigned index) const {
  const Variable* v = Element(name, index, VariableType::Long, true);
  if (v) value = v->ints[index];
  return v != nullptr;
}

bool VariableStore::GetString(const VarName& name, std::string& value, unsigned index) const {
  const Variable* v = Element(name, index, VariableType::String, true);
  if (v) value = v->strings[index];
  return v != nullptr;
}

bool VariableStore::SetInt(const VarName& name, int value, unsigned index) {
  Variable* v = Element(name, index, VariableType::Int, false);
  if (v) v->ints[index] = value;
  return v != nullptr;
}

bool VariableStore::SetBool(const std::string& name, bool value, unsigned index) {
  return SetInt(name, value ? 1 : 0, index);
}

bool VariableStore::SetFloat(const VarName& name, float value, unsigned index) {
  Variable* v = Element(name, index, VariableType::Float, false);
  if (v) v->floats[index] = value;
  return v != nullptr;
}

bool VariableStore::SetLong(const VarName& name, int value, unsigned index) {
  Variable* v = Element(name, index, VariableType::Long, false);
  if (v) v->ints[index] = value;
  return v != nullptr;
}

bool VariableStore::SetString(const VarName& name, const std::string& value, unsigned index) {
  Variable* v = Element(name, index, VariableType::String, true);
  if (v) v->strings[index] = value;
  return v != nullptr;
}

bool VariableStore::SetShort(const std::string& name, std::int16_t, unsigned) {
  Report(NotFound(true, name));
  return false;
}

void VariableStore::Mark(const VarName& name, std::int16_t bit) {
  marked_.push_back({bit, name.text, Resolved(name)});
}

bool VariableStore::SetIntMarked(const VarName& name, std::int16_t bit, int value) {
  if (!SetInt(name, value)) return false;
  Mark(name, bit);
  return true;
}

bool VariableStore::SetFloatMarked(const VarName& name, std::int16_t bit, float value) {
  if (!SetFloat(name, value)) return false;
  Mark(name, bit);
  return true;
}

bool VariableStore::SetLongMarked(const VarName& name, std::int16_t bit, int value) {
  if (!SetLong(name, value)) return false;
  Mark(name, bit);
  return true;
}

bool VariableStore::SetStringMarked(const VarName& name, std::int16_t bit,
                                    const std::string& value) {
  if (!SetString(name, value)) return false;
  Mark(name, bit);
  return true;
}

const MarkedEntry* VariableStore::MarkedWith(std::int16_t bit) const {
  for (const auto& m : marked_) {
    if (m.bit == bit) return &m;
  }
  return nullptr;
}

std::string VariableStore::MarkedName(std::int16_t bit) const {
  const MarkedEntry* m = MarkedWith(bit);
  return m ? m->name : std::string();
}

bool VariableStore::IsMarked(const std::string& name) const {
  for (const auto& m : marked_) {
    if (m.name == name) return true;
  }
  return false;
}

Variable* VariableStore::FirstVariable() {
  iterator_ = 0;
  return NextVariable();
}

Variable* VariableStore::NextVariable() {
  if (iterator_ >= variables_.size()) return nullptr;
  return variables_[iterator_++].get();
}

}  // namespace kengine
