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
#include "kengine/ProjectFileLock.h"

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
  // Reads a project file's text, as Load reads the file at path (named in its errors).
  bool LoadText(std::string text, const std::string& path);
  // The project file's text as Save writes it; a text that cannot be prepared is thrown as
  // `error` (for path, as Save names it).
  std::string SavedText(const std::string& path);

  // Whether the file at path is the one this project was last read from or written to and
  // another program has written it since: a save into it would lose what that one wrote.
  bool FileChangedSince(const std::string& path) const;

  ExC error;
  std::string description;
  std::string name;
  std::string date;
  std::string modificationDate;  // written, never read back
  NodeTree tree;
  Configuration configuration;
  LibraryMap libraryMap;
  std::string filePath = "-";  // path of the last Load
  // The file this project was last read from or written to, and its stamp then (taken before
  // the read, so a write during it counts as a change).
  std::string stampedFile;
  FileStamp stamp;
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
