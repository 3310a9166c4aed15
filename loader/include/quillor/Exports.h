// The loader library's exports, under plain C names, as the program binds them at run time.
#pragma once

#include <cstdint>
#include <string>

#include "kshared/CommandRecord.h"

#define QUILLOR_EXPORT __attribute__((visibility("default")))

extern "C" {
// Translates the test with the id from the DIZ file at path into the library's record set.
QUILLOR_EXPORT bool FindCommandsSet(const std::string& testId, const std::string& path);
// The record at the read cursor (the cursor moves on), or null at the end or before any set.
// The record stays the library's until the next FindCommandsSet or ReleaseCommandsSet.
QUILLOR_EXPORT kshared::CommandRecord* GetCommand();
QUILLOR_EXPORT bool ReleaseCommandsSet();
QUILLOR_EXPORT const char* GetLibraryDescription();
QUILLOR_EXPORT std::int32_t GetPassword();
}

namespace quillor {
using FindCommandsSetFn = bool (*)(const std::string&, const std::string&);
using GetCommandFn = kshared::CommandRecord* (*)();
using ReleaseCommandsSetFn = bool (*)();
using GetLibraryDescriptionFn = const char* (*)();
using GetPasswordFn = std::int32_t (*)();
}  // namespace quillor
