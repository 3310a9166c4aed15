#include "ProjectEdit.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "kengine/ExC.h"
#include "kplatform/Path.h"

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

// A folder of this process's own for the documents the engine writes on the way.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "kestrin-project-XXXXXX").string();
    if (error) pattern = "/tmp/kestrin-project-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The file the engine writes the project into, "" without a folder.
  std::string File() const { return path_.empty() ? "" : path_ + "/project.xprj"; }

 private:
  std::string path_;
};

// The project as the program's Save writes it.
bool SavedText(kengine::Project& project, std::string* text, std::string* why) {
  ScratchFolder scratch;
  const std::string file = scratch.File();
  if (file.empty()) {
    *why = "no temporary folder for the project's text";
    return false;
  }
  try {
    if (!project.Save(file, why)) return false;
  } catch (const kengine::ExC& failure) {
    *why = failure.Message();
    return false;
  }
  return platform::ReadFile(file, text, why);
}

// The number of the first line in which a and b differ.
int FirstDifferentLine(std::string_view a, std::string_view b) {
  int line = 1;
  for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
    if (a[i] == '\n') ++line;
  return line;
}

}  // namespace

bool ProjectEdit::Load(const std::string& path, std::string* why) {
  path_ = path;
  if (!platform::ReadFile(path, &original_, why)) return false;
  try {
    project_.Load(path);
  } catch (const kengine::ExC& failure) {
    *why = failure.Message();
    return false;
  }
  std::string saved;
  if (!SavedText(project_, &saved, why)) return false;
  tree_ = TreeOf(saved);
  if (tree_.empty()) {
    *why = "the project's text as the program writes it has no test tree";
    return false;
  }
  return true;
}

bool ProjectEdit::TreeInProgramForm(std::string* where) const {
  std::size_t begin = 0, end = 0;
  if (!TreeIn(original_, &begin, &end)) {
    *where = "the file does not hold <TREE_TESTS> and </TREE_TESTS> once each";
    return false;
  }
  const std::string_view tree = std::string_view(original_).substr(begin, end - begin);
  if (tree == tree_) return true;
  const int before = static_cast<int>(Count(std::string_view(original_).substr(0, begin), "\n"));
  *where = "line " + std::to_string(before + FirstDifferentLine(tree, tree_));
  return false;
}

bool ProjectEdit::Write(bool rewrite, std::string* why) {
  std::string saved;
  if (!SavedText(project_, &saved, why)) return false;
  const std::string tree = TreeOf(saved);
  std::string text = saved;
  if (!rewrite) {
    std::string where;
    if (!TreeInProgramForm(&where)) {
      *why = "the test tree of the file is not written as the program writes it (" + where +
             "); --rewrite writes the whole file as the program saves it";
      return false;
    }
    std::size_t begin = 0, end = 0;
    TreeIn(original_, &begin, &end);
    text = original_.substr(0, begin) + tree + original_.substr(end);
  }
  // What goes into the file must read back as the tree it was made from.
  {
    ScratchFolder scratch;
    const std::string file = scratch.File();
    std::string back;
    kengine::Project check;
    std::string problem;
    bool same = false;
    if (!file.empty() && platform::WriteFileAtomic(file, text, &problem)) {
      try {
        same = check.Load(file) && SavedText(check, &back, &problem) && TreeOf(back) == tree;
      } catch (const kengine::ExC& failure) {
        problem = failure.Message();
      }
    }
    if (!same) {
      *why = "the edited project does not read back as written, so it is not written" +
             (problem.empty() ? std::string() : ": " + problem);
      return false;
    }
  }
  return platform::WriteFileAtomic(path_, text, why);
}

}  // namespace kestrin_project
