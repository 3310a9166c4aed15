#include "kengine/Register.h"

namespace kengine {

Register& Register::Instance() {
  // Built on the first call (thread-safe), destroyed only when the process ends.
  static Register instance;
  return instance;
}

Register::Register() = default;

Register::~Register() {
  // The project goes first: its destruction may still reach the other members.
  project_.reset();
}

LibraryMap* Register::GetLibraryMap() const {
  return project_ ? &project_->libraryMap : nullptr;
}

std::unique_ptr<Project> Register::ReplaceProject(std::unique_ptr<Project> project) {
  std::swap(project_, project);
  return project;
}

}  // namespace kengine
