// A project file edited in its test tree alone: the engine's document reads it and writes the
// changed tree, and the file keeps every byte outside the node that changed.
#pragma once

#include <string>

#include "kengine/Project.h"

namespace kestrin_project {

class ProjectEdit {
 public:
  // Reads the file into the engine's document; false with the reason (Windows-1251) in *why.
  bool Load(const std::string& path, std::string* why);

  kengine::Project& project() { return project_; }
  const std::string& path() const { return path_; }

  // Whether the file's test tree is written as the program writes it, so that the rest of the
  // file can stay as it is; where it is not, the first line that differs in *where.
  bool TreeInProgramForm(std::string* where) const;

  // Writes the document's tree, as changed since Load, into the file: the tree's part of the
  // file as the program writes it, the rest of the file unchanged (rewrite: the whole file as
  // the program writes it). The result is read back by the engine first; the file is replaced
  // atomically. False with the reason in *why, the file then untouched.
  bool Write(bool rewrite, std::string* why);

 private:
  std::string path_;
  std::string original_;  // the file as read
  std::string tree_;      // its tree as the program writes it, from the document as loaded
  kengine::Project project_;
};

}  // namespace kestrin_project
