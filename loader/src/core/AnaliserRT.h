// The statement analyser: walks one UNDERTEST (or the MACRO a LOAD_MACRO pulls in) and turns
// every element into command records appended to the caller's list.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kshared/CommandRecord.h"
#include "values/ValueParser.h"

class TiXmlDocument;
class TiXmlElement;

namespace quillor {

struct StatementEntry;

// A deque: appending never moves the records already made (a record has no move, so a growing
// vector would copy every record and its texts again), and handed-out pointers stay put.
using RecordList = std::deque<kshared::CommandRecord>;

// Macros that load others multiply what a small file produces; one translation produces at
// most this many records and bytes (far above any real test plan's).
inline constexpr std::size_t kMaxTranslationRecords = 1000000;
inline constexpr std::size_t kMaxTranslationBytes = std::size_t{1} << 30;

// What the analysers of one translation share: the folder tree that macro files must stay in,
// and the macros being loaded right now (to refuse a macro that loads itself).
struct MacroScope {
  std::string root;                 // the test-plan folder, as the caller's path names it
  std::vector<std::string> active;  // "<resolved file>\n<macro name>", outermost first
  std::size_t loads = 0;            // macros loaded so far in this translation
  // Each macro file is read and parsed once per translation, however often its macros are
  // loaded; null for a file that could not be read or parsed. Keyed by the resolved path.
  std::map<std::string, std::shared_ptr<const TiXmlDocument>> files;
  std::size_t filesRead = 0;
  // What the translation has produced, counted as macros are loaded: records and their bytes.
  std::size_t maxRecords = kMaxTranslationRecords;
  std::size_t maxBytes = kMaxTranslationBytes;
  std::size_t counted = 0;  // records of the list counted so far
  std::size_t bytes = 0;
  std::size_t outermostStart = 0;  // the list's size when the outermost macro load began
  bool overflowed = false;
};

// LOAD_MACRO nesting beyond this depth is refused with an error record.
inline constexpr std::size_t kMaxMacroDepth = 16;
// Macros that load others several times multiply; one translation loads at most this many.
inline constexpr std::size_t kMaxMacroLoads = 4096;

class AnaliserRT {
 public:
  struct ForMacro {};

  AnaliserRT();
  // The analyser for a macro met by parent: fresh parser, device context and GUID; the same
  // test folder and macro scope.
  AnaliserRT(const AnaliserRT& parent, ForMacro);
  virtual ~AnaliserRT();
  AnaliserRT(const AnaliserRT&) = delete;
  AnaliserRT& operator=(const AnaliserRT&) = delete;

  // Test folder = path up to and including its last "/", or the whole path when it has none
  // (only "/" separates here; the engine always passes such paths); the macro tree root = the part
  // up to the last "//" (where the program joins the test-plan folder and the file name), or
  // the test folder when there is none.
  void SetBaseDirectory(std::string_view path);

  void Walk(RecordList& list, const TiXmlElement& element);
  void OpenTag(RecordList& list, const TiXmlElement& element);
  void CloseTag(RecordList& list, const TiXmlElement& element);

  static std::string GetAttribute(const TiXmlElement& element, const char* name);
  static std::uint32_t PackCommand(std::uint32_t destination, std::uint32_t number);

  static void EmitError(RecordList& list, std::string message);
  static void ReportAttributeError(RecordList& list, std::string_view element,
                                   std::string_view attribute, std::string_view value);
  // The attribute error text alone (for errors that add a reason behind it).
  static std::string AttributeErrorText(std::string_view element, std::string_view attribute,
                                        std::string_view value);
  static void EmitInsertVariable(RecordList& list, std::string_view variable,
                                 std::uint16_t destination, std::uint16_t index);
  static bool EmitSelectHandle(std::string_view type, std::string_view handle, RecordList& list);
  static void EmitBlockEnd(RecordList& list);
  std::string MakeLabel() const;
  std::uint16_t GetDeviceCode();

