#include "ProjectEdit.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "kengine/ExC.h"
#include "kplatform/Path.h"
#include "kplatform/SystemError.h"

namespace kestrin_project {

namespace {

constexpr std::string_view kTreeOpen = "<TREE_TESTS>";
constexpr std::string_view kTreeClose = "</TREE_TESTS>";

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size()))
    ++n;
  return n;
}

// Where the test tree's element stands in a project file's text: [*begin, *end), from its
// start tag to the end of its end tag. Each tag must stand in the text once (no comment may
// repeat one), so that it is the tree's.
bool TreeIn(std::string_view text, std::size_t* begin, std::size_t* end) {
  if (Count(text, kTreeOpen) != 1 || Count(text, kTreeClose) != 1) return false;
  *begin = text.find(kTreeOpen);
  const std::size_t close = text.find(kTreeClose);
  if (close < *begin) return false;
  *end = close + kTreeClose.size();
  return true;
}

std::string TreeOf(std::string_view text) {
  std::size_t begin = 0, end = 0;
  return TreeIn(text, &begin, &end) ? std::string(text.substr(begin, end - begin)) : "";
}

// The project as the program's Save writes it, made in memory: no file of the tool's own is
// left anywhere when it is stopped.
bool SavedText(kengine::Project& project, const std::string& path, std::string* text,
               std::string* why) {
  try {
    *text = project.SavedText(path);
    return true;
  } catch (const kengine::ExC& failure) {
    *why = failure.Message();
    return false;
  }
}

// The number of the first line in which a and b differ.
int FirstDifferentLine(std::string_view a, std::string_view b) {
  int line = 1;
  for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
    if (a[i] == '\n') ++line;
  return line;
}

// A RESULT's attributes in the order the program writes them; the run's mark may follow.
constexpr std::array<std::string_view, 8> kResultAttributes = {
    "chA", "chB", "str_A", "str_B", "begin_chA", "begin_chB", "begin_str_A", "begin_str_B"};
constexpr std::string_view kRunExcluded = "run_excluded";

// The attributes of the start tag whose name ends at `at`, as the program writes them (one
// blank before each, the value in double quotes); false for any other spelling. *end is where
// the attributes end.
bool AttributesAt(std::string_view text, std::size_t at,
                  std::vector<std::pair<std::string_view, std::string_view>>* attributes,
                  std::size_t* end) {
  // The tag ends in ">" or "/>", with a blank before it where the element has no children.
  const auto ends = [&](std::size_t i) {
    return i < text.size() && (text[i] == '>' || text[i] == '/');
  };
  while (at < text.size() && text[at] == ' ' && !ends(at + 1)) {
    const std::size_t equals = text.find("=\"", at + 1);
    if (equals == std::string_view::npos) return false;
    const std::string_view name = text.substr(at + 1, equals - at - 1);
    if (name.empty() || name.find_first_of(" <>/\"") != std::string_view::npos) return false;
    const std::size_t close = text.find('"', equals + 2);
    if (close == std::string_view::npos) return false;
    attributes->emplace_back(name, text.substr(equals + 2, close - equals - 2));
    at = close + 1;
  }
  *end = at;
  return ends(at) || (at < text.size() && text[at] == ' ' && ends(at + 1));
}

// The tree's initial states as a load of its file gives them: where a channel has no initial
// text (and no run's exclusion), the current state and text. Written so, the tree reads back
// as it was written, a group whose verdict the edit changed included.
void TakeInitialsAsALoad(kengine::NodeTree& node) {
  kengine::Result& r = node.result;
  for (const bool channel : {true, false}) {
    const bool runExcluded =
        r.State(channel) == kengine::ResultState::Excluded && r.RunExcluded(channel);
    const std::string& initialText = channel ? r.initialTextA : r.initialTextB;
    if (!runExcluded && initialText.empty())
      r.SetInitial(r.Text(channel), channel, r.State(channel));
  }
  for (kengine::NodeTree& child : node.children) TakeInitialsAsALoad(child);
}

}  // namespace

