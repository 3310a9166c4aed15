#include "ProjectFileTree.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>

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

// The value whose name in the tree's own table is text, -1 when none: the file reads the
// names it writes.
int ValueNamed(const std::string& text, std::string (*name)(int), int last) {
  for (int value = 1; value <= last; ++value) {
    if (name(value) == text) return value;
  }
  return -1;
}

int KindOf(const std::string& text) {
  return ValueNamed(text, &NodeTree::KindName, NodeTree::kExclude);
}
int UnitKindOf(const std::string& text) {
  return ValueNamed(text, &NodeTree::UnitKindName, NodeTree::kUser);
}
int LevelOf(const std::string& text) {
  return ValueNamed(text, &NodeTree::LevelName, NodeTree::kStep);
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
    if (name == "config") IntValue(v, &item.config);
    else if (name == "name_mess") item.messageName = v;
    else if (name == "view_mess") item.messageText = v;
    else if (name == "result") IntValue(v, &item.result);
    else if (name == "crit") IntValue(v, &item.crit);
    else if (name == "it_info") item.information = Flag(v);
    else if (name == "electro") item.electrical = Flag(v);
    else if (name == "preff_info") item.prefix = v;
    else if (name == "suff_info") item.suffix = v;
    else if (name == "pn_total") IntValue(v, &item.total);
    else if (name == "pn_error") IntValue(v, &item.errors);
    else if (name == "pn_busy") IntValue(v, &item.busy);
    else if (name == "el_diap") item.range = v;
    else if (name == "el_unit") item.unit = v;
    else if (name == "el_val") item.value = v;
  }
}

void ReadResult(const TiXmlElement* e, Result& result) {
  // One working text carries the four state codes; an absent one keeps the previous text,
  // and before the first it stands for "not run".
  std::string working = "?";
  auto take = [&](const char* name) {
    if (const char* value = e->Attribute(name)) working = value;
    return Result::StateOfCode(working);
  };
  result.stateA = take("chA");
  result.stateB = take("chB");
  result.initialStateA = take("begin_chA");
  result.initialStateB = take("begin_chB");
  result.textA = kxml::AttributeOr(e, "str_A");
  result.textB = kxml::AttributeOr(e, "str_B");
  if (const char* text = e->Attribute("begin_str_A")) result.initialTextA = text;
  if (const char* text = e->Attribute("begin_str_B")) result.initialTextB = text;
  if (result.initialTextA.empty()) result.SetInitial(result.textA, true, result.stateA);
  if (result.initialTextB.empty()) result.SetInitial(result.textB, false, result.stateB);

  for (const TiXmlElement* item = e->FirstChildElement("RES_A"); item;
       item = item->NextSiblingElement("RES_A")) {
    ReadItem(item, result.work);
    result.itemsA.push_back(result.work);
  }
  for (const TiXmlElement* item = e->FirstChildElement("RES_B"); item;
       item = item->NextSiblingElement("RES_B")) {
    ReadItem(item, result.work);
    result.itemsB.push_back(result.work);
  }
}

}  // namespace

namespace {

// "type_of_tm (NODE "name", строка 12)": which node lacks what, for the journal.
[[noreturn]] void ThrowMissing(const TiXmlElement* e, const char* what, ExC& error) {
  const std::string name = kxml::AttributeOr(e, "name");
  const std::string who = name.empty() ? "GUID \"" + kxml::AttributeOr(e, "GUID") + "\""
                                       : "\"" + name + "\"";
  error.Throw(platform::Format("%s (NODE %s, строка %d)", what, who.c_str(), e->Row()), 0);
}

}  // namespace

void ReadNode(const TiXmlElement* e, NodeTree& node, ExC& error) {
  if (!e) return;
  node.name = kxml::AttributeOr(e, "name");
  node.fileName = kxml::AttributeOr(e, "filename");
  node.kind = KindOf(kxml::AttributeOr(e, "type_of_test"));
  const char* unitKind = e->Attribute("type_of_tm");
  if (!unitKind) ThrowMissing(e, "type_of_tm", error);
  node.unitKind = UnitKindOf(unitKind);
  node.enabled = kxml::AttributeOr(e, "execution") == "yes";
  node.level = LevelOf(kxml::AttributeOr(e, "type"));
  if (node.level == NodeTree::kUndertest && !node.enabled) node.kind = NodeTree::kExclude;
  node.guid = kxml::AttributeOr(e, "GUID");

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
    ReadNode(child, node.children[k++], error);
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
  for (const auto& item : r.itemsA) WriteItem(w, "RES_A", item);
  for (const auto& item : r.itemsB) WriteItem(w, "RES_B", item);
  w.Close();

  for (const auto& child : node.children) WriteNode(w, child);
  w.Close();
}

}  // namespace projectfile

}  // namespace kengine
