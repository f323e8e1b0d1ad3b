// Where the program finds things on disk.
//
// "The program's folder" holds read-only files shipped with the program (the
// build puts them beside build/corvallumen). "The data folder" holds
// everything the program writes, renames or deletes: trace log, bookmark page,
// registry files, database folder, backups, shares, cache and temporary work
// folders. The data folder is the per-user XDG data folder unless the
// environment variable CORVALLUMEN_HOME names another (tests always do).
//
// Paths are UTF-8 byte strings without a trailing "/".
#pragma once

#include <string>

std::string ProgramFilePath();  // full path of the running executable
std::string ProgramDir();       // folder of the running executable
std::string DataDir();          // created (mode 0700) when missing
std::string TempDir();          // DataDir()/tmp, created when missing
// DataDir()/Kept edits, created when missing: the edited copies kept for
// the user when their edit could not go back to its project. Nothing of the
// program ever clears it (tmp/ is temporary work).
std::string KeptEditsDir();

std::string JoinPath(const std::string& folder, const std::string& name);
std::string ExtractFileName(const std::string& path);  // after the last "/"
std::string ExtractFileDir(const std::string& path);   // before the last "/"
// The path with its extension (the last "." of the file name and what follows)
// replaced by `ext`; a name without an extension gets `ext` appended.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path, unsigned mode = 0700);
