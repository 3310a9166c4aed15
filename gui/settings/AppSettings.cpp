#include "AppSettings.h"

#include <charconv>
#include <filesystem>
#include <system_error>
#include <utility>

#include "kplatform/Path.h"
#include "kplatform/WorkFolder.h"

namespace {

// One line of the file without its line end; a CR before the LF is the other platform's end.
std::string_view NextLine(std::string_view& rest) {
  const std::size_t lf = rest.find('\n');
  std::string_view line = rest.substr(0, lf);
  rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::int32_t DecimalOr(std::string_view text, std::int32_t fallback) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value
                                                                                   : fallback;
}

}  // namespace

std::string SettingsService::ReadSettingsValue(std::string_view file, std::string_view section,
                                               std::string_view key) {
  std::string header = "[";
  header.append(section);
  header += ']';
  std::string_view rest = file;
  bool inSection = false;
  while (!rest.empty()) {
    std::string_view line = NextLine(rest);
    if (!inSection) {
      inSection = line.starts_with(header);
      continue;
    }
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    while (!line.empty() && (line.front() == '=' || line.front() == ' ')) line.remove_prefix(1);
    // A value in quotes, as the program writes it, is every byte between them: its own spaces,
    // "=" and quotes included.
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
      return std::string(line.substr(1, line.size() - 2));
    }
    // Written by hand: an unquoted value, or one with a lone quote.
    while (!line.empty() && line.front() == '"') line.remove_prefix(1);
    while (!line.empty() && line.back() == '"') line.remove_suffix(1);
    return std::string(line);
  }
  return {};
}

bool SettingsService::LoadSettingsFile(const std::string& path) const {
  return LoadSettingsFile(path, &theSettings);
}

bool SettingsService::LoadSettingsFile(const std::string& path, AppSettings* into) const {
  // No test's log or trace may overwrite the settings.
  platform::MarkOwnFile(path);
  std::string file;
  if (!platform::ReadFile(path, &file)) return false;
  const std::string main = ReadSettingsValue(file, "VERSION", "Main");
  if (main != "4") return false;

  AppSettings& s = *into;
  s.VersionMain = DecimalOr(main, 4);
  // Low is only written back; a missing or malformed one is taken as 0.
  s.VersionLow = DecimalOr(ReadSettingsValue(file, "VERSION", "Low"), 0);
  s.Name = ReadSettingsValue(file, "PROG_BUTTON", "Name");
  s.Programm = ReadSettingsValue(file, "PROG_BUTTON", "Programm");
  s.Action = ReadSettingsValue(file, "PROG_BUTTON", "Action");
  s.Param = ReadSettingsValue(file, "PROG_BUTTON", "Param");
  s.GOST_name = ReadSettingsValue(file, "COMMON", "GOST_name");
  s.GOST_reader = ReadSettingsValue(file, "COMMON", "GOST_reader");
  s.Caption = ReadSettingsValue(file, "COMMON", "Caption");
  s.LoadCurrent = ReadSettingsValue(file, "PROJECT", "LoadCurrent") == "on";
  s.Current = ReadSettingsValue(file, "PROJECT", "Current");
  s.Default = ReadSettingsValue(file, "PROJECT", "Default");
  s.Demo = ReadSettingsValue(file, "PROJECT", "Demo");
  return true;
}

std::string SettingsService::Format(const AppSettings& s) {
  const std::string main = std::to_string(s.VersionMain);
  const std::string low = std::to_string(s.VersionLow);
  auto quoted = [](const char* key, const std::string& value) {
    return std::string(key) + " = \"" + value + "\"\n";
  };
  std::string text;
  text += "[VERSION]\n";
  text += "Number = " + main + "." + low + "\n";
  text += "Main = " + main + "\n";
  text += "Low = " + low + "\n";
  text += "\n";
  text += "[COMMON]\n";
  text += quoted("Caption", s.Caption);
  text += quoted("GOST_name", s.GOST_name);
  text += quoted("GOST_reader", s.GOST_reader);
  text += "\n";
  text += "[PROJECT]\n";
  text += quoted("LoadCurrent", s.LoadCurrent ? "on" : "off");
  text += quoted("Default", s.Default);
  text += quoted("Current", s.Current);
  text += quoted("Demo", s.Demo);
  text += "\n";
  text += "[PROG_BUTTON]\n";
  text += quoted("Name", s.Name);
  text += quoted("Programm", s.Programm);
  text += quoted("Action", s.Action);
  text += quoted("Param", s.Param);
  return text;
}

bool SettingsService::SaveSettingsFile(const std::string& path) const {
  return SaveSettingsFile(path, theSettings);
}

bool SettingsService::SaveSettingsFile(const std::string& path, const AppSettings& from) const {
  return SaveSettingsFile(path, from, nullptr);
}

bool SettingsService::SaveSettingsFile(const std::string& path, const AppSettings& from,
                                       std::string* why) const {
  platform::MarkOwnFile(path);
  // One line per key: a line break in a value would end it and start keys of its own.
  const std::pair<const char*, const std::string*> values[] = {{"Caption", &from.Caption},
                                                               {"GOST_name", &from.GOST_name},
                                                               {"GOST_reader", &from.GOST_reader},
                                                               {"Default", &from.Default},
                                                               {"Current", &from.Current},
                                                               {"Demo", &from.Demo},
                                                               {"Name", &from.Name},
                                                               {"Programm", &from.Programm},
                                                               {"Action", &from.Action},
                                                               {"Param", &from.Param}};
  for (const auto& [key, value] : values) {
    if (value->find('\n') != std::string::npos) {
      if (why) {
        *why =
            std::string("Значение ") + key + " содержит перевод строки: файл настроек не записан.";
      }
      return false;
    }
  }
  // Through a temporary file, so a failed write never leaves half a settings file behind.
  return platform::WriteFileAtomic(path, Format(from), why);
}

bool SettingsService::FileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(platform::SystemPath(path), error);
}

std::string DeviceTypeText(std::uint32_t code) {
  static const char* const kTester[] = {"(резерв)", "(протокольный)", "(универсальный)"};
  static const char* const kUnit[] = {"(резерв)", "(КШ)", "(МТ)", "(ОУ)", "(универсальный)"};
  static const char* const kMeter[] = {"(резерв)",
                                       "(осциллограф)",
                                       "(генератор шума)",
                                       "(генератор синусоиды)",
                                       "(измеритель импеданса)",
                                       "(вольтметр)",
                                       "(источник питания)"};
  static const char* const kSoftware[] = {"(резерв)", "(processor)", "(reporter)", "(display)"};

  const unsigned kind = code & 0xFFu;
  const unsigned sub = (code >> 8) & 0xFu;
  auto pick = [sub](const char* const* texts, unsigned count) -> std::string {
    return sub < count ? texts[sub] : "";
  };
  switch (kind) {
    case 0: return "Резервный тип ";
    case 1: return "Тестер " + pick(kTester, 3);
    case 2: return "ТМ " + pick(kUnit, 5);
    case 3: return "Измерительное у-во " + pick(kMeter, 7);
    case 10: return "Программный модуль " + pick(kSoftware, 4);
    default: return " ";
  }
}
