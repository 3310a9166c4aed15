// Paths as the program joins them ("\" or "//"), and the files that hold the user's work.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// Parts joined with "\" between them, as the program builds library and log paths.
std::string JoinBackslash(std::initializer_list<std::string_view> parts);
// Parts joined with "//", as the program builds test-file paths.
std::string JoinDoubleSlash(std::initializer_list<std::string_view> parts);

// The operating system's form of a joined path: "\" becomes "/", runs of "/" fold to one.
// Still the program's text (Windows-1251): the form a message shows.
std::string NativePath(std::string_view path);

// A path crosses to the system and back here, and nowhere else. The program holds every path
// in Windows-1251, as it holds all its texts; the system names files in UTF-8. SystemPath is
// what a call into the system takes: NativePath in UTF-8 (Cp1251ToSystem). ProgramPath is how
// a path the system gives (the current folder, the command line, a file dialog, a link's
// target) is held: in Windows-1251, with what the code page lacks kept (SystemToCp1251), so
// that SystemPath gives back the very name.
std::string SystemPath(std::string_view path);
std::string ProgramPath(std::string_view systemPath);

// Joins name below folder, refusing an absolute name (leading "/" or "\", a drive letter) or a
// ".." that leaves the folder. On refusal answers false and says why in *why.
bool ConfinedJoin(std::string_view folder, std::string_view name, std::string* joined,
                  std::string* why);

// Where path (already confined by name) really leads: every symbolic link of the part that
// exists is followed, the rest is taken as written. False with a reason when that place is
// outside folder (itself resolved the same way) or path ends in a link that leads nowhere,
// since creating the file would then create it wherever the link points.
bool ResolveInside(std::string_view folder, const std::string& path, std::string* resolved,
                   std::string* why);

bool FileExists(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool EnsureFolder(const std::string& path);
// The folder part of a path (up to the last separator), "" when it has none.
std::string FolderOf(std::string_view path);

// The file beside the file at path named as it is with suffix after it: path + suffix while
// that name is no longer than the file system takes (255 bytes of UTF-8 as a rule); else the
// name is cut short where a character ends and followed by "~", sixteen hex digits of a hash
// of the whole name (names alike in their first part stay apart) and suffix. The lock and the
// temporary files of a project are named so, so that a project whose name fills the limit
// still has them.
std::string NameBeside(const std::string& path, std::string_view suffix);

// Writes data to a temporary file beside path, then renames it over path, so a failed or
// interrupted write never leaves a half-written file. The temporary file is new and the
// program's own (never a stale file or a link found under its name); the replacement keeps the
// replaced file's permission bits. A read-only file is not replaced. False with a reason in
// Russian naming the file or its folder (WriteFailureText), errno then at the cause.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* why);
// What a file that is no regular file is, by its mode: "папка", "канал", "символьное
// устройство", ...
std::string KindOfFile(unsigned mode);

// The largest project, plan or settings file the program reads.
inline constexpr std::size_t kMaxReadSize = std::size_t{256} << 20;
// The whole of a regular file, opened without waiting (a FIFO would block for good) and
// refused when it is anything else (a FIFO, a device such as /dev/zero, a folder) or larger
// than limit. False with the reason, naming the file, in *why.
bool ReadFile(const std::string& path, std::string* data, std::string* why = nullptr,
              std::size_t limit = kMaxReadSize);

// The current folder, as the program holds a path (ProgramPath).
std::string CurrentFolder();
// The path in the system's slashes (NativePath), below the current folder when it is relative:
// a file named with its folder.
std::string FullNativePath(std::string_view path);

}  // namespace platform
