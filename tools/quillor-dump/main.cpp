// quillor-dump: translates one test of a DIZ file through the loader library, loaded at run
// time as the program loads it, and prints one line per command record.
//
//   quillor-dump --file F --test ID [--lib PATH]   the records of test ID
//   quillor-dump --file F --list                   the tests of F with their ids
#include <langinfo.h>
#include <strings.h>
#include <tinyxml.h>

#include <clocale>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "RecordDump.h"
#include "kplatform/DynamicLibrary.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/RecordCommandWord.h"
#include "kxml/Xml.h"
#include "quillor/Exports.h"

namespace {

// Whether the terminal reads Windows-1251 (its locale says so); else it is given UTF-8.
bool TerminalIsCp1251() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset &&
         (::strcasecmp(codeset, "CP1251") == 0 || ::strcasecmp(codeset, "WINDOWS-1251") == 0);
}

// A UTF-8 text in the terminal's encoding.
std::string ForTerminal(const std::string& utf8) {
  static const bool cp1251 = TerminalIsCp1251();
  return cp1251 ? platform::Utf8ToCp1251(utf8) : utf8;
}

// Says a problem (UTF-8) on stderr.
void Complain(const std::string& utf8) {
  std::fputs(ForTerminal("quillor-dump: " + utf8 + "\n").c_str(), stderr);
}

// The loader's error record: a translation that holds one does not do what its file says.
bool IsErrorRecord(const kshared::CommandRecord& record) {
  const kshared::CommandWord word = record.Word();
  return word.Destination() == kshared::PROCESSOR &&
         word.Number() == kshared::processor::kLoaderError;
}

int Usage() {
  std::fputs(
      "usage: quillor-dump --file F --test ID [--lib PATH]\n"
      "       quillor-dump --file F --list\n"
      "Prints the command records that the loader library makes of test ID of the DIZ file F,\n"
      "one line each, or lists the tests of F. The library is PATH, by default Quillor.dll\n"
      "beside this program (the platform finds Quillor.so in its place). Texts are written in\n"
      "the terminal's encoding (Windows-1251 where its locale says so, else UTF-8).\n"
      "Exit status: 0 done, 1 the file does not read, holds no such test, or its translation\n"
      "holds error records (cmd=0x6414010A), 2 usage, 3 no loader library.\n",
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
    const std::string id =
        second ? quillor::dump::Quoted(second->Value()) : "(no id: fewer than two attributes)";
    std::fputs(
        ForTerminal(id + " name=" + quillor::dump::Quoted(kxml::AttributeOr(e, "name")) + "\n")
            .c_str(),
        stdout);
  }
}

int List(const std::string& file) {
  TiXmlDocument doc;
  std::string why;
  if (!kxml::LoadFile(doc, platform::ProgramPath(file), &why)) {
    Complain(file + ": " + platform::Cp1251ToSystem(why));  // the XML reader speaks Windows-1251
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
  // The names as given are the system's; the platform takes the program's (ProgramPath).
  platform::ModuleHandle module = platform::LoadLibrary(platform::ProgramPath(library));
  if (!module) {
    std::fputs(ForTerminal("quillor-dump: cannot load " + library + ": " +
                           platform::Cp1251ToSystem(platform::LastLoadMessage()) + "\n")
                   .c_str(),
               stderr);
    return 3;
  }
  const auto find = platform::GetProc<quillor::FindCommandsSetFn>(module, "FindCommandsSet");
  const auto next = platform::GetProc<quillor::GetCommandFn>(module, "GetCommand");
  const auto release =
      platform::GetProc<quillor::ReleaseCommandsSetFn>(module, "ReleaseCommandsSet");
  if (!find || !next || !release) {
    std::fputs(ForTerminal("quillor-dump: " + library + " lacks the loader exports\n").c_str(),
               stderr);
    return 3;
  }
  if (!find(test, LoaderPath(platform::ProgramPath(file)))) {
    // The loader only answers that it found nothing; the XML reader tells a file it cannot read.
    TiXmlDocument doc;
    std::string why;
    if (!kxml::LoadFile(doc, platform::ProgramPath(file), &why)) {
      Complain(file + ": " + platform::Cp1251ToSystem(why));
    } else {
      Complain("no test " + test + " in " + file + " (or it does not translate)");
    }
    return 1;
  }
  std::size_t index = 0;
  std::size_t errors = 0;
  for (const kshared::CommandRecord* record = next(); record; record = next()) {
    if (IsErrorRecord(*record)) ++errors;
    std::fputs(ForTerminal(quillor::dump::Line(index++, *record) + "\n").c_str(), stdout);
  }
  release();
  // A script checks a file by the status: 1 when the translation holds error records.
  if (errors != 0) {
    Complain(platform::Format("%zu error record(s) in test ", errors) + test + " of " + file);
    return 1;
  }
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