  // The block statements (IF, ELSE, WHILE, CYCLE_UNDER) that opened their block: only these
  // close it. A refused one opens none, so an end of its own would close an enclosing block.
  void NoteBlockOpened(const TiXmlElement& element) { openedBlocks_.insert(&element); }
  bool BlockOpened(const TiXmlElement& element) const { return openedBlocks_.contains(&element); }

  ValueParser& Parser() { return parser_; }
  const std::string& TestFolder() const { return testFolder_; }
  MacroScope& Scope() { return *scope_; }

  // The device context and the current GUID, written by the handlers that own them.
  std::string criterionType;
  std::string deviceType;
  std::string handleName;
  std::string currentGuid;
  // For a macro's analyser: the innermost loop around the LOAD_MACRO that brought the macro in
  // was refused. A BREAK outside the macro's own loops belongs to that loop.
  bool loadedInRefusedLoop = false;

 private:
  void Open(RecordList& list, const TiXmlElement& element, const StatementEntry* entry);
  void Close(RecordList& list, const TiXmlElement& element, const StatementEntry* entry);

  ValueParser parser_;
  std::string testFolder_;
  std::shared_ptr<MacroScope> scope_;
  std::unordered_set<const TiXmlElement*> openedBlocks_;
};

// One element being translated: the analyser, the list, the element and its working record.
// Every record a handler appends is a copy of the working record as it stands.
struct Statement {
  AnaliserRT& analyser;
  RecordList& list;
  const TiXmlElement& element;
  const char* elementName;
  kshared::CommandRecord work;

  std::string Attr(const char* name) const { return AnaliserRT::GetAttribute(element, name); }
  ValueParser& Parser() { return analyser.Parser(); }
  void Command(std::uint32_t destination, std::uint32_t number) {
    work.SetCommand(AnaliserRT::PackCommand(destination, number));
  }
  void Append() { list.push_back(work); }
  // The opening record of a block statement: its block is open, and its end will close it.
  void AppendBlockOpening() {
    Append();
    analyser.NoteBlockOpened(element);
  }
  void Word(int index, std::uint32_t value) {
    work.buff.At(index) = static_cast<std::uint16_t>(value & 0xFFFFu);
  }
  // A 32-bit value in two words, high half in the lower index.
  void WordsHighFirst(int index, std::uint32_t value) {
    Word(index, value >> 16);
    Word(index + 1, value);
  }
  void AttributeError(const char* attribute, std::string_view value) {
    AnaliserRT::ReportAttributeError(list, elementName, attribute, value);
  }
  // A required attribute: false (after the attribute error) when it is empty or absent.
  bool Required(const char* attribute, const std::string& value) {
    if (!value.empty()) return true;
    AttributeError(attribute, value);
    return false;
  }
  // A written number that the record keeps in one 16-bit word: false, after the attribute
  // error, when the word cannot hold it (cut to its low bits it would be another number).
  bool FitsWord(const char* attribute, const std::string& text, std::int32_t value) {
    if (static_cast<std::uint32_t>(value) <= 0xFFFFu) return true;
    AttributeError(attribute, text);
    return false;
  }
  // An attribute that takes one keyword of set or nothing: afterwards the parser holds what it
  // read (IntValue, FirstToken) and *given says whether a keyword stood. False, after the
  // attribute error, for any other text: a misspelt keyword would make another statement
  // without a word.
  bool OptionalKeyword(const char* attribute, const std::string& text, KeywordSet set,
                       bool* given) {
    ValueParser& p = Parser();
    p.Load(set);
    const ValueClass c = p.Parse(text);
    if (c != ValueClass::Keyword && c != ValueClass::Empty) {
      AttributeError(attribute, text);
      return false;
    }
    *given = c == ValueClass::Keyword;
    return true;
  }
  // Handle selection with the device context: true when the record goes to HANDLE.
  bool SelectByDevice() {
    return AnaliserRT::EmitSelectHandle(analyser.deviceType, analyser.handleName, list);
  }
  bool SelectByCriterion() {
    return AnaliserRT::EmitSelectHandle(analyser.criterionType, analyser.handleName, list);
  }
};

using StatementHandler = void (*)(Statement&);

}  // namespace quillor
