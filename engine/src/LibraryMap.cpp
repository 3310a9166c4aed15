#include "kengine/LibraryMap.h"

namespace kengine {

bool LibraryMap::AddLibrary(int code, const std::string& file) {
  for (auto& entry : entries_) {
    if (entry.code == code) {
      entry.files.push_back(file);
      return true;
    }
  }
  entries_.push_back({code, {file}});
  return true;
}

const LibraryEntry* LibraryMap::Find(int code) const {
  for (const auto& entry : entries_) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

std::string LibraryMap::FirstLibrary(int code) {
  cursorEntry_ = kNone;
  cursorFile_ = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].code == code && !entries_[i].files.empty()) {
      cursorEntry_ = i;
      return entries_[i].files.front();
    }
  }
  return {};
}

std::string LibraryMap::NextLibrary() {
  if (cursorEntry_ == kNone || cursorEntry_ >= entries_.size()) return {};
  const auto& files = entries_[cursorEntry_].files;
  if (cursorFile_ + 1 >= files.size()) {
    cursorFile_ = files.size();
    return {};
  }
  return files[++cursorFile_];
}

int LibraryMap::LibraryCount(int code) const {
  const LibraryEntry* entry = Find(code);
  return entry ? static_cast<int>(entry->files.size()) : 0;
}

}  // namespace kengine
