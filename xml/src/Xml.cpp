#include "kxml/Xml.h"

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <string_view>
#include <vector>

#include "DeclaredEncoding.h"
#include "ExactText.h"
#include "NestingScan.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"

namespace kxml {

const char* ErrorText(int id) {
  // Indexed by TinyXML's error id; the operator reads these, so they are ours, in Russian.
  static const char* const kTexts[TiXmlBase::TIXML_ERROR_STRING_COUNT] = {
      "ошибок нет",
      "ошибка разбора XML",
      "файл не открывается",
      "ошибка в элементе",
      "не читается имя элемента",
      "не читается содержимое элемента",
      "ошибка в атрибутах элемента (имя, знак \"=\" или значение в кавычках)",
      "ошибка в пустом элементе (ожидалось \"/>\")",
      "закрывающий тег отсутствует или не совпадает с открывающим",
      "непонятная конструкция после \"<\"",
      "незакрытый комментарий",
      "ошибка в объявлении XML",
      "документ пуст",
      "нулевой байт в тексте",
      "незакрытый раздел CDATA",
      "документ нельзя вставить внутрь другого",
  };
  if (id < 0 || id >= TiXmlBase::TIXML_ERROR_STRING_COUNT) return "неизвестная ошибка разбора XML";
  return kTexts[id];
}

namespace {
bool Outcome(const TiXmlDocument& doc, std::string* why) {
  if (!doc.Error()) return true;
  if (why) {
    *why = platform::Format("%s (строка %d, столбец %d)", ErrorText(doc.ErrorId()), doc.ErrorRow(),
                            doc.ErrorCol());
  }
  return false;
}

// TinyXML's parser, its destructor and every walk of a tree recurse once per level of nesting.
// No document of ours nests anywhere near this deep; a tree deeper is refused.
constexpr int kMaxNesting = 1000;
constexpr const char* kTooDeep = "элементы вложены глубже 1000 уровней";
constexpr const char* kTooDeepAsParsed = "элементы вложены глубже 1000 уровней (после разбора)";

// How deep the elements of a parsed tree nest, walked without recursion.
int NestingOf(const TiXmlNode& root) {
  int depth = 1, deepest = 0;
  const TiXmlNode* node = root.FirstChild();
  while (node) {
    if (node->ToElement()) deepest = std::max(deepest, depth);
    if (const TiXmlNode* child = node->FirstChild()) {
      node = child;
      ++depth;
      continue;
    }
    while (node != &root && !node->NextSibling()) {
      node = node->Parent();
      --depth;
    }
    node = node == &root ? nullptr : node->NextSibling();
  }
  return deepest;
}

// TinyXML descends one level per element start, and an element starts only at a "<" that is
// followed by neither "/", "!" nor "?": their count bounds the depth whatever the spelling of
// the text around them.
std::size_t MostLevels(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '<') continue;
    const char next = text[i + 1];
    if (next != '/' && next != '!' && next != '?') ++count;
  }
  return count;
}

// Measured at about 300 bytes of stack per level (parse and destruction); the rest is margin.
constexpr std::size_t kStackPerLevel = 1024;
constexpr std::size_t kStackBase = std::size_t{1} << 20;

// TinyXML reads a document type definition as an unknown tag that ends at its first ">": the
// declarations inside its brackets end it early, and the rest of the document is lost. Such a
// definition is refused by name, before what TinyXML made of the text.
bool InternalSubset(const TiXmlDocument& doc) {
  for (const TiXmlNode* n = doc.FirstChild(); n; n = n->NextSibling()) {
    const TiXmlUnknown* unknown = n->ToUnknown();
    if (!unknown) continue;
    const std::string_view tag = unknown->Value();
    if (tag.starts_with("!DOCTYPE") && tag.find('[') != std::string_view::npos) return true;
  }
  return false;
}

