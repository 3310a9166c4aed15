// quillor-dump: translates one test of a DIZ file through the loader library, loaded at run
// time as the program loads it, and prints one line per command record.
//
//   quillor-dump --file F --test ID [--lib PATH]   the records of test ID
//   quillor-dump --file F --list                   the tests of F with their ids
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "RecordDump.h"
#include "kplatform/DynamicLibrary.h"
#include "kplatform/Path.h"
#include "kxml/Xml.h"
#include "quillor/Exports.h"

namespace {

int Usage() {
  std::fputs(
      "usage: quillor-dump --file F --test ID [--lib PATH]\n"
      "       quillor-dump --file F --list\n"
      "Prints the command records that the loader library makes of test ID of the DIZ file F,\n"
      "one line each, or lists the tests of F. The library is PATH, by default Quillor.dll\n"
      "beside this program (the platform finds Quillor.so in its place).\n",
      stderr);
  return 2;
}

// The hierarchy in which the loader looks for tests.
constexpr const char* kLevels[] = {"TESTGROUP", "TESTPARAGRAPH", "TESTSUBGROUP",
                                   "TEST",      "SUBTEST",       "UNDERTEST"};

void ListUnder(const TiXmlElement& parent, int level) {
  for (const TiXmlElement* e = parent.FirstChildElement(kLevels[level]); e;
       e = e->NextSiblingElement(kLevels[level])) {
    if (level < 5) {
      ListUnder(*e, level + 1);
      continue;
    }
    const TiXmlAttribute* first = e->FirstAttribute();
    const TiXmlAttribute* second = first ? first->Next() : nullptr;
    const std::string id = second ? quillor::dump::Quoted(second->Value()) : "(no id: fewer than two attributes)";
    std::printf("%s name=%s\n", id.c_str(),
                quillor::dump::Quoted(kxml::AttributeOr(e, "name")).c_str());
  }
}

int List(const std::string& file) {
  TiXmlDocument doc;
  std::string why;
  if (!kxml::LoadFile(doc, file, &why)) {
    std::fprintf(stderr, "quillor-dump: %s: %s\n", file.c_str(), why.c_str());
    return 1;
  }
  ListUnder(*doc.RootElement(), 0);
  return 0;
}

// The loader takes the path up to its last "/" as the folder of the test's macro files, as
// the program's test paths always have one; a bare file name would make the name itself that
// folder. So the file is given with "/" only, and "./" in front of a bare name, which opens
// the same file.
std::string LoaderPath(std::string file) {
  std::replace(file.begin(), file.end(), '\\', '/');
  if (file.find('/') == std::string::npos) file.insert(0, "./");
  return file;
}

int Translate(const std::string& file, const std::string& test, const std::string& library) {
  platform::ModuleHandle module = platform::LoadLibrary(library);
  if (!module) {
    std::fprintf(stderr, "quillor-dump: cannot load %s: %s\n", library.c_str(),
                 platform::LastLoadMessage().c_str());
    return 3;
  }
  const auto find = platform::GetProc<quillor::FindCommandsSetFn>(module, "FindCommandsSet");
  const auto next = platform::GetProc<quillor::GetCommandFn>(module, "GetCommand");
  const auto release = platform::GetProc<quillor::ReleaseCommandsSetFn>(module, "ReleaseCommandsSet");
  if (!find || !next || !release) {
    std::fprintf(stderr, "quillor-dump: %s lacks the loader exports\n", library.c_str());
    return 3;
  }
  if (!find(test, LoaderPath(file))) {
    std::fprintf(stderr, "quillor-dump: no test %s in %s (or it does not translate)\n",
                 test.c_str(), file.c_str());
    return 1;
  }
  std::size_t index = 0;
  for (const kshared::CommandRecord* record = next(); record; record = next()) {
    std::printf("%s\n", quillor::dump::Line(index++, *record).c_str());
  }
  release();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  std::string test;
  std::string library;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--file" && hasValue) {
      file = argv[++i];
    } else if (arg == "--test" && hasValue) {
      test = argv[++i];
    } else if (arg == "--lib" && hasValue) {
      library = argv[++i];
    } else if (arg == "--list") {
      list = true;
    } else {
      return Usage();
    }
  }
  if (file.empty() || list == !test.empty()) return Usage();
  if (list) return List(file);
  if (library.empty()) {
    const std::string folder = platform::FolderOf(argv[0]);
    library = platform::JoinBackslash({folder.empty() ? "." : folder, "Quillor.dll"});
  }
  return Translate(file, test, library);
}
