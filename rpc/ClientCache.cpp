#include "rpc/ClientCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/FileHeader.h"
#include "core/OSettings.h"
#include "core/Streams.h"
#include "platform/Paths.h"
#include "rpc/CacheCloser.h"

// Cache tables are opened without the engine's eager flushing: every flush
// of the engine rewrites the table's order arrays and syncs the file, so
// flushing every few rows makes a large download quadratic. The replica
// flushes on its timer and when it closes the cache; each flush is
// all-or-nothing, so a killed client finds the table as of the last one.
namespace {

constexpr uint16_t kCacheBlockType = 0;

std::string ErrorText() { return LastErr().Text; }

}  // namespace

void CacheTableDefs(TFieldDefs& fields, TIndexDefs& indexes) {
  fields.Add("Id", ftAutoInc, 0);
  fields.Add("Blob", ftBlob, 0);
  indexes.Add("Primary", "Id", ixPrimary);
}

bool OpenCacheTable(const std::string& fileName, std::unique_ptr<TDWTable>& table, const TCacheDefineProc& define,
                    int32_t schemaVersion) {
  table.reset();
  if (fileName.empty()) return false;
  // A close of the file may still be running on the worker.
  WaitForCacheClose(fileName);
  if (FileExists(fileName)) {
    auto opened = std::make_unique<TDWTable>();
    if (opened->Open(fileName)) {
      table = std::move(opened);
    } else {
      SetLastErr(LastErr().Code, 0, fmt::sprintf("Error loading dataset %s (%s)", fileName, ErrorText()));
    }
  }
  if (!table) {
    // Missing or damaged: a fresh, empty table; the server fills it again.
    auto created = std::make_unique<TDWTable>();
    define(created->FieldDefs(), created->IndexDefs());
    // Not waiting for the disk: a project's first visit makes several of
    // these on the GUI thread, and a cache a power loss took is made afresh
    // here the next time, the server filling it again.
    created->SetSyncAtCreate(false);
    if (!created->CreateTable(fileName, schemaVersion)) {
      SetLastErr(LastErr().Code, 0, fmt::sprintf("Error creating dataset %s (%s)", fileName, ErrorText()));
      return false;
    }
    table = std::move(created);
  }
  if (table->SchemaVersion() < schemaVersion) {
    TFieldDefs fields;
    TIndexDefs indexes;
    define(fields, indexes);
    if (!table->Restructure(fields, indexes, schemaVersion)) {
      table.reset();
      return false;
    }
  }
  TouchCacheFile(fileName);
  return true;
}

bool LoadCacheFile(const std::string& fileName, const TGuid& fileType, const TBlockReader& reader) {
  if (fileName.empty() || !FileExists(fileName)) return false;
  bool ok = false;
  try {
    TFileStream file(fileName, TFileStream::OpenRead);
    if (!file.IsOpen()) return false;
    TFileHeader header;
    if (!CheckFileHeader(file, {}, fileType, kCacheFileVersion, header)) return false;
    if (header.Version > kCacheFileVersion) return false;
    // A block that could not be read is a failure (the reader may have run
    // half-way: its owner discards what it read).
    ok = LoadBlock(file, kCacheBlockType, reader);
  } catch (...) {
    ok = false;
  }
  if (ok) TouchCacheFile(fileName);
  return ok;
}

bool SaveCacheFile(const std::string& fileName, const TGuid& fileType, const TBlockWriter& writer) {
  if (fileName.empty()) return false;
  bool ok = false;
  try {
    TFileStream file(fileName, TFileStream::Create, 0600);
    if (!file.IsOpen()) return false;
    WriteFileHeader(file, fileType, kCacheFileVersion, 0);
    ok = SaveBlock(file, kCacheFileVersion, kCacheBlockType, writer);
  } catch (...) {
    ok = false;
  }
  if (!ok) ::unlink(fileName.c_str());
  return ok;
}

bool TouchCacheFile(const std::string& fileName) {
  // Both times set to now; the trim reads the modification time.
  return ::utimensat(AT_FDCWD, fileName.c_str(), nullptr, 0) == 0;
}

std::vector<TClientCacheEntry> ListCacheFiles(const std::string& folder) {
  std::vector<TClientCacheEntry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return entries;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dat") != 0) continue;
    std::string path = JoinPath(folder, name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    TClientCacheEntry entry;
    entry.FileName = path;
    entry.Size = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu);
    entry.LastAccess = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return entries;
}

int TrimCacheFolder(const std::string& folder, int64_t limit) {
  std::vector<TClientCacheEntry> entries = ListCacheFiles(folder);
  int64_t total = 0;
  for (const TClientCacheEntry& e : entries) total += e.Size;
  std::stable_sort(entries.begin(), entries.end(), [](const TClientCacheEntry& a, const TClientCacheEntry& b) {
    return a.LastAccess < b.LastAccess;
  });
  int deleted = 0;
  for (const TClientCacheEntry& e : entries) {
    if (total <= limit) break;
    if (::unlink(e.FileName.c_str()) == 0) {
      total -= e.Size;
      ++deleted;
    }
  }
  return deleted;
}

std::string ClientCacheFolder() { return JoinPath(DataDir(), "Cache"); }

void TrimCacheFolderLater() {
  TSettings settings;
  settings.Load();
  // After the closes handed over last, which still change their files'
  // sizes and times.
  RunAfterCacheCloses([folder = ClientCacheFolder(), limit = settings.CacheLimit] { TrimCacheFolder(folder, limit); });
}
