#include "kengine/Project.h"

namespace kengine {

Project::Project() : error("Проект (Project)") {}

Project::~Project() = default;

}  // namespace kengine