// Every document of ours parsed and has a root; TinyXML accepts text without one.
bool Usable(const TiXmlDocument& doc, std::string* why) {
  if (InternalSubset(doc)) {
    if (why)
      *why = "определение типа документа (DOCTYPE) с внутренними объявлениями не поддерживается";
    return false;
  }
  if (!Outcome(doc, why)) return false;
  if (!doc.RootElement()) {
    if (why) *why = "в документе нет корневого элемента";
    return false;
  }
  return true;
}

// What a document being read in ParseAndRead points to (its user data): the text, for RowOf,
// and the blocks that Release keeps.
struct Reading {
  const std::string* text;
  std::vector<void*> kept;
};

// The blocks the last read kept, freed once the next read has built its document and model:
// until then they keep the memory of the reading thread's arena from going back to the system
// (glibc unmaps a thread arena's newest heap once nothing in it is in use), so the next load
// of a project that size does not fault it all in again.
class KeptBlocks {
 public:
  KeptBlocks() = default;
  KeptBlocks(const KeptBlocks&) = delete;
  KeptBlocks& operator=(const KeptBlocks&) = delete;
  ~KeptBlocks() {
    for (void* block : blocks_) std::free(block);
  }
  void Replace(std::vector<void*> blocks) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      blocks_.swap(blocks);
    }
    for (void* block : blocks) std::free(block);
  }

 private:
  std::mutex mutex_;
  std::vector<void*> blocks_;
};

KeptBlocks& Kept() {
  static KeptBlocks kept;
  return kept;
}

struct ParseJob {
  ParseJob(TiXmlDocument* d, const std::string* t) : doc(d), text(t) {}
  TiXmlDocument* doc;
  const std::string* text;
  bool tooDeep = false;
  // With a reader: the document is checked, read and torn down on the parsing thread.
  const std::function<void(const TiXmlDocument&)>* read = nullptr;
  std::string* why = nullptr;
  bool usable = false;
  std::exception_ptr error;
};

// Frees what lies below top a node at a time, leaves first and without recursion. Every so
// many nodes freed on this thread a block too large for the allocator's lists of small blocks
// is asked for and given back: glibc then merges the small blocks freed so far while they are
// still in the processor's cache. Left alone, it merges them all at the next large free or
// request (the caller's model freeing a long list of nodes, say), walking the hundreds of
// megabytes of a large document's blocks once more from memory; measured, that walk cost a
// project load about a tenth.
void FreeBelow(TiXmlNode& top) {
  constexpr std::size_t kNodesPerSweep = 200;  // a few hundred kilobytes of blocks
  constexpr std::size_t kLargeBlock = 4096;
  // Counted across calls: a reader releases many small subtrees.
  thread_local std::size_t freed = 0;
  TiXmlNode* node = &top;
  for (;;) {
    while (TiXmlNode* child = node->FirstChild()) node = child;
    if (node == &top) break;
    TiXmlNode* parent = node->Parent();
    parent->RemoveChild(node);
    node = parent;
    if (++freed % kNodesPerSweep == 0) {
      // Through a volatile, so that the pair is not optimised away.
      void* volatile block = std::malloc(kLargeBlock);
      std::free(block);
    }
  }
}

void TearDown(TiXmlDocument& doc) {
  FreeBelow(doc);
  doc.Clear();
}

// The reason a document from a parse without positions gives, with the row and column of its
// error found by parsing the text again with them (on this thread: its stack holds the levels).
bool UsableWithPositions(ParseJob& job) {
  if (!job.doc->Error()) return Usable(*job.doc, job.why);
  TiXmlDocument positioned;
  positioned.Parse(job.text->c_str(), nullptr, TIXML_ENCODING_LEGACY);
  return Usable(positioned, job.why);
}

