// The client's cache files: the cache tables of the replicas (one table
// file per replica and project) and the whole-file caches (one versioned
// block behind the common data-file header), and the trimming of the cache
// folder to its size limit.
//
// Where: the "Cache" folder of the data folder (mode 0700), never beside the
// program. A cache only ever speeds up what the server has already allowed:
// its rows are shown after the server accepted the enumeration.
//
// LastAccess: kept by the program itself, not by the file system's access
// time (which mounts often do not keep): every open, load or save of a cache
// file sets its modification time to now (TouchCacheFile), and the trim
// orders the files by that time. A table written to while open gets it from
// the writes as well.
//
// Damage: a cache table that does not open is recreated empty (its rows come
// again from the server); a whole-file cache that does not read is treated as
// absent. Neither ever stops a download.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Guid.h"
#include "core/VersionedRecord.h"
#include "storage/odwtable.h"

constexpr int32_t kCacheSchemaVersion = 5;
constexpr uint16_t kCacheFileVersion = 120;

// File types of the whole-file caches.
inline constexpr TGuid kFileTypeChatCache{0x45727B2C, 0xB5A9, 0x4C12, {0xA2, 0xA4, 0x43, 0x2C, 0xB4, 0x59, 0x83, 0x80}};
inline constexpr TGuid kFileTypeBlockedUrlCache{0x55D2E880, 0xC897, 0x11D5, {0x8A, 0xD3, 0x00, 0x40, 0x05, 0x69, 0xA2, 0x70}};

using TCacheDefineProc = std::function<void(TFieldDefs& fields, TIndexDefs& indexes)>;

// The definitions every cache table has: "Id" (autoincrement), "Blob";
// index "Primary" on "Id".
void CacheTableDefs(TFieldDefs& fields, TIndexDefs& indexes);

// Opens the table file, creating it when it is missing or does not open
// (last error "Error loading dataset %s (%s)" is left for the failed open),
// and restructures a table of a lower schema version, keeping its rows.
// False (table null) for an empty name, a failed create ("Error creating
// dataset %s (%s)") or a failed restructure.
bool OpenCacheTable(const std::string& fileName, std::unique_ptr<TDWTable>& table,
                    const TCacheDefineProc& define = CacheTableDefs, int32_t schemaVersion = kCacheSchemaVersion);

// Reads a whole-file cache: the header (this file type, version up to 120),
// then one block of type 0 handed to reader. False when the name is empty,
// the file is missing, foreign or newer, or its block could not be read.
bool LoadCacheFile(const std::string& fileName, const TGuid& fileType, const TBlockReader& reader);
// Writes (replaces) a whole-file cache. False when the name is empty or the
// file could not be written; a half-written file is removed.
bool SaveCacheFile(const std::string& fileName, const TGuid& fileType, const TBlockWriter& writer);

// One file found while trimming.
struct TClientCacheEntry {
  std::string FileName;    // folder and name
  uint32_t Size = 0;       // the low 32 bits of the file's size
  int64_t LastAccess = 0;  // nanoseconds since 1970, as TouchCacheFile set it
};

// Marks a cache file as used now (see LastAccess above); false when it is missing.
bool TouchCacheFile(const std::string& fileName);
// The "*.dat" files of a folder, in no particular order.
std::vector<TClientCacheEntry> ListCacheFiles(const std::string& folder);
// Deletes the least recently used files of the folder while their total is
// above the limit; a file that cannot be deleted keeps counting. Returns the
// number of files deleted.
int TrimCacheFolder(const std::string& folder, int64_t limit);
// The client's cache folder ("Cache" in the data folder), trimmed to the
// settings value "CacheLimit" on the cache closer's worker once the closes
// handed over so far have ended (rpc/CacheCloser.h). Run on detach.
void TrimCacheFolderLater();
// "Cache" in the data folder (no trailing separator); not created here.
std::string ClientCacheFolder();
