// The working folder and the files the program writes below it: logs, traces, the scratch
// file. The folder is opened once; a file below it is reached from that descriptor one
// component at a time with no link followed, and what was opened is checked before it is
// used, so neither a name nor a link swapped in between can lead the write elsewhere.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// Takes the current folder as the working folder and opens it (a library does so as it is
// loaded); until then the current folder at the first use is taken.
void OpenWorkFolder();
std::string WorkFolderPath();

// The name below the working folder that name leads to: a relative name, or a full path that
// begins with the working folder's, "\" or "/" between parts; "." dropped and ".." taken
// back, never above the folder. False with the reason in *why.
bool WorkFolderRelative(std::string_view name, std::string* relative, std::string* why);

// Why an open below the working folder failed: refused by its rules (the operator should be
// told), or the system's error (errno).
enum class BelowOutcome { Opened, Outside, ThroughLink, NotRegular, ProgramFile, OwnFile, Failed };

// The folder that holds relative, opened from the working folder's descriptor (missing
// folders created when create), as a descriptor for the opens below; -1 otherwise. A folder
// walked before is not walked again while its name still leads to the same folder.
int OpenFolderOf(const std::string& relative, bool create, BelowOutcome* outcome);

// Opens name in folder (a descriptor from OpenFolderOf): not through a link, close-on-exec,
// without waiting; then what was opened must be a regular file that is no program (no
// execute bit) and, unless ownAllowed, none of the program's own files (by its full path or
// by being the same file). truncate empties it after the checks. -1 otherwise; its status in
// *opened when given.
int OpenFileIn(int folder, const std::string& name, const std::string& fullPath, int flags,
               bool truncate, bool ownAllowed, BelowOutcome* outcome,
               struct stat* opened = nullptr);

// The program's own files (the journal, the settings, the project, the bench file, the
// scratch file): no log or trace may open one of them. A relative path is taken from the
// current folder.
void MarkOwnFile(const std::string& path);
// fullPath (lexically normal) or the file of device and inode is one of them.
bool IsOwnFile(const std::string& fullPath, dev_t device, ino_t inode, nlink_t links);

}  // namespace platform
