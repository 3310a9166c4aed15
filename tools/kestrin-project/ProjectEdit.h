// A project file edited in its test tree alone: the engine's document reads it and writes the
// changed tree, and the file keeps every byte outside its tree.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kengine/Project.h"
#include "kengine/ProjectFileLock.h"

namespace kestrin_project {

class ProjectEdit {
 public:
  // Reads the file into the engine's document; false with the reason (Windows-1251) in *why.
  // With lock, the project file's lock is taken first and held while this edit lives, so that
  // no other writer changes the file between this read and the Write (the call waits for one
  // that holds it; waiting, if given, is called first).
  bool Load(const std::string& path, bool lock, std::string* why,
            const std::function<void()>& waiting = nullptr);

  kengine::Project& project() { return project_; }
  const std::string& path() const { return path_; }

  // Whether the file's test tree is written as the program writes it, so that the rest of the
  // file can stay as it is; where it is not, the first line that differs in *where. A tree the
  // program wrote is in that form whatever the loader made of it, including the initial states
  // a load takes from the current ones where the file gives no initial text.
  bool TreeInProgramForm(std::string* where) const;

  // Writes the document's tree, as changed since Load, into the file: the tree's part of the
  // file as the program writes it, the rest of the file unchanged (rewrite: the whole file as
  // the program writes it). The result is read back by the engine first; the file is replaced
  // atomically. False with the reason in *why, the file then untouched. Needs the lock.
  bool Write(bool rewrite, std::string* why);

 private:
  std::unique_ptr<kengine::ProjectFileLock> lock_;
  std::string path_;
  std::string original_;  // the file as read
  std::string tree_;      // its tree as the program writes it, from the document as loaded
  kengine::Project project_;
};

// The program's form of a test tree (from <TREE_TESTS> to its end tag, as the program writes
// it) with each result's initial state and text where the file gives no initial text taken
// from the current ones, as a load takes them: a tree the program wrote, in the form a load
// and save of it gives. Text that is not in the program's form comes back unchanged.
std::string TreeAsReloaded(const std::string& tree);

}  // namespace kestrin_project
