/*
 * Reads the bench file's text into sections of key and value entries, each with its line number
 * for later messages. A bad line becomes a problem and parsing goes on, so ReadBenchFile fails
 * only when the file cannot be read. Values stay text here; callers turn them into numbers with
 * ParseBenchNumber and word a refusal with NumberProblem and BenchProblemText.
 */
#include "kbench/BenchFile.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "kplatform/Path.h"
#include "kplatform/WorkFolder.h"

namespace kbench {

namespace {

// The casts matter: isspace is undefined for a negative char, which bytes of non-ASCII text can
// be.
std::string Trim(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Keys are stored in lower case and compared exactly, so the caller must pass a lower-case key.
const BenchEntry* BenchSection::FindEntry(const std::string& key) const {
  // The last entry of a key wins. (clang 14 cannot take libstdc++ 12's reverse_view.)
  // NOLINTNEXTLINE(modernize-loop-convert)
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->key == key) return &*it;
  }
  return nullptr;
}

// Null means the key is absent; a key with nothing after the sign gives an empty string.
const std::string* BenchSection::Find(const std::string& key) const {
  const BenchEntry* entry = FindEntry(key);
  return entry ? &entry->value : nullptr;
}

std::string BenchProblemText(const std::string& file, const BenchProblem& problem) {
  std::string text = file.empty() ? std::string("Описание стенда") : "Файл стенда " + file;
  if (problem.line == 0 && problem.key.empty()) return text + " " + problem.what;
  if (problem.line > 0) text += ", строка " + std::to_string(problem.line);
  // A key is as long as the file makes it: a long one is cut like a value.
  if (!problem.key.empty()) {
    // QuotedValue does the cutting; the substr then drops its two quotation marks.
    const std::string key = QuotedValue(problem.key);
    text += ", ключ " + key.substr(1, key.size() - 2);
  }
  return text + ": " + problem.what;
}

std::string QuotedValue(const std::string& value) {
  // A box line stays readable whatever the file holds.
  constexpr std::size_t kShown = 40;
  if (value.size() <= kShown) return "\"" + value + "\"";
  return "\"" + value.substr(0, kShown) + "...\"";
}

// Meant for a value already refused: the last return says it is over the limit without comparing.
std::string NumberProblem(const std::string& value, std::uint32_t limit) {
  const std::string quoted = "значение " + QuotedValue(value);
  if (!value.empty() && value[0] == '-') return quoted + " меньше 0";
  const auto v = ParseBenchNumber(value);
  if (!v) return quoted + " не число";
  // Limits such as 0xFFFF or 0x40000 read best as the file would write them.
  const bool hex = limit >= 0xFF && ((limit & (limit + 1)) == 0 || (limit & (limit - 1)) == 0);
  char shown[16];
  // 0xFFFF (one below a power of two) and 0x40000 (a power of two) are shown in hex, 4 and 1000 in
  // decimal.
  std::snprintf(shown, sizeof shown, hex ? "0x%X" : "%u", static_cast<unsigned>(limit));
  return quoted + " больше " + shown;
}

namespace {
// "[word]", or the word followed by a separator or a number ("[word 2]", "[word-b]").
bool NamedAs(const std::string& name, std::string_view word) {
  // "Board 2" and "usb1" match their words, while "boards" does not, since a letter follows.
  const std::string n = Lower(name);
  if (n.rfind(word, 0) != 0) return false;
  if (n.size() == word.size()) return true;
  const char next = n[word.size()];
  return next == ' ' || next == '.' || next == ':' || next == '-' || next == '_' ||
         std::isdigit(static_cast<unsigned char>(next));
}
}  // namespace

// None of the three words begins another, so a section is at most one of these kinds.
bool BenchSection::IsUsbAdapter() const { return NamedAs(name, "usb"); }

bool BenchSection::IsTerminal() const { return NamedAs(name, "terminal"); }

bool BenchSection::IsBoard() const { return NamedAs(name, "board"); }

BenchFile ParseBenchText(const std::string& text) {
  BenchFile file;
  int lineNumber = 0;
  std::size_t pos = 0;
  // With <= a last line without a newline is read too; after a final newline it adds one empty
  // line, which is skipped.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    ++lineNumber;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string::npos) {
        file.problems.push_back({lineNumber, "", "заголовок раздела без \"]\""});
        continue;
      }
      file.sections.push_back({Trim(std::string_view(line).substr(1, close - 1)), lineNumber, {}});
      continue;
    }
    // The first sign splits the line, so a value may itself contain "=".
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      file.problems.push_back({lineNumber, "", "нет знака \"=\" в " + QuotedValue(line)});
      continue;
    }
    std::string key = Lower(Trim(std::string_view(line).substr(0, eq)));
    std::string value = Trim(std::string_view(line).substr(eq + 1));
    // A comment after the value, set off by white space.
    for (std::size_t i = 1; i < value.size(); ++i) {
      // "5 ; note" becomes "5", while "a;b" and a value that starts with ";" stay whole.
      if ((value[i] == ';' || value[i] == '#') &&
          std::isspace(static_cast<unsigned char>(value[i - 1]))) {
        value = Trim(std::string_view(value).substr(0, i));
        break;
      }
    }
    if (key.empty()) {
      file.problems.push_back({lineNumber, "", "нет ключа перед знаком \"=\""});
      continue;
    }
    // Keys above the first header go into a nameless section, which BenchConfigFromFile reports.
    if (file.sections.empty()) file.sections.push_back({"", 0, {}});
    file.sections.back().entries.push_back({std::move(key), std::move(value), lineNumber});
  }
  return file;
}

std::optional<BenchFile> ReadBenchFile(const std::string& path, std::string* why) {
  // No test's log or trace may overwrite the bench file.
  platform::MarkOwnFile(path);
  std::string text;
  if (!platform::ReadFile(path, &text, why)) return std::nullopt;
  BenchFile file = ParseBenchText(text);
  file.path = path;
  return file;
}

// Takes decimal, or hex after 0x: "010" is 10 and "0x10" is 16. Signs, inner spaces, a bare "0x"
// and values over 32 bits give no number.
std::optional<std::uint32_t> ParseBenchNumber(const std::string& text) {
  std::string_view t = text;
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t.remove_prefix(2);
    base = 16;
  }
  if (t.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, base);
  // from_chars stops at the first character it cannot use, so the end is checked to refuse "12ab".
  if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return value;
}

}  // namespace kbench
