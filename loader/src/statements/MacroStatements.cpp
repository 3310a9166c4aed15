#include "statements/MacroStatements.h"

#include <tinyxml.h>

#include <algorithm>

#include "core/AnalysCommand.h"
#include "core/DocumentCache.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "statements/StructureStatements.h"

namespace quillor::macros {

namespace {

// Keeps the macro on the list of those being loaded while its body is walked.
class ActiveMacro {
 public:
  ActiveMacro(MacroScope& scope, std::string key) : scope_(scope) {
    scope_.active.push_back(std::move(key));
  }
  ~ActiveMacro() { scope_.active.pop_back(); }
  ActiveMacro(const ActiveMacro&) = delete;
  ActiveMacro& operator=(const ActiveMacro&) = delete;

 private:
  MacroScope& scope_;
};

// The macro file below the test folder, confined to the test-plan folder tree: no absolute
// name, no ".." that climbs out of it. False with the reason on refusal.
bool ResolveMacroFile(const AnaliserRT& analyser, const MacroScope& scope, const std::string& file,
                      std::string* path, std::string* why) {
  const bool absolute =
      file.front() == '/' || file.front() == '\\' || (file.size() >= 2 && file[1] == ':');
  if (absolute) {
    *why = "absolute file name refused";
    return false;
  }
  // Below the tree's root the test folder and the file name count together, so "../m.xml"
  // beside a test in a subfolder stays inside while "../../m.xml" leaves.
  const std::string& folder = analyser.TestFolder();
  const std::string below =
      folder.compare(0, scope.root.size(), scope.root) == 0 ? folder.substr(scope.root.size()) : "";
  std::string joined;
  // By name, then by where its links really lead: a link in the tree may point out of it.
  return platform::ConfinedJoin(scope.root, below + file, &joined, why) &&
         platform::ResolveInside(scope.root, joined, path, why);
}

// The parsed macro file, read on its first use in this translation; null when it cannot be.
std::shared_ptr<const TiXmlDocument> MacroFile(MacroScope& scope, const std::string& path) {
  const auto known = scope.files.find(path);
  if (known != scope.files.end()) return known->second;
  ++scope.filesRead;
  std::shared_ptr<const TiXmlDocument> parsed = TheDocumentCache().Load(path);
  scope.files.emplace(path, parsed);
  return parsed;
}

std::size_t RecordBytes(const kshared::CommandRecord& r) {
  return sizeof r + r.name.capacity() + r.dop_name.capacity() + r.text3.capacity() +
         r.tag.capacity();
}

// Counts what the list gained since the last look; past the translation's bound, what the
// outermost macro load produced is dropped and freed, an error naming the macro file stands in
// its place, and no further macro loads. True while within the bound.
bool WithinBound(Statement& s, MacroScope& scope, const std::string& name,
                 const std::string& file) {
  if (scope.overflowed) return false;
  for (; scope.counted < s.list.size(); ++scope.counted)
    scope.bytes += RecordBytes(s.list[scope.counted]);
  if (s.list.size() <= scope.maxRecords && scope.bytes <= scope.maxBytes) return true;
  scope.overflowed = true;
  s.list.resize(std::min(scope.outermostStart, s.list.size()));
  s.list.shrink_to_fit();
  AnaliserRT::EmitError(
      s.list, platform::Format("Макрос %s из файла %s даёт слишком много записей: "
                               "допустимо не более %zu записей и %zu байт",
                               name.c_str(), file.c_str(), scope.maxRecords, scope.maxBytes));
  return false;
}

}  // namespace

void LoadMacro(Statement& s) {
  const std::string file = s.Attr("file");
  const std::string name = s.Attr("name");
  if (file.empty()) return s.AttributeError("file", file);
  if (name.empty()) return s.AttributeError("name", name);

  MacroScope& scope = s.analyser.Scope();
  std::string path;
  std::string why;
  if (!ResolveMacroFile(s.analyser, scope, file, &path, &why)) {
    AnaliserRT::EmitError(s.list, AnaliserRT::AttributeErrorText(s.elementName, "file", file) +
                                      "Файл макроса вне папки тестов.");
    return;
  }
  // The resolved path is one spelling per file, so "a/../m.xml" and "m.xml" are one macro.
  std::string key = path + '\n' + name;
  if (std::find(scope.active.begin(), scope.active.end(), key) != scope.active.end()) {
    AnaliserRT::EmitError(s.list, "Макрос загружает сам себя - " + name + " из файла - " + file);
    return;
  }
  if (scope.active.size() >= kMaxMacroDepth) {
    AnaliserRT::EmitError(
        s.list, "Слишком глубокая вложенность макросов - " + name + " из файла - " + file);
    return;
  }

  if (scope.active.empty()) scope.outermostStart = s.list.size();
  if (!WithinBound(s, scope, name, file)) return;
  if (scope.loads >= kMaxMacroLoads) {
    AnaliserRT::EmitError(s.list,
                          "Слишком много загрузок макросов - " + name + " из файла - " + file);
    return;
  }
  ++scope.loads;

  AnalysCommand finder;
  AnaliserRT nested(s.analyser, AnaliserRT::ForMacro{});
  nested.loadedInRefusedLoop = structure::InsideRefusedLoop(s);
  try {
    const std::shared_ptr<const TiXmlDocument> doc = MacroFile(scope, path);
    if (!doc) return s.AttributeError("file", file);
    const TiXmlElement* macro = finder.FindMacro(*doc, name);
    if (!macro) return s.AttributeError("name", name);
    ActiveMacro active(scope, std::move(key));
    nested.Walk(s.list, *macro);
    WithinBound(s, scope, name, file);
  } catch (...) {
    // Whatever the macro appended before the failure stays; the test goes on after it.
    AnaliserRT::EmitError(s.list,
                          "Исключение при загрузке макроса - " + name + " из файла - " + file);
  }
}

void Macro(Statement&) {}

}  // namespace quillor::macros
