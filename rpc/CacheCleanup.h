// Deleting the client's cache files: all of them on request (ClearCache), and
// at every start those an earlier run could not delete.
//
// A file that cannot be deleted (held open by another program) is
// remembered in the machine-wide history list of kCacheMRUKey and tried again
// at the next start. Only files inside the cache folder are ever deleted: an
// entry naming anything else is dropped from the list untouched.
#pragma once

#include <functional>
#include <string>

constexpr const char* kCacheMRUKey = "Software\\Orbelle.Hub\\Corvallumen Browser\\1.0\\MRU\\Cache";
// One further file to delete, under the program's settings key.
constexpr const char* kCacheFileKey = "Software\\Orbelle.Hub\\Corvallumen Browser\\1.0";
constexpr const char* kCacheFileValue = "CacheFile";

// Tests: a fault hook that makes the deletion of a file fail when it returns
// true for its path (empty: no faults).
using TCacheDeleteFault = std::function<bool(const std::string& path)>;
void SetCacheDeleteFault(TCacheDeleteFault fault);

// Whether `path` names a file directly inside `folder` (compared lexically).
bool IsInCacheFolder(const std::string& folder, const std::string& path);
