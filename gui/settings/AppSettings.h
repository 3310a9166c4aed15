// The program's own settings ("vodarozuvu.ini"): which project to load, the window caption and
// a few texts kept for writing back. Everything about the unit and its tests is in the project.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// All strings are Windows-1251 bytes.
struct AppSettings {
  bool LoadCurrent = false;
  std::string Caption;
  std::string GOST_name;
  std::string GOST_reader;
  std::string Default;
  std::string Current;
  std::string Demo;
  std::string Name;
  std::string Action;
  std::string Programm;
  std::string Param;
  std::string ProjectName;         // of the loaded project; not in the file
  std::string ProjectDate;         // likewise
  std::string ProjectDescription;  // likewise
  std::int32_t VersionMain = 0;
  std::int32_t VersionLow = 0;

  // The project the program opens at start: the last one, or the default; a copy, which a
  // later change of the settings (the setup dialog) leaves as it was read.
  std::string StartProject() const { return LoadCurrent ? Current : Default; }
};

extern AppSettings theSettings;

inline constexpr const char* kSettingsFileName = "vodarozuvu.ini";

// Reads and writes the settings file; holds no state of its own.
class SettingsService {
 public:
  // Fills theSettings. False when the file cannot be read or its [VERSION] Main is not "4";
  // theSettings is then unchanged.
  bool LoadSettingsFile(const std::string& path) const;
  bool LoadSettingsFile(const std::string& path, AppSettings* into) const;
  // Writes theSettings in the program's own layout (LF line ends), every value quoted so that
  // it reads back as it stands; false when it cannot, with the reason in *why. A value with a
  // line break is refused: the file is then not touched.
  bool SaveSettingsFile(const std::string& path) const;
  bool SaveSettingsFile(const std::string& path, const AppSettings& from) const;
  bool SaveSettingsFile(const std::string& path, const AppSettings& from, std::string* why) const;

  // The value of key in section of the file's text: the first line starting with the key after
  // the first line starting with "[section]", later sections included; "" when not found. The
  // value is what follows the key's spaces and "="; in quotes, exactly what stands between them.
  static std::string ReadSettingsValue(std::string_view file, std::string_view section,
                                       std::string_view key);
  // The file's text as the program writes it.
  static std::string Format(const AppSettings& settings);

  // True when the path names an existing file or folder.
  static bool FileExists(const std::string& path);
};

// "Тестер (протокольный)" and the like, from the kind and sub-kind of a device type code.
std::string DeviceTypeText(std::uint32_t code);
