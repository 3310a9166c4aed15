#include "ProjectFileTree.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "kengine/JournalCodes.h"
#include "kplatform/Text.h"
#include "kxml/Xml.h"

namespace kengine {

namespace projectfile {

bool ParseInteger(const char* text, long long* value) {
  if (!text) return false;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  if (*text == '+') ++text;  // from_chars takes a minus sign only
  const char* end = text + std::strlen(text);
  long long parsed = 0;
  const auto [ptr, ec] = std::from_chars(text, end, parsed, 10);
  if (ec != std::errc() || ptr == text) return false;
  *value = parsed;
  return true;
}

namespace {

// The text as an int; false (value untouched) when it is no number or out of range.
bool IntValue(const char* text, int* value) {
  long long parsed = 0;
  if (!ParseInteger(text, &parsed) || parsed < INT_MIN || parsed > INT_MAX) return false;
  *value = static_cast<int>(parsed);
  return true;
}

}  // namespace

bool IntAttribute(const TiXmlElement* e, const char* name, int* value) {
  return e && IntValue(e->Attribute(name), value);
}

bool ParseDeviceCode(const char* text, std::uint32_t* code) {
  if (!text) return false;
  while (*text == ' ' || *text == '\t') ++text;
  const char* end = text + std::strlen(text);
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text += 2;
    base = 16;
  }
  std::uint32_t parsed = 0;
  const auto [ptr, ec] = std::from_chars(text, end, parsed, base);
  if (ec != std::errc() || ptr == text) return false;
  *code = parsed;
  return true;
}

namespace {

// The channels ("A", "B", "AB") whose exclusion a run gave as its verdict. Readers that do not
// know the attribute pass over it and take every exclusion as the operator's.
constexpr const char* kRunExcluded = "run_excluded";

// The names of values 1..last in one of the tree's own tables, made once.
std::vector<std::string> NamesOf(std::string (*name)(int), int last) {
  std::vector<std::string> names;
  for (int value = 1; value <= last; ++value) names.push_back(name(value));
  return names;
}

// The value whose name in the table is text (absent: ""), -1 when none: the file reads the
// names it writes.
int ValueNamed(const char* text, const std::vector<std::string>& names) {
  const std::string_view wanted = text ? text : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == wanted) return static_cast<int>(i) + 1;
  }
  return -1;
}

int KindOf(const char* text) {
  static const std::vector<std::string> names = NamesOf(&NodeTree::KindName, NodeTree::kExclude);
  return ValueNamed(text, names);
}
int UnitKindOf(const char* text) {
  static const std::vector<std::string> names = NamesOf(&NodeTree::UnitKindName, NodeTree::kUser);
  return ValueNamed(text, names);
}
int LevelOf(const char* text) {
  static const std::vector<std::string> names = NamesOf(&NodeTree::LevelName, NodeTree::kStep);
  return ValueNamed(text, names);
}

// Assigns the attribute's text, or "" when it is absent.
void Take(std::string& field, const char* text) {
  if (text) {
    field = text;
  } else {
    field.clear();
  }
}

bool Flag(const char* text) {
  int flag = 0;
  return IntValue(text, &flag) && flag != 0;
}

// One pass over the item's attributes: looking each of its fifteen names up would walk the
// attribute list fifteen times, and a project holds many thousands of items.
void ReadItem(const TiXmlElement* e, ResultItem& item) {
  // Absent integers keep what the previous item left in the work item; absent texts are "".
  item.information = item.electrical = false;
  for (std::string* text : {&item.messageName, &item.messageText, &item.prefix, &item.suffix,
                            &item.range, &item.unit, &item.value}) {
    text->clear();
  }
  for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
    const std::string_view name = a->Name();
    const char* v = a->Value();
    if (name == "config")
      IntValue(v, &item.config);
    else if (name == "name_mess")
      item.messageName = v;
    else if (name == "view_mess")
      item.messageText = v;
    else if (name == "result")
      IntValue(v, &item.result);
    else if (name == "crit")
      IntValue(v, &item.crit);
    else if (name == "it_info")
      item.information = Flag(v);
    else if (name == "electro")
      item.electrical = Flag(v);
    else if (name == "preff_info")
      item.prefix = v;
    else if (name == "suff_info")
      item.suffix = v;
    else if (name == "pn_total")
      IntValue(v, &item.total);
    else if (name == "pn_error")
      IntValue(v, &item.errors);
    else if (name == "pn_busy")
      IntValue(v, &item.busy);
    else if (name == "el_diap")
      item.range = v;
    else if (name == "el_unit")
      item.unit = v;
    else if (name == "el_val")
      item.value = v;
  }
}

