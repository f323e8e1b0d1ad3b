// TBrowserClient's deletion of cache files (the pending list and ClearCache).
#include "rpc/CacheCleanup.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/RegistryLists.h"
#include "core/TextCase.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/CacheCloser.h"

namespace fs = std::filesystem;

namespace {

// Held while the hook itself runs in FaultFor, not only while it is read, so a hook that calls
// SetCacheDeleteFault would deadlock on this non-recursive mutex.
std::mutex gFaultLock;
TCacheDeleteFault gFault;

bool FaultFor(const std::string& path) {
  std::lock_guard<std::mutex> lock(gFaultLock);
  return gFault && gFault(path);
}

// True when the file is gone afterwards (also when it was never there).
bool DeleteCacheFile(const std::string& path) {
  std::error_code ec;
  // Looks at the entry itself, not at a link's target, so a dangling link still counts as present
  // and goes on to be removed.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) return true;
  if (FaultFor(path)) return false;
  fs::remove(path, ec);
  return !ec;
}

}  // namespace

void SetCacheDeleteFault(TCacheDeleteFault fault) {
  std::lock_guard<std::mutex> lock(gFaultLock);
  gFault = std::move(fault);
}

// For the folder /d/Cache, the path /d/Cache/../x.dat normalises to /d/x.dat, whose parent /d does
// not match; /d/Cache/sub/a.dat fails too. The folder must come without a trailing separator,
// because normalising keeps it and the comparison would then fail.
bool IsInCacheFolder(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty()) return false;
  const fs::path file = fs::path(path).lexically_normal();
  const fs::path name = file.filename();
  if (name.empty() || name == "." || name == "..") return false;
  return file.parent_path() == fs::path(folder).lexically_normal();
}

void TBrowserClient::DeletePendingCacheFiles() {
  const std::string folder = GetCacheFolder();
  std::vector<std::string> pending;
  if (LoadMRUList(HKEY_LOCAL_MACHINE, kCacheMRUKey, pending)) {
    std::vector<std::string> left;
    for (const std::string& path : pending)
      if (IsInCacheFolder(folder, path) && !DeleteCacheFile(path)) left.push_back(path);
    // Written back only on a change: an entry leaves the list once its file is gone or when it
    // lies outside the folder.
    if (left != pending) SaveMRUList(HKEY_LOCAL_MACHINE, kCacheMRUKey, left);
  }
  const std::string file = ReadRegString(HKEY_LOCAL_MACHINE, kCacheFileKey, kCacheFileValue);
  if (!file.empty()) {
    // Kept when it is still there, so that the next start tries again.
    if (!IsInCacheFolder(folder, file) || DeleteCacheFile(file))
      WriteRegString(HKEY_LOCAL_MACHINE, kCacheFileKey, kCacheFileValue, "");
  }
}

void TBrowserClient::ClearCache() {
  WaitForCacheCloses();  // a file closing on the worker would come back
  const std::string folder = GetCacheFolder();
  std::vector<std::string> failed;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || !SameText(path.extension().string(), ".dat")) continue;
    if (!DeleteCacheFile(path.string())) failed.push_back(path.string());
  }
  // Replaces the whole list, so a run without failures empties it and DeletePendingCacheFiles
  // finds nothing there to retry.
  SaveMRUList(HKEY_LOCAL_MACHINE, kCacheMRUKey, failed);
}