void* ParseOnItsStack(void* argument) {
  auto* job = static_cast<ParseJob*>(argument);
  // A reader is given no positions (RowOf finds one when an error message needs it): keeping
  // them costs the parse of a large document about a tenth of its time.
  if (job->read) job->doc->SetTabSize(0);
  job->doc->Parse(job->text->c_str(), nullptr, TIXML_ENCODING_LEGACY);
  if (NestingOf(*job->doc) > kMaxNesting) {
    job->tooDeep = true;
    // Torn down here, where the stack holds as many levels as the parse built.
    job->doc->Clear();
    return nullptr;
  }
  if (job->read) {
    job->usable = UsableWithPositions(*job);
    Reading reading{job->text, {}};
    if (job->usable) {
      // RowOf's way back to the text, for as long as the reader runs.
      job->doc->SetUserData(&reading);
      try {
        (*job->read)(*job->doc);
      } catch (...) {
        job->error = std::current_exception();
      }
      job->doc->SetUserData(nullptr);
    }
    TearDown(*job->doc);
    Kept().Replace(std::move(reading.kept));
  }
  return nullptr;
}

// Parses on a thread whose stack holds every level the text can reach, so no nesting, however
// spelled and whatever the scan above made of it, exhausts a stack; the depth limit then
// applies to the tree TinyXML actually built.
// False (doc untouched) only when no such thread could be had.
bool ParseWithRoomForEveryLevel(ParseJob& job) {
  const std::size_t levels = MostLevels(*job.text);
  if (levels <= kMaxNesting / 4) {
    // Shallow by construction: the caller's stack is enough.
    ParseOnItsStack(&job);
    return true;
  }
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  const std::size_t most = std::numeric_limits<std::size_t>::max();
  const std::size_t stack =
      levels > (most - kStackBase) / kStackPerLevel ? most : kStackBase + levels * kStackPerLevel;
  pthread_t thread;
  const bool started = ::pthread_attr_setstacksize(&attributes, stack) == 0 &&
                       ::pthread_create(&thread, &attributes, ParseOnItsStack, &job) == 0;
  ::pthread_attr_destroy(&attributes);
  if (!started) return false;
  ::pthread_join(thread, nullptr);
  return true;
}

bool LooksLikeXml(const std::string& text, std::string* why) {
  // TinyXML reads up to the first zero byte and takes a text that does not begin with a tag
  // for an empty one: a binary file would be told as "документ пуст".
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] != '<') {
    if (why) *why = "файл не является текстом XML (текст XML начинается со знака \"<\")";
    return false;
  }
  if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
    if (why)
      *why = platform::Format("файл не является текстом XML (нулевой байт, байт %zu)", zero + 1);
    return false;
  }
  return true;
}

// The checks before a parse: the text in Windows-1251, then its depth by the scan, on the very
// bytes TinyXML will read (a byte-order mark or a UTF-8 spelling hides nothing from it).
// Done on the text where it lies: a copy of a large document would cost as much again in
// memory and a fresh mapping of its every page.
bool Prepare(std::string& text, std::string* why) {
  if (!detail::ToWindows1251(text, why)) return false;
  if (!LooksLikeXml(text, why)) return false;
  // The scan refuses deep texts at once; TinyXML would take time growing with the square of
  // the depth to build them (each level looks up its document through all levels above).
  if (NestingDepth(text, kMaxNesting) > kMaxNesting) {
    if (why) *why = kTooDeep;
    return false;
  }
  return true;
}

}  // namespace

namespace {

// Runs the job; false with the reason when no parsing thread could be had or the tree is too
// deep.
bool Run(ParseJob& job, std::string* why) {
  if (!ParseWithRoomForEveryLevel(job)) {
    if (why) *why = "документ слишком велик для разбора";
    return false;
  }
  if (job.tooDeep) {
    // Worded apart from the scan's refusal: a text the scan let through is a fault of the scan.
    if (why) *why = kTooDeepAsParsed;
    return false;
  }
  return true;
}

// Parse on a text of its own, which the preparation changes.
bool ParseOwn(TiXmlDocument& doc, std::string& text, std::string* why) {
  doc.Clear();
  doc.ClearError();
  if (!Prepare(text, why)) return false;
  ParseJob job(&doc, &text);
  return Run(job, why) && Usable(doc, why);
}

}  // namespace

