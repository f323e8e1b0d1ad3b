// Reading the start-up information answer: the values of its Key=Value
// lines, the server's dates, versions, and where a named file may go in the
// data folder (nowhere else, never as something runnable).
#pragma once

#include <string>
#include <vector>

// The value of the n-th Values line of the key (the first when n <= 1);
// empty when absent.
std::string KvrValue(const std::vector<std::string>& values, const std::string& key, int n = 1);

// Where the file of the n-th line of `key` goes: base is the data folder;
// the line after it, when it is LocalFileDest, names a folder that may only
// be ".\" followed by relative segments of safe names. The file name is the
// address's last segment (without query), which must be a safe name that is
// not executable; ".asp" becomes ".htm". Empty (refused) otherwise.
std::string LocalPathFor(const std::vector<std::string>& values, const std::string& key, int n,
                         const std::string& dataFolder);

// "DDMonYYYY HH:MM:SS" in UTC (English month names, any case) as a local
// date-time; 0 for anything else.
double ParseServerDateTime(const std::string& text);
// The file's last-write time as a local date-time; 0 when it does not exist.
double LocalFileTime(const std::string& path);
// True when "a.b.c.d" (four decimal numbers) is above `own`, compared part
// by part; false for anything that is not four numbers.
bool IsNewerVersion(const std::string& remote, const std::string& own);
// Whether a file name or the first bytes of a file make it something that
// can be run (an executable extension, an ELF or PE header, "#!").
bool IsExecutableName(const std::string& name);
bool IsExecutableContent(const std::string& head);
// Whether the address names a host under ".invalid", which never exists:
// nothing is sent there (not even a name look-up).
bool NamesInvalidHost(const std::string& url);
// A name the data folder may hold: what SafeBaseName keeps unchanged, not
// "." or "..".
bool IsSafeDataName(const std::string& name);
// The last segment of an address's path, after the last "\", "/" or ":",
// without query or fragment.
std::string UrlFileName(const std::string& url);