// The items of one channel, in order. An item starts from the one before it (the last of the
// list before, at first): what its element leaves out, it keeps.
void ReadItems(const TiXmlElement* e, const char* tag, std::vector<ResultItem>& items,
               const ResultItem*& previous) {
  std::size_t count = 0;
  for (const TiXmlElement* item = e->FirstChildElement(tag); item;
       item = item->NextSiblingElement(tag)) {
    ++count;
  }
  // Reserved whole: `previous` points into the list while it fills.
  items.reserve(items.size() + count);
  for (const TiXmlElement* item = e->FirstChildElement(tag); item;
       item = item->NextSiblingElement(tag)) {
    ResultItem& read = items.emplace_back();
    read.config = previous->config;
    read.extraText = previous->extraText;
    read.result = previous->result;
    read.crit = previous->crit;
    read.total = previous->total;
    read.errors = previous->errors;
    read.busy = previous->busy;
    ReadItem(item, read);
    previous = &read;
  }
}

void ReadResult(const TiXmlElement* e, Result& result) {
  // One pass over the attributes (a name appears once in an element).
  const char* codes[4] = {};  // chA, chB, begin_chA, begin_chB
  const char* textA = nullptr;
  const char* textB = nullptr;
  const char* initialTextA = nullptr;
  const char* initialTextB = nullptr;
  const char* runExcluded = nullptr;
  for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
    const std::string_view name = a->Name();
    const char* v = a->Value();
    if (name == "chA")
      codes[0] = v;
    else if (name == "chB")
      codes[1] = v;
    else if (name == "begin_chA")
      codes[2] = v;
    else if (name == "begin_chB")
      codes[3] = v;
    else if (name == "str_A")
      textA = v;
    else if (name == "str_B")
      textB = v;
    else if (name == "begin_str_A")
      initialTextA = v;
    else if (name == "begin_str_B")
      initialTextB = v;
    else if (name == kRunExcluded)
      runExcluded = v;
  }
  // One working text carries the four state codes; an absent one keeps the previous text,
  // and before the first it stands for "not run".
  std::string working = "?";
  int* states[4] = {&result.stateA, &result.stateB, &result.initialStateA, &result.initialStateB};
  for (int i = 0; i < 4; ++i) {
    if (codes[i]) working = codes[i];
    *states[i] = Result::StateOfCode(working);
  }
  Take(result.textA, textA);
  Take(result.textB, textB);
  if (initialTextA) result.initialTextA = initialTextA;
  if (initialTextB) result.initialTextB = initialTextB;
  // Without the mark an exclusion is the operator's, as files have always meant it.
  const std::string_view marked = runExcluded ? runExcluded : "";
  for (const bool channel : {true, false}) {
    result.RunExcluded(channel) = result.State(channel) == ResultState::Excluded &&
                                  marked.find(channel ? 'A' : 'B') != std::string_view::npos;
    // A run's exclusion returns to the initial state it was saved with when cleared: taking
    // the current one as initial would turn the verdict into the operator's switch.
    if (result.RunExcluded(channel)) continue;
    if ((channel ? result.initialTextA : result.initialTextB).empty()) {
      result.SetInitial(result.Text(channel), channel, result.State(channel));
    }
  }

  const ResultItem* previous = &result.work;
  ReadItems(e, "RES_A", result.itemsA, previous);
  ReadItems(e, "RES_B", result.itemsB, previous);
  // The working item ends as the last one read, as items are read into it.
  if (previous != &result.work) result.work = *previous;
}

}  // namespace

namespace {

// "type_of_tm (NODE "name", строка 12)": which node lacks what, for the journal.
[[noreturn]] void ThrowMissing(const TiXmlElement* e, const char* what, ExC& error) {
  const std::string name = kxml::AttributeOr(e, "name");
  const std::string who =
      name.empty() ? "GUID \"" + kxml::AttributeOr(e, "GUID") + "\"" : "\"" + name + "\"";
  error.Throw(platform::Format("%s (NODE %s, строка %d)", what, who.c_str(), kxml::RowOf(e)),
              kJournalNoCode);
}

}  // namespace

