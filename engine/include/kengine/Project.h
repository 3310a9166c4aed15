// The open project: its description, the terminal configuration with the project's folders,
// the test tree with its results, the devices the tests need and the libraries that serve them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kengine/Configuration.h"
#include "kengine/ExC.h"
#include "kengine/LibraryMap.h"
#include "kengine/NodeTree.h"

namespace kengine {

class Project {
 public:
  Project();
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;
  virtual ~Project();

  // Reads the project file into this (freshly made) project; true, or throws `error`.
  bool Load(const std::string& path);
  // Writes this project into the file at path; whether the file could be written, the reason
  // (the file or folder and the system's cause) in *why when not. A file that cannot be
  // prepared is thrown as `error`.
  bool Save(const std::string& path, std::string* why = nullptr);

  ExC error;
  std::string description;
  std::string name;
  std::string date;
  std::string modificationDate;  // written, never read back
  NodeTree tree;
  Configuration configuration;
  LibraryMap libraryMap;
  std::string filePath = "-";  // path of the last Load
  // What the loaded file held around the project's own elements (declaration, comments, the
  // root's attributes) as XML text; a save keeps it. Empty for a project not loaded.
  std::string outsideText;
  std::string deviceName;
  std::string deviceMaker;
  std::string chip;
  std::string trd;
  std::vector<std::string> persons;
  std::vector<std::uint32_t> obligatoryDevices;
  std::vector<std::uint32_t> optionalDevices;
  // When the last test run ended ("hh:mm:ss", "dd-mm-yyyy"), set by the operator interface for
  // the report; not part of the project file.
  std::string stopTime;
  std::string stopDate;
};

}  // namespace kengine