std::string TreeAsReloaded(const std::string& tree) {
  constexpr std::string_view kTag = "<RESULT";
  std::string out;
  out.reserve(tree.size() + tree.size() / 8);
  std::size_t copied = 0;
  for (std::size_t at = tree.find(kTag); at != std::string::npos; at = tree.find(kTag, at + 1)) {
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    std::size_t end = 0;
    if (!AttributesAt(tree, at + kTag.size(), &attributes, &end)) continue;
    const std::size_t count = attributes.size();
    if (count < kResultAttributes.size() || count > kResultAttributes.size() + 1) continue;
    bool programs = true;
    for (std::size_t i = 0; i < kResultAttributes.size(); ++i)
      programs = programs && attributes[i].first == kResultAttributes[i];
    if (count > kResultAttributes.size())
      programs = programs && attributes.back().first == kRunExcluded;
    if (!programs) continue;
    const std::string_view marked =
        count > kResultAttributes.size() ? attributes.back().second : "";
    // Per channel: current state 0/1, text 2/3, initial state 4/5, initial text 6/7. A run's
    // exclusion keeps its initial state as written; otherwise an empty initial text makes the
    // load take the current state and text as the initial ones.
    for (const std::size_t channel : {std::size_t{0}, std::size_t{1}}) {
      const bool runExcluded = attributes[channel].second == "EXCLUDE" &&
                               marked.find(channel == 0 ? 'A' : 'B') != std::string_view::npos;
      if (runExcluded || !attributes[6 + channel].second.empty()) continue;
      attributes[4 + channel].second = attributes[channel].second;
      attributes[6 + channel].second = attributes[2 + channel].second;
    }
    out.append(tree, copied, at + kTag.size() - copied);
    for (const auto& [name, value] : attributes) {
      out += ' ';
      out += name;
      out += "=\"";
      out += value;
      out += '"';
    }
    copied = end;
  }
  out.append(tree, copied, std::string::npos);
  return out;
}

bool ProjectEdit::Load(const std::string& path, bool lock, std::string* why,
                       const std::function<void()>& waiting) {
  path_ = path;
  // A file that cannot be read as a project (none there, a folder, a device, a pipe) is
  // refused before its lock is taken: nothing is left beside it.
  if (const std::string problem = platform::FileReadProblem(path); !problem.empty()) {
    *why = problem;
    return false;
  }
  if (lock) {
    lock_ = std::make_unique<kengine::ProjectFileLock>(path, waiting);
    if (!lock_->Held()) {
      *why = lock_->WriteProblem(path);
      return false;
    }
  }
  if (!platform::ReadFile(path, &original_, why)) return false;
  try {
    project_.LoadText(original_, path);
    project_.filePath = path;
  } catch (const kengine::ExC& failure) {
    *why = failure.Message();
    return false;
  }
  std::string saved;
  if (!SavedText(project_, path_, &saved, why)) return false;
  tree_ = TreeOf(saved);
  if (tree_.empty()) {
    *why = "в тексте проекта, каким его записывает программа, нет дерева тестов";
    return false;
  }
  return true;
}

bool ProjectEdit::TreeInProgramForm(std::string* where) const {
  std::size_t begin = 0, end = 0;
  if (!TreeIn(original_, &begin, &end)) {
    *where = "в файле не по одному разу <TREE_TESTS> и </TREE_TESTS>";
    return false;
  }
  const std::string tree = original_.substr(begin, end - begin);
  if (tree == tree_) return true;
  const std::string reloaded = TreeAsReloaded(tree);
  if (reloaded == tree_) return true;
  const int before = static_cast<int>(Count(std::string_view(original_).substr(0, begin), "\n"));
  *where = "строка " + std::to_string(before + FirstDifferentLine(reloaded, tree_));
  return false;
}

bool ProjectEdit::Write(bool rewrite, std::string* why) {
  if (!lock_ || !lock_->Held()) {
    *why = "файл проекта не заблокирован для правки";
    return false;
  }
  TakeInitialsAsALoad(project_.tree);
  std::string saved;
  if (!SavedText(project_, path_, &saved, why)) return false;
  const std::string tree = TreeOf(saved);
  std::string text = saved;
  if (!rewrite) {
    std::string where;
    if (!TreeInProgramForm(&where)) {
      *why = "дерево тестов в файле записано не так, как его записывает программа (" + where +
             "); с --rewrite весь файл записывается так, как его сохраняет программа";
      return false;
    }
    std::size_t begin = 0, end = 0;
    TreeIn(original_, &begin, &end);
    text = original_.substr(0, begin) + tree + original_.substr(end);
  }
  // What goes into the file must read back as the tree it was made from.
  {
    kengine::Project check;
    std::string back;
    std::string problem;
    bool same = false;
    try {
      same = check.LoadText(text, path_) && SavedText(check, path_, &back, &problem) &&
             TreeOf(back) == tree;
    } catch (const kengine::ExC& failure) {
      problem = failure.Message();
    }
    if (!same) {
      *why = "изменённый проект не читается так, как записан, поэтому файл не записан" +
             (problem.empty() ? std::string() : ": " + problem);
      return false;
    }
  }
  return platform::WriteFileAtomic(path_, text, why);
}

}  // namespace kestrin_project