void ReadNode(const TiXmlElement* e, NodeTree& node, ExC& error) {
  if (!e) return;
  // One pass over the attributes (a name appears once in an element).
  const char* name = nullptr;
  const char* fileName = nullptr;
  const char* kind = nullptr;
  const char* unitKind = nullptr;
  const char* execution = nullptr;
  const char* level = nullptr;
  const char* guid = nullptr;
  for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
    const std::string_view n = a->Name();
    const char* v = a->Value();
    if (n == "name")
      name = v;
    else if (n == "filename")
      fileName = v;
    else if (n == "type_of_test")
      kind = v;
    else if (n == "type_of_tm")
      unitKind = v;
    else if (n == "execution")
      execution = v;
    else if (n == "type")
      level = v;
    else if (n == "GUID")
      guid = v;
  }
  Take(node.name, name);
  Take(node.fileName, fileName);
  node.kind = KindOf(kind);
  if (!unitKind) ThrowMissing(e, "type_of_tm", error);
  node.unitKind = UnitKindOf(unitKind);
  node.enabled = execution && std::string_view(execution) == "yes";
  node.level = LevelOf(level);
  if (node.level == NodeTree::kUndertest && !node.enabled) node.kind = NodeTree::kExclude;
  Take(node.guid, guid);

  const TiXmlElement* result = e->FirstChildElement("RESULT");
  if (!result) {
    // A node's children are read after its result; without one they would be lost.
    if (e->FirstChildElement("NODE")) ThrowMissing(e, "RESULT", error);
    return;
  }
  ReadResult(result, node.result);

  std::size_t count = 0;
  for (const TiXmlElement* child = e->FirstChildElement("NODE"); child;
       child = child->NextSiblingElement("NODE")) {
    ++count;
  }
  if (count == 0) return;
  node.children.resize(count);
  std::size_t k = 0;
  for (const TiXmlElement* child = e->FirstChildElement("NODE"); child;
       child = child->NextSiblingElement("NODE")) {
    NodeTree& read = node.children[k++];
    ReadNode(child, read, error);
    // Read, a node with children gives its subtree back: the model's next blocks come from the
    // document's instead of fresh memory that freeing the model would return to the system
    // (and the next load fault in again). Leaves go with their parent: released one by one,
    // each would leave its empty element between the freed blocks, too small then for the next
    // group's list of children.
    if (!read.children.empty()) kxml::Release(child);
  }
}

namespace {

void WriteItem(kxml::Writer& w, const char* name, const ResultItem& item) {
  w.Open(name);
  w.Attribute("config", item.config);
  w.Attribute("name_mess", item.messageName);
  w.Attribute("view_mess", item.messageText);
  w.Attribute("result", item.result);
  w.Attribute("crit", item.crit);
  w.Attribute("it_info", item.information ? 1 : 0);
  w.Attribute("electro", item.electrical ? 1 : 0);
  w.Attribute("preff_info", item.prefix);
  w.Attribute("suff_info", item.suffix);
  w.Attribute("pn_total", item.total);
  w.Attribute("pn_error", item.errors);
  w.Attribute("pn_busy", item.busy);
  w.Attribute("el_diap", item.range);
  w.Attribute("el_unit", item.unit);
  w.Attribute("el_val", item.value);
  w.Close();
}

}  // namespace

void WriteNode(kxml::Writer& w, const NodeTree& node) {
  if (node.level == NodeTree::kStep) return;
  w.Open("NODE");
  w.Attribute("type", NodeTree::LevelName(node.level));
  w.Attribute("GUID", node.guid);
  w.Attribute("name", node.name);
  w.Attribute("filename", node.fileName);
  w.Attribute("type_of_test", NodeTree::KindName(node.kind));
  w.Attribute("type_of_tm", NodeTree::UnitKindName(node.unitKind));
  w.Attribute("execution", node.enabled ? "yes" : "no");

  const Result& r = node.result;
  w.Open("RESULT");
  w.Attribute("chA", r.StateCode(true, false));
  w.Attribute("chB", r.StateCode(false, false));
  w.Attribute("str_A", r.textA);
  w.Attribute("str_B", r.textB);
  w.Attribute("begin_chA", r.StateCode(true, true));
  w.Attribute("begin_chB", r.StateCode(false, true));
  w.Attribute("begin_str_A", r.initialTextA);
  w.Attribute("begin_str_B", r.initialTextB);
  // Only where a run excluded a channel, so every other file is written as it always was.
  std::string marked;
  if (r.State(true) == ResultState::Excluded && r.RunExcluded(true)) marked += 'A';
  if (r.State(false) == ResultState::Excluded && r.RunExcluded(false)) marked += 'B';
  if (!marked.empty()) w.Attribute(kRunExcluded, marked);
  for (const auto& item : r.itemsA) WriteItem(w, "RES_A", item);
  for (const auto& item : r.itemsB) WriteItem(w, "RES_B", item);
  w.Close();

  for (const auto& child : node.children) WriteNode(w, child);
  w.Close();
}

}  // namespace projectfile

}  // namespace kengine
