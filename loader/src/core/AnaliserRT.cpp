/*
 * Turns an XML element tree into a flat list of command records. Walk finds an element's row in
 * the statement table, runs its opening handler, recurses into the child elements in document
 * order and then runs the closing handler, so the records come out nested like the tree. Handlers
 * share the parser, the device context and the current GUID through the analyser, so what one
 * statement leaves there can be read by later ones. SetBaseDirectory belongs before the walk,
 * since it fills the folder and the root that macro loading relies on.
 */
#include "core/AnaliserRT.h"

#include <tinyxml.h>

#include <cstring>

#include "core/StatementTable.h"
#include "kplatform/Text.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/TaggedValueRecords.h"
#include "values/Keywords.h"

namespace quillor {

using kshared::CommandRecord;
namespace processor = kshared::processor;

AnaliserRT::AnaliserRT() : scope_(std::make_shared<MacroScope>()) {}

// Parent and macro hold the same MacroScope, so its counters run across the whole translation. The
// set of opened blocks starts empty.
AnaliserRT::AnaliserRT(const AnaliserRT& parent, ForMacro)
    : testFolder_(parent.testFolder_), scope_(parent.scope_) {}

AnaliserRT::~AnaliserRT() = default;

void AnaliserRT::SetBaseDirectory(std::string_view path) {
  // Only "/" separates (the engine always passes such paths); a path without one is the
  // folder whole.
  const auto last = path.rfind('/');
  testFolder_ = std::string(last == std::string_view::npos ? path : path.substr(0, last + 1));
  // The last "//" counts: "C:/plans//group/a.diz" gives the folder "C:/plans//group/", the joint
  // at 8 and the root "C:/plans//".
  const auto joint = testFolder_.rfind("//");
  scope_->root = joint == std::string::npos ? testFolder_ : testFolder_.substr(0, joint + 2);
}

void AnaliserRT::Walk(RecordList& list, const TiXmlElement& element) {
  const StatementEntry* entry = FindStatement(element.Value());
  // A null entry does not stop the walk: Open appends an error record, the children are still
  // translated and Close does nothing.
  Open(list, element, entry);
  for (const TiXmlElement* child = element.FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    Walk(list, *child);
  }
  Close(list, element, entry);
}

void AnaliserRT::OpenTag(RecordList& list, const TiXmlElement& element) {
  Open(list, element, FindStatement(element.Value()));
}

void AnaliserRT::CloseTag(RecordList& list, const TiXmlElement& element) {
  Close(list, element, FindStatement(element.Value()));
}

void AnaliserRT::Open(RecordList& list, const TiXmlElement& element, const StatementEntry* entry) {
  const char* name = element.Value();
  if (!entry || !entry->open) {
    EmitError(list, std::string("Неизвестный тэг - <") + name + ">  ");
    return;
  }
  // The Statement lives for this one call, and Close builds a new one, so words set while opening
  // do not carry over to the closing record.
  Statement s{*this, list, element, name, CommandRecord()};
  s.work.tag = name;
  entry->open(s);
}

void AnaliserRT::Close(RecordList& list, const TiXmlElement& element, const StatementEntry* entry) {
  // Most elements close with nothing: build the working record only for those that do.
  if (!entry || !entry->close) return;
  const char* name = element.Value();
  Statement s{*this, list, element, name, CommandRecord()};
  s.work.tag = std::string("/") + name;
  entry->close(s);
}

std::string AnaliserRT::GetAttribute(const TiXmlElement& element, const char* name) {
  // Straight over the element's few attributes, the first of the name answering as the
  // library's lookup answers; that lookup measures the name again at every attribute passed.
  for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
    const char* own = a->Name();
    if (own[0] == name[0] && std::strcmp(own, name) == 0) return a->Value();
  }
  // An absent attribute and one written empty look the same to callers; Statement::Required
  // refuses both.
  return {};
}

std::uint32_t AnaliserRT::PackCommand(std::uint32_t destination, std::uint32_t number) {
  // The number takes the top byte, the qualifier starts at bit 16 and the destination fills the
  // low half. Number 27 gives 0x1B on top; a number above 255 is cut, so 300 would go out as 44.
  return ((number & 0xFFu) << 24) | (kshared::kQualifier << 16) | (destination & 0xFFFFu);
}

void AnaliserRT::EmitError(RecordList& list, std::string message) {
  CommandRecord record;
  record.SetCommand(PackCommand(kshared::PROCESSOR, kshared::kLoaderErrorNumber));
  record.name = std::move(message);
  list.push_back(std::move(record));
}

std::string AnaliserRT::AttributeErrorText(std::string_view element, std::string_view attribute,
                                           std::string_view value) {
  std::string text = "Тэг <";
  text += element;
  text += ">, атрибут \"";
  text += attribute;
  text += "\"=\"";
  text += value;
  text += "\".   ";
  return text;
}

void AnaliserRT::ReportAttributeError(RecordList& list, std::string_view element,
                                      std::string_view attribute, std::string_view value) {
  EmitError(list, AttributeErrorText(element, attribute, value));
}

void AnaliserRT::EmitInsertVariable(RecordList& list, std::string_view variable,
                                    std::uint16_t destination, std::uint16_t index) {
  CommandRecord record;
  namespace insert = kshared::tagged_value::insert;
  record.buff.At(insert::Tag) = kshared::tagged_value::TagOf(index);
  record.name = std::string(variable);
  record.SetCommand(PackCommand(kshared::PROCESSOR, processor::kInsertVariable));
  // The record itself goes to PROCESSOR; a second packed command, addressed to destination,
  // travels inside it as two words. The upper one carries number and qualifier, the lower one the
  // destination.
  const std::uint32_t forward = PackCommand(destination, processor::kTaggedValue);
  record.buff.At(insert::ForwardHigh) = static_cast<std::uint16_t>(forward >> 16);
  record.buff.At(insert::ForwardLow) = static_cast<std::uint16_t>(forward & 0xFFFFu);
  record.tag = "insert variable";
  list.push_back(std::move(record));
}

bool AnaliserRT::EmitSelectHandle(std::string_view type, std::string_view handle,
                                  RecordList& list) {
  // True tells the caller that a selection record now stands in the list and that its own record,
  // appended after it, goes to HANDLE.
  if (type != "HANDLE" || handle.empty()) return false;
  CommandRecord record;
  record.SetCommand(PackCommand(kshared::PROCESSOR, processor::kSelectHandle));
  record.name = std::string(handle);
  list.push_back(std::move(record));
  return true;
}

void AnaliserRT::EmitBlockEnd(RecordList& list) {
  CommandRecord record;
  record.SetCommand(PackCommand(kshared::PROCESSOR, processor::kBlockEnd));
  list.push_back(std::move(record));
}

std::string AnaliserRT::MakeLabel() const { return currentGuid + "_0"; }

std::uint16_t AnaliserRT::GetDeviceCode() {
  // The parser is shared with the handlers and may still hold another keyword set, so the set is
  // loaded first. The call overwrites what the parser last read: a handler must take its own
  // values out before it. A device type that is not a keyword of the set gives 0.
  parser_.Load(keywords::DeviceNoHandle);
  if (parser_.Parse(deviceType) == ValueClass::Keyword) {
    return static_cast<std::uint16_t>(parser_.IntValue());
  }
  return 0;
}

}  // namespace quillor