bool LoadFile(TiXmlDocument& doc, const std::string& path, std::string* why) {
  // Read the bytes ourselves: TinyXML's own file loading knows nothing of "\" paths.
  std::string text;
  if (!platform::ReadFile(path, &text, why)) return false;
  return ParseOwn(doc, text, why);
}

bool Parse(TiXmlDocument& doc, const std::string& original, std::string* why) {
  std::string text = original;
  return ParseOwn(doc, text, why);
}

bool ParseAndRead(std::string text, std::string* why,
                  const std::function<void(const TiXmlDocument&)>& read) {
  if (!Prepare(text, why)) return false;
  TiXmlDocument doc;
  ParseJob job(&doc, &text);
  job.read = &read;
  job.why = why;
  if (!Run(job, why)) return false;
  if (job.error) std::rethrow_exception(job.error);
  return job.usable;
}

bool Release(const TiXmlElement* element) {
  const TiXmlDocument* doc = element ? element->GetDocument() : nullptr;
  // Only a document that ParseAndRead owns is the reader's to take apart.
  auto* reading = doc ? static_cast<Reading*>(const_cast<void*>(doc->GetUserData())) : nullptr;
  if (!reading) return false;
  auto* done = const_cast<TiXmlElement*>(element);
  FreeBelow(*done);
  while (const TiXmlAttribute* attribute = done->FirstAttribute()) {
    done->RemoveAttribute(attribute->Name());
  }
  // A block the size of an attribute, kept to the next read: glibc hands out the one this
  // subtree freed last, so the blocks kept lie spread over the document's memory.
  reading->kept.push_back(std::malloc(sizeof(TiXmlAttribute)));
  return true;
}

int RowOf(const TiXmlNode* node) {
  const TiXmlDocument* doc = node->GetDocument();
  const auto* reading = doc ? static_cast<const Reading*>(doc->GetUserData()) : nullptr;
  if (!reading) return node->Row();
  const std::string* text = reading->text;
  // The node's place: its index among its siblings on every level from the document down.
  std::vector<std::size_t> place;
  for (const TiXmlNode* n = node; n != doc && n->Parent(); n = n->Parent()) {
    std::size_t index = 0;
    for (const TiXmlNode* before = n->PreviousSibling(); before;
         before = before->PreviousSibling()) {
      ++index;
    }
    place.push_back(index);
  }
  // The same text parses to the same tree.
  TiXmlDocument positioned;
  positioned.Parse(text->c_str(), nullptr, TIXML_ENCODING_LEGACY);
  const TiXmlNode* at = &positioned;
  for (auto level = place.rbegin(); level != place.rend() && at; ++level) {
    at = at->FirstChild();
    for (std::size_t i = 0; i < *level && at; ++i) at = at->NextSibling();
  }
  return at ? at->Row() : node->Row();
}

namespace detail {

bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
  });
}

// Escaped as TinyXML escapes, but a space that is not alone between two other characters
// becomes "&#x20;": the condensing reader drops leading and trailing ones and merges runs. A
// text of white space alone, which the reader would drop, goes into a CDATA section.
void AppendExactText(std::string& out, const std::string& text) {
  if (Blank(text)) {
    out += "<![CDATA[";
    out += text;
    out += "]]>";
    return;
  }
  const std::size_t n = text.size();
  std::size_t from = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    const bool kept = i < n && text[i] == ' ' &&
                      !(i > 0 && i + 1 < n && text[i - 1] != ' ' && text[i + 1] != ' ');
    if (!kept && i < n) continue;
    std::string piece;
    TiXmlBase::EncodeString(text.substr(from, i - from), &piece);
    out += piece;
    if (kept) out += "&#x20;";
    from = i + 1;
  }
}

void AppendAttribute(std::string& out, const char* name, const std::string& value) {
  std::string n, v;
  TiXmlBase::EncodeString(name, &n);
  TiXmlBase::EncodeString(value, &v);
  const char quote = value.find('"') == std::string::npos ? '"' : '\'';
  out += n;
  out += '=';
  out += quote;
  out += v;
  out += quote;
}

}  // namespace detail

