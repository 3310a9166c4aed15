// The exports of the loader library. Nothing else of the library is visible outside it.
#include "quillor/Exports.h"

#include "core/CommandsSet.h"

extern "C" {

bool FindCommandsSet(const std::string& testId, const std::string& path) {
  return quillor::TheCommandsSet().Find(testId, path);
}

kshared::CommandRecord* GetCommand() { return quillor::TheCommandsSet().Next(); }

bool ReleaseCommandsSet() { return quillor::TheCommandsSet().Release(); }

const char* GetLibraryDescription() { return "Библиотека загрузчика (парсера) DIZ файлов."; }

// The library's identity constant; the program only checks that the export exists.
std::int32_t GetPassword() { return 0x51554C52; }

}  // extern "C"
