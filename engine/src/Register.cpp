#include "kengine/Register.h"

#include "kplatform/UnwrittenFiles.h"

namespace kengine {

Register& Register::Instance() {
  // Built on the first call (thread-safe), destroyed only when the process ends.
  static Register instance;
  return instance;
}

Register::Register() {
  // A file of a run that the device library or the program could not write is journaled.
  platform::SetUnwrittenFileListener([this](const std::string& line) { journal.Write(line); });
}

Register::~Register() {
  platform::SetUnwrittenFileListener(nullptr);
  // The project goes first: its destruction may still reach the other members.
  project_.reset();
}

LibraryMap* Register::GetLibraryMap() const { return project_ ? &project_->libraryMap : nullptr; }

std::unique_ptr<Project> Register::ReplaceProject(std::unique_ptr<Project> project) {
  std::swap(project_, project);
  return project;
}

}  // namespace kengine
