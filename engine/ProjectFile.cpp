// Reading and writing the project file (root element FILE_PROJECT, Windows-1251 XML).
#include "Project.h"

bool Project::Load(const std::string& path) {
  filePath = path;
  error.SetMessage("");
  error.Throw("Файл документа: " + path + " не загружен! ", 0);
}

bool Project::Save(const std::string& path) {
  error.SetMessage("Ошибка при сохранении в файл - " + path);
  error.Throw("", 0);
}
