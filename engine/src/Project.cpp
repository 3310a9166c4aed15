#include "Project.h"

Project::Project() : error("Проект (Project)") {}

Project::~Project() = default;
