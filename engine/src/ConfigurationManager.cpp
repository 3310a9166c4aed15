#include "kengine/ConfigurationManager.h"

#include "kengine/JournalCodes.h"
#include "kengine/MissingTest.h"
#include "kengine/Order.h"
#include "kengine/Register.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"

namespace kengine {

namespace {
using FindCommandsSetFn = bool (*)(const std::string&, const std::string&);
using GetCommandFn = kshared::CommandRecord* (*)();
using ReleaseCommandsSetFn = bool (*)();
}  // namespace

std::string ConfigurationManager::LoaderLibraryFile(const Configuration& c) {
  return c.folders[Configuration::kTotal] + "\\" + c.folders[Configuration::kLoaderLibrary] + "\\" +
         c.files[Configuration::kLoaderFile];
}

std::string ConfigurationManager::TestPlansFolder(const Configuration& c,
                                                  const std::string& workFolder) {
  return workFolder + "//" + c.folders[Configuration::kTotal] + "//" +
         c.folders[Configuration::kTestPlans];
}

std::string ConfigurationManager::TestFilePath(const Configuration& c,
                                               const std::string& workFolder,
                                               const std::string& fileName) {
  return TestPlansFolder(c, workFolder) + "//" + fileName;
}

bool ConfigurationManager::Initial() {
  Register& reg = Register::Instance();
  const Project* project = reg.GetProject();
  connected_ = false;
  if (project) {
    connected_ = connector_.Connect(LoaderLibraryFile(project->configuration), reg.GetWorkFolder());
  }
  if (!connected_) {
    reg.journal.Error("ConfigurationManager::Initial()", kJournalLibrary,
                      "Библиотека загрузчика тестов не найдена или некорректна");
  }
  return connected_;
}

std::string ConfigurationManager::ErrorText(int testKind, int unitKind) {
  std::string kind;
  switch (testKind) {
    case 1: kind = "электрического теста"; break;
    case 2: kind = "протокольного теста"; break;
    case 3: kind = "шумового теста"; break;
    default: kind = "Неправильный параметр типа теста"; break;
  }
  std::string unit;
  switch (unitKind) {
    case 1: unit = "контроллера шины"; break;
    case 2: unit = "оконечного устройства"; break;
    case 3: kind = "монитора шины"; break;
    case 4: kind = "объекта калибровки"; break;
    case 5: kind = "объекта пользователя"; break;
    default: kind = "Неправильный параметр типа тестируемого модуля"; break;
  }
  return platform::Format("Ошибка при создании теста %s :  %s", kind.c_str(), unit.c_str());
}

bool ConfigurationManager::CreateTest(int testKind, int unitKind, const std::string& fileName,
                                      const std::string& testId, Order& target) {
  Register& reg = Register::Instance();
  const Project* project = reg.GetProject();
  if (!connected_ || !project) return false;
  const std::string path = TestFilePath(project->configuration, reg.GetWorkFolder(), fileName);
  // The detail line names the file and the test, so the operator can tell a missing file from
  // a test the file does not hold; the loader answers the same in both cases.
  const std::string error =
      ErrorText(testKind, unitKind) + " : файл " + fileName +
      (platform::FileExists(platform::NativePath(path)) ? "" : " (не найден)") + ", тест " + testId;

  auto find = connector_.Get<FindCommandsSetFn>("FindCommandsSet");
  if (!find) {
    return reg.journal.Error("Интерфейс загрузки, отсутствует функция : FindCommandsSet",
                             kJournalLoaderInterface, error);
  }
  auto next = connector_.Get<GetCommandFn>("GetCommand");
  if (!next) {
    return reg.journal.Error("Интерфейс загрузки, отсутствует функция : GetCommand",
                             kJournalLoaderInterface, error);
  }
  auto release = connector_.Get<ReleaseCommandsSetFn>("ReleaseCommandsSet");
  if (!release) {
    return reg.journal.Error("Интерфейс загрузки, отсутствует функция : ReleaseCommandsSet",
                             kJournalLoaderInterface, error);
  }
  if (!find(testId, path)) {
    // A file that is not there is told above; one the loader could not read is told with
    // the reader's cause, which the loader keeps to itself.
    const MissingTest missing = WhyTestMissing(path, testId);
    if (!missing.fileReads && platform::FileExists(platform::NativePath(path))) {
      return reg.journal.Error("Интерфейс загрузки : файл тестов не прочитан",
                               kJournalLoaderInterface, error + " (" + missing.cause + ")");
    }
    return reg.journal.Error("Интерфейс загрузки : тест отсутствует в файле",
                             kJournalLoaderInterface, error);
  }
  loaded_.clear();
  // Copied at once: the loader's records are its own until the next set or the release.
  while (const kshared::CommandRecord* record = next()) loaded_.push_back(*record);
  const bool built = target.Build(loaded_);
  release();
  if (!built) {
    // Blocks that do not pair would send the run's jumps elsewhere than written: not run.
    const std::string& why = target.Refusal();
    return reg.journal.Error("Программа теста : неверная структура блоков", kJournalLoaderInterface,
                             why.empty() ? error : error + " (" + why + ")");
  }
  return true;
}

}  // namespace kengine
