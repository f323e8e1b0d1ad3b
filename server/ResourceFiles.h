// Files of project resources in the project's resource folder
// ("<database folder><project id>res/").
//
// Every stored file gets a name the server makes ("<base>XXXXXX.dat", created
// exclusively, so two resources never share a file). A stored name read from
// a record is trusted only as a base name: anything with a folder part, "."
// or ".." is refused, so no record can point the server outside the folder.
//
// The record's fields (stored name, added name, copy source, size) are read
// through core/records/ResourceFields.h.
#pragma once

#include <cstdint>
#include <string>

#include "core/FileHeader.h"
#include "core/Streams.h"
#include "core/records/EnumResources.h"
#include "core/records/ResourceFields.h"

class TServerCore;

// The version written into the common header of every stored resource file.
constexpr uint16_t kResourceFileVersion = 120;

// The path of a stored name inside the project's resource folder; false for
// a name that is empty or is not a plain base name.
bool StoredResourcePath(const TServerCore& server, int32_t projectId, const std::string& storedName,
                        std::string& path);
// Creates the project's resource folder when missing; false with 2128.
bool EnsureResourceFolder(const TServerCore& server, int32_t projectId);
// Creates a new empty file "<base>XXXXXX.dat" in the resource folder (base
// reduced to safe characters); its name in `name`, its path in `path`.
// False with errno kept in `error` (the thread's last error is not set).
bool CreateUniqueResourceFile(const TServerCore& server, int32_t projectId, const std::string& base,
                              std::string& name, std::string& path, int& error);
// Writes the whole of `source` (from its start) into `path` durably: into a
// new file beside it, fsynced, then renamed over it. Nothing of the old file
// changes on failure (false with 2141). `writeLimit` >= 0 makes the write
// fail after that many bytes (tests).
bool ReplaceFileDurably(const std::string& path, TStream& source, int64_t writeLimit = -1);
