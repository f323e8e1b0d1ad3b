// Temporary and unique files, file copies, shortcuts and the program's own
// version.
//
// The temporary folder is TempDir() inside the data folder, so every process
// with its own data folder (every test run) has its own. Names that come
// from outside (records, peers) are reduced to their last path component
// before they name a file there, so they cannot point outside the folder.
// Routines report failure by an empty result or false; none throws.
// Paths carry no trailing "/".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string GetProgramDir();  // the program file's folder

// A new empty file in the temporary folder whose name begins with the
// prefix (its first 32 characters, path separators made "_"), e.g.
// "KVR3fZk9q.tmp".
std::string NewTempFileName(std::string_view prefix);
// A new empty file "name.ext" in the temporary folder, or "name1.ext",
// "name2.ext", ... when that exists (created exclusively, owner-only).
std::string CreateUniqueTempFile(std::string_view name);
// The same beside the given path, in the path's own folder.
std::string CreateUniqueFile(std::string_view path);
// A new empty hidden file in the path's own folder, ".<name>.XXXXXX" made
// unique (the name cut short enough for the folder to take it), created
// exclusively with the mode: a whole new content for the path is written
// there and renamed onto it only once complete, so a failure leaves an
// existing file as it was. Empty with the errno in `error` when the folder
// takes no new file.
std::string CreateHiddenFileBeside(const std::string& path, unsigned mode, int& error);
// Why an existing file at the path cannot be replaced by one written beside
// it (a folder, or a file the user may not write); false when it can, or
// when nothing is there.
bool ReplaceRefusal(const std::string& path, int& error);
// A new folder "name", or "name1", "name2", ... in the temporary folder.
std::string CreateUniqueTempDir(std::string_view name);

// Copies the whole file (the target created or replaced). False when either
// file cannot be opened, a read or write fails, or both name the same file.
bool CopyFileStreamed(const std::string& source, const std::string& target);
// A safe file base name made of a title (shortcuts, saved pages, proposed
// names): no path separators or control characters, no leading dots, at
// most 100 bytes; "Untitled" when nothing is left.
std::string SafeBaseName(const std::string& title);
// Not empty after trimming and free of / \ | < > * ? " : [ ].
bool IsValidFileName(std::string_view text);

// A shortcut here is a symbolic link: its target, relative targets taken
// from the link's folder; empty when the path is not a link.
std::string ResolveShellLink(const std::string& path);
// The URL= value of the [InternetShortcut] section of a ".url" file; empty
// when the file is missing, larger than 64 KB or has none.
std::string ResolveInternetShortcut(const std::string& path);
// The same from the file's text.
bool InternetShortcutURL(std::string_view iniText, std::string& url);

// True when the program file lies on a network file system (NFS, SMB/CIFS and the like).
bool RunsFromNetworkDrive();
bool IsOnNetworkFileSystem(const std::string& path);

struct TFixedFileInfo {
  uint16_t FileVersion[4] = {};  // major, minor, release, build
  uint16_t ProductVersion[4] = {};
  uint32_t Flags = 0, FlagsMask = 0;
  uint32_t OS = 0;  // 0: this platform
  uint32_t FileType = 0, FileSubtype = 0;  // 1: an application
};
// Only the program file carries version information here; false for any other file.
bool GetFixedFileInfo(const std::string& path, TFixedFileInfo& info);
// "v1.0.0 b7" with the locale's decimal separator, or "Unknown".
std::string ProgramVersionText();
