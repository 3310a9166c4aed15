#include "ktools/ToolSettings.h"

#include "AppSettings.h"
#include "FailureTexts.h"
#include "kplatform/Path.h"

// The program's settings record, which the settings file's reader fills; a tool has it as the
// program has its own.
AppSettings theSettings;

namespace ktools {

bool ProjectOfSettings(std::string* path) {
  if (!SettingsService().LoadSettingsFile(kSettingsFileName)) return false;
  *path = theSettings.StartProject();
  return true;
}

std::string SettingsFailureText(SettingsPath style) {
  std::string text = kgui::SettingsFailure(kSettingsFileName);
  if (style == SettingsPath::kSystem) {
    const std::string joined =
        platform::JoinBackslash({platform::CurrentFolder(), kSettingsFileName});
    if (const std::size_t at = text.find(joined); at != std::string::npos)
      text.replace(at, joined.size(), platform::CurrentFolder() + "/" + kSettingsFileName);
  }
  return "Ошибка при загрузке установочного файла\n" + text;
}

}  // namespace ktools
