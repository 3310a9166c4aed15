#include "ProjectFileTree.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>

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

bool IntAttribute(const TiXmlElement* e, const char* name, int* value) {
  long long parsed = 0;
  if (!e || !ParseInteger(e->Attribute(name), &parsed)) return false;
  if (parsed < INT_MIN || parsed > INT_MAX) return false;
  *value = static_cast<int>(parsed);
  return true;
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

void ReadItem(const TiXmlElement* e, ResultItem& item) {
  // Absent integers keep what the previous item left in the work item.
  IntAttribute(e, "config", &item.config);
  IntAttribute(e, "result", &item.result);
  IntAttribute(e, "crit", &item.crit);
  IntAttribute(e, "pn_total", &item.total);
  IntAttribute(e, "pn_error", &item.errors);
  IntAttribute(e, "pn_busy", &item.busy);
  int flag = 0;
  item.information = IntAttribute(e, "it_info", &flag) && flag != 0;
  flag = 0;
  item.electrical = IntAttribute(e, "electro", &flag) && flag != 0;
  item.messageName = kxml::AttributeOr(e, "name_mess");
  item.messageText = kxml::AttributeOr(e, "view_mess");
  item.prefix = kxml::AttributeOr(e, "preff_info");
  item.suffix = kxml::AttributeOr(e, "suff_info");
  item.range = kxml::AttributeOr(e, "el_diap");
  item.unit = kxml::AttributeOr(e, "el_unit");
  item.value = kxml::AttributeOr(e, "el_val");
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

void WriteItem(TiXmlElement* parent, const char* name, const ResultItem& item) {
  auto* e = new TiXmlElement(name);
  e->SetAttribute("config", item.config);
  e->SetAttribute("name_mess", item.messageName.c_str());
  e->SetAttribute("view_mess", item.messageText.c_str());
  e->SetAttribute("result", item.result);
  e->SetAttribute("crit", item.crit);
  e->SetAttribute("it_info", item.information ? 1 : 0);
  e->SetAttribute("electro", item.electrical ? 1 : 0);
  e->SetAttribute("preff_info", item.prefix.c_str());
  e->SetAttribute("suff_info", item.suffix.c_str());
  e->SetAttribute("pn_total", item.total);
  e->SetAttribute("pn_error", item.errors);
  e->SetAttribute("pn_busy", item.busy);
  e->SetAttribute("el_diap", item.range.c_str());
  e->SetAttribute("el_unit", item.unit.c_str());
  e->SetAttribute("el_val", item.value.c_str());
  parent->LinkEndChild(e);
}

}  // namespace

void WriteNode(TiXmlElement* parent, const NodeTree& node) {
  if (node.level == NodeTree::kStep) return;
  auto* e = new TiXmlElement("NODE");
  parent->LinkEndChild(e);
  e->SetAttribute("type", NodeTree::LevelName(node.level).c_str());
  e->SetAttribute("GUID", node.guid.c_str());
  e->SetAttribute("name", node.name.c_str());
  e->SetAttribute("filename", node.fileName.c_str());
  e->SetAttribute("type_of_test", NodeTree::KindName(node.kind).c_str());
  e->SetAttribute("type_of_tm", NodeTree::UnitKindName(node.unitKind).c_str());
  e->SetAttribute("execution", node.enabled ? "yes" : "no");

  const Result& r = node.result;
  auto* result = new TiXmlElement("RESULT");
  e->LinkEndChild(result);
  result->SetAttribute("chA", r.StateCode(true, false).c_str());
  result->SetAttribute("chB", r.StateCode(false, false).c_str());
  result->SetAttribute("str_A", r.textA.c_str());
  result->SetAttribute("str_B", r.textB.c_str());
  result->SetAttribute("begin_chA", r.StateCode(true, true).c_str());
  result->SetAttribute("begin_chB", r.StateCode(false, true).c_str());
  result->SetAttribute("begin_str_A", r.initialTextA.c_str());
  result->SetAttribute("begin_str_B", r.initialTextB.c_str());
  for (const auto& item : r.itemsA) WriteItem(result, "RES_A", item);
  for (const auto& item : r.itemsB) WriteItem(result, "RES_B", item);

  for (const auto& child : node.children) WriteNode(e, child);
}

}  // namespace projectfile

}  // namespace kengine
