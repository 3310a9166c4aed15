// Which device library files serve which device type code, in the order the project lists
// them, with one iteration cursor for the library search.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kengine {

struct LibraryEntry {
  int code = 0;
  std::vector<std::string> files;
};

class LibraryMap {
 public:
  // Appends the file to the entry of that code; a new code gets a new entry at the end.
  bool AddLibrary(int code, const std::string& file);
  // Starts the one iteration at the entry of that code: its first file, "" when there is none.
  std::string FirstLibrary(int code);
  // The next file of the entry being iterated, "" after its last one (and without a
  // FirstLibrary that found a file).
  std::string NextLibrary();
  int LibraryCount(int code) const;

  const std::vector<LibraryEntry>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }

 private:
  const LibraryEntry* Find(int code) const;

  std::vector<LibraryEntry> entries_;
  // Cursor: the entry and file being iterated; kNone when no iteration is under way.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t cursorEntry_ = kNone;
  std::size_t cursorFile_ = 0;
};

}  // namespace kengine