namespace {

// TinyXML's own printer, but for texts: those keep every space through a condensing reader.
class ExactPrinter : public TiXmlVisitor {
 public:
  bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* attribute) override {
    Indent();
    out_ += '<';
    out_ += element.Value();
    for (; attribute; attribute = attribute->Next()) {
      out_ += ' ';
      attribute->Print(nullptr, 0, &out_);
    }
    const TiXmlNode* first = element.FirstChild();
    if (!first) {
      out_ += " />\n";
    } else {
      out_ += '>';
      // A lone text stays on the element's line.
      simpleText_ = first->ToText() && first == element.LastChild() && !first->ToText()->CDATA();
      if (!simpleText_) out_ += '\n';
    }
    ++depth_;
    return true;
  }
  bool VisitExit(const TiXmlElement& element) override {
    --depth_;
    if (!element.FirstChild()) return true;
    if (simpleText_) {
      simpleText_ = false;
    } else {
      Indent();
    }
    out_ += "</";
    out_ += element.Value();
    out_ += ">\n";
    return true;
  }
  bool Visit(const TiXmlText& text) override {
    if (text.CDATA()) {
      Indent();
      out_ += "<![CDATA[";
      out_ += text.Value();
      out_ += "]]>\n";
    } else {
      if (!simpleText_) Indent();
      detail::AppendExactText(out_, text.ValueStr());
      if (!simpleText_) out_ += '\n';
    }
    return true;
  }
  bool Visit(const TiXmlDeclaration& declaration) override {
    Indent();
    declaration.Print(nullptr, 0, &out_);
    out_ += '\n';
    return true;
  }
  bool Visit(const TiXmlComment& comment) override {
    Indent();
    out_ += "<!--";
    out_ += comment.Value();
    out_ += "-->\n";
    return true;
  }
  bool Visit(const TiXmlUnknown& unknown) override {
    Indent();
    out_ += '<';
    out_ += unknown.Value();
    out_ += ">\n";
    return true;
  }

  std::string Take() { return std::move(out_); }

 private:
  void Indent() {
    for (int i = 0; i < depth_; ++i) out_ += "    ";
  }

  std::string out_;
  int depth_ = 0;
  bool simpleText_ = false;
};

}  // namespace

std::string Print(const TiXmlDocument& doc) {
  ExactPrinter printer;
  doc.Accept(&printer);
  return printer.Take();
}

bool PrintAroundRoot(const TiXmlDocument& doc, std::string* before, std::string* after) {
  const TiXmlElement* root = doc.RootElement();
  if (!root) return false;
  ExactPrinter head;
  for (const TiXmlNode* n = doc.FirstChild(); n && n != root; n = n->NextSibling())
    n->Accept(&head);
  *before = head.Take();
  *before += '<';
  *before += root->Value();
  for (const TiXmlAttribute* a = root->FirstAttribute(); a; a = a->Next()) {
    *before += ' ';
    a->Print(nullptr, 0, before);
  }
  *before += ">\n";
  ExactPrinter tail;
  for (const TiXmlNode* n = root->NextSibling(); n; n = n->NextSibling()) n->Accept(&tail);
  *after = "</";
  *after += root->Value();
  *after += ">\n";
  *after += tail.Take();
  return true;
}

bool SaveFile(const TiXmlDocument& doc, const std::string& path, std::string* why) {
  return platform::WriteFileAtomic(path, Print(doc), why);
}

std::string TextOf(const TiXmlElement* element) {
  if (!element) return {};
  const char* text = element->GetText();
  return text ? text : "";
}

std::string AttributeOr(const TiXmlElement* element, const char* name, const char* fallback) {
  if (!element) return fallback;
  const char* value = element->Attribute(name);
  return value ? value : fallback;
}

}  // namespace kxml
