#include "FailureTexts.h"

#include "AppSettings.h"
#include "kengine/ExC.h"
#include "kengine/Project.h"
#include "kplatform/Path.h"
#include "kplatform/SystemError.h"
#include "kxml/Xml.h"

namespace kgui {

std::string ProjectReadProblem(const std::string& path) {
  std::string problem = platform::FileReadProblem(path);
  if (!problem.empty()) return problem;
  std::string text, why;
  if (!platform::ReadFile(path, &text)) return "файл не читается";
  TiXmlDocument doc;
  if (!kxml::Parse(doc, text, &why)) return why;
  // Well-formed XML that is no project of ours: the project's reader says what it missed.
  kengine::Project probe;
  try {
    probe.Load(path);
  } catch (const kengine::ExC& failure) {
    return failure.Message();
  }
  return "";
}

std::string LoadStatusText(kengine::LoadCode code) {
  using kengine::LoadCode;
  switch (code) {
    case LoadCode::kLoaded: return "Проект успешно загружен!";
    case LoadCode::kProjectFailed:
      return "Файл отсутствует, поврежден или произошла неустранимая ошибка при разборе файла "
             "проекта!";
    case LoadCode::kProcessorFailed: return "Ошибка инициализации модуля процессора!";
    case LoadCode::kDevicesFailed:
      return "Обязательные устройства не найдены или заняты (одно или несколько).";
    case LoadCode::kLoaderFailed: return "Ошибка инициализации модуля загрузки тестов!";
    case LoadCode::kException: return "Выброшено исключение (для детализации см. файл журнала).";
    default: return "неопределённый возврат";
  }
}

std::string LoadFailureText(const std::string& codeText, const std::string& path) {
  std::string text = codeText + "\n\nФайл проекта: " + (path.empty() ? "(не указан)" : path);
  const std::string problem = ProjectReadProblem(path);
  if (!problem.empty()) text += "\nПричина: " + problem;
  return text;
}

std::string SaveFailureText(const std::string& path, const std::string& why) {
  if (why.empty())
    return "Ошибка при сохранении файла проекта.\nВозможно выбранный файл с атрибутом \"только для "
           "чтения\".";
  return "Ошибка при сохранении файла проекта.\n\nФайл: " + path + "\nПричина: " + why;
}

std::string BenchProblemsText(const std::vector<std::string>& problems, bool runRefused) {
  std::string text = runRefused ? "Тесты не запускаются: в файле стенда есть ошибки.\n\n"
                                : "Ошибки в файле стенда (тесты не будут запускаться, пока они "
                                  "не исправлены; проект можно загрузить и просмотреть):\n\n";
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

std::string SettingsFailure(const std::string& path) {
  const std::string full = platform::JoinBackslash({platform::CurrentFolder(), path});
  std::string text;
  if (!platform::ReadFile(path, &text)) return "Файл " + full + " не найден или не читается.";
  const std::string main = SettingsService::ReadSettingsValue(text, "VERSION", "Main");
  return "Файл " + full + " : версия " +
         (main.empty() ? std::string("не указана") : "\"" + main + "\"") +
         ", программа читает версию 4.";
}

}  // namespace kgui
