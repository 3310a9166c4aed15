// The system's reasons for a failed file operation, in Russian, for the texts the operator reads.
#pragma once

#include <string>

namespace platform {

// The system error number's text ("нет места на диске", ...); an unlisted number gives
// "системная ошибка N".
std::string SystemErrorText(int error);

// Why writing the file at path failed with the system error number, naming the file or its
// folder as the cause concerns the one or the other: no permission or a read-only file system
// is the folder's, a full disk or a failed write the file's.
std::string WriteFailureText(const std::string& path, int error);

// Why the file at path cannot be read as a document, "" when it can be opened for reading: no
// such file, a folder or a device in its place, no permission.
std::string FileReadProblem(const std::string& path);

}  // namespace platform
