#include "statements/TraceStatements.h"

#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/TesterCommandNumbers.h"
#include "kshared/TesterControlRecords.h"
#include "values/Keywords.h"

namespace quillor::traces {

namespace {

using kshared::HANDLE;
using kshared::PROCESSOR;
using kshared::Tester;
namespace tester = kshared::tester;
namespace processor = kshared::processor;
namespace trace = kshared::tester_record::trace;

constexpr Keyword kReactMissing[] = {{"REACT_MISSING_ON", 1}, {"REACT_MISSING_OFF", 0}};

// A trace record to the device of the analyser's context (0 for HANDLE or none: the engine
// then finds no device for it and journals so).
void ToContext(Statement& s, std::uint16_t operation) {
  s.Command(s.analyser.GetDeviceCode(), tester::kTraceFiles);
  s.Word(trace::Operation, operation);
  s.Append();
}

// The device keyword of a file statement's type; false after the attribute error.
bool DeviceOf(Statement& s, KeywordSet devices, const std::string& type, std::uint32_t& code) {
  ValueParser& p = s.Parser();
  p.Load(devices);
  if (p.ParseExact(type) != ValueClass::Keyword) {
    s.AttributeError("type", type);
    return false;
  }
  code = static_cast<std::uint32_t>(p.IntValue());
  return true;
}

}  // namespace

void TraceBegin(Statement& s) {
  const std::string file = s.Attr("file");
  if (!s.Required("file", file)) return;
  s.work.name = file;
  ToContext(s, trace::kTraceBegin);
}

void SetTraceFile(Statement& s) {
  const std::string type = s.Attr("type");
  const std::string handle = s.Attr("handle");
  const std::string file = s.Attr("file");
  if (!s.Required("file", file)) return;
  std::uint32_t device = 0;
  if (!DeviceOf(s, keywords::Device, type, device)) return;
  s.work.name = file;
  s.Word(trace::Operation, trace::kTraceBegin);
  // HANDLE without a handle name goes to HANDLE as it stands, with no selection.
  s.Command(AnaliserRT::EmitSelectHandle(type, handle, s.list) ? HANDLE : device,
            tester::kTraceFiles);
  s.Append();
}

void SetTraceErrFile(Statement& s) {
  const std::string type = s.Attr("type");
  const std::string handle = s.Attr("handle");
  const std::string file = s.Attr("file");
  if (!s.Required("file", file)) return;
  std::uint32_t device = 0;
  if (!DeviceOf(s, keywords::DeviceTesterHandle, type, device)) return;
  s.work.name = file;
  s.work.dop_name = file;  // the engine makes the path of the file out of this one
  s.Command(AnaliserRT::EmitSelectHandle(type, handle, s.list) ? HANDLE : Tester,
            tester::kOpenErrorLog);
  s.Append();
}

void TraceEnd(Statement& s) { ToContext(s, trace::kTraceEnd); }

void TraceCompare(Statement& s) {
  const std::string file = s.Attr("file");
  const std::string etalon = s.Attr("etalon");
  if (!s.Required("file", file) || !s.Required("etalon", etalon)) return;
  s.work.name = file;
  s.work.dop_name = etalon;
  ToContext(s, trace::kTraceCompare);
}

void SetFlags(Statement& s) {
  const std::string flags = s.Attr("flags");
  const std::uint16_t device = s.analyser.GetDeviceCode();
  if (!s.Required("flags", flags)) return;
  // The option belongs to the interpreter: outside its device context it has no owner.
  if (device != PROCESSOR) {
    s.AttributeError("flags", flags);
    return;
  }
  ValueParser& p = s.Parser();
  p.Load(kReactMissing);
  if (p.Parse(flags) != ValueClass::Keyword) {
    s.AttributeError("flags", flags);
    return;
  }
  s.Command(PROCESSOR, processor::kSetFlags);
  s.Word(0, static_cast<std::uint32_t>(p.IntValue()));
  s.Append();
}

}  // namespace quillor::traces
