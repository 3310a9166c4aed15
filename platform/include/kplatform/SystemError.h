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

// Why the file at path could not be opened or written, for a text that names the file itself:
// the folder the cause concerns as it stands on the disk now (the nearest folder that exists
// for no permission or a read-only file system, the part of the path that is no folder), or
// the system's reason alone ("нет места на диске").
std::string UnwrittenFileCause(const std::string& path, int error);

// Why the file at path cannot be read as a document, "" when it can be opened for reading: no
// such file, a folder or a device in its place, no permission.
std::string FileReadProblem(const std::string& path);

}  // namespace platform
