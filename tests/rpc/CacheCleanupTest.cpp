// Deleting the client's cache files: the list of files an earlier run could
// not delete, the one further file of the settings, and clearing the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/RegistryLists.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/CacheCleanup.h"

namespace fs = std::filesystem;

namespace {

// Each test starts with an empty Cache folder under DataDir() and with both registry records
// blank, because the registry would otherwise carry entries from one test into the next. A test
// creates files with CacheFile, stores their paths under kCacheMRUKey or kCacheFileKey, chooses
// with Hold which deletions fail, and runs the clean-up through a TBrowserClient. Pending then
// reads the list back from the registry, so it shows what was really saved.
class CacheCleanup : public testing::Test {
 protected:
  void SetUp() override {
    folder = JoinPath(DataDir(), "Cache");
    fs::remove_all(folder);
    ASSERT_TRUE(ForceDirectories(folder));
    ASSERT_TRUE(SaveMRUList(HKEY_LOCAL_MACHINE, kCacheMRUKey, {}));
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kCacheFileKey, kCacheFileValue, ""));
  }
  // The fault is set through a free function and would outlive the fixture; without this reset, a
  // path held by one test would stay undeletable in the next.
  void TearDown() override { SetCacheDeleteFault({}); }

  std::string CacheFile(const std::string& name) {
    const std::string path = JoinPath(folder, name);
    std::ofstream(path) << "cached";
    return path;
  }
  // Deletions of these paths fail, as for files another program holds open.
  void Hold(std::vector<std::string> paths) {
    // The list is captured by value because the function is called long after Hold has returned.
    // Paths are compared as whole strings, so a held path must be spelled just as the client
    // spells it.
    SetCacheDeleteFault([paths](const std::string& path) {
      return std::find(paths.begin(), paths.end(), path) != paths.end();
    });
  }
  static std::vector<std::string> Pending() {
    std::vector<std::string> list;
    LoadMRUList(HKEY_LOCAL_MACHINE, kCacheMRUKey, list);
    return list;
  }

  std::string folder;
};

}  // namespace

TEST_F(CacheCleanup, AStartDeletesThePendingFilesAndKeepsOnlyThoseStillHeld) {
  const std::string a = CacheFile("a.dat");
  const std::string b = CacheFile("b.dat");
  const std::string c = JoinPath(folder, "c.dat");  // already gone
  ASSERT_TRUE(SaveMRUList(HKEY_LOCAL_MACHINE, kCacheMRUKey, {a, b, c}));
  // The hold must come before the client exists, since its constructor already deletes. Of the
  // three entries only b may stay: a is deleted, and c, which has no file, counts as done.
  Hold({b});
  { TBrowserClient client; }  // construction runs the clean-up
  EXPECT_EQ(Pending(), (std::vector<std::string>{b}));
  EXPECT_FALSE(FileExists(a));
  EXPECT_TRUE(FileExists(b));

  // Once released, the next start deletes it and the list empties.
  SetCacheDeleteFault({});
  TBrowserClient().DeletePendingCacheFiles();
  EXPECT_TRUE(Pending().empty());
  EXPECT_FALSE(FileExists(b));
}

TEST_F(CacheCleanup, OnlyFilesInsideTheCacheFolderAreEverDeleted) {
  const std::string outside = JoinPath(DataDir(), "keep-me.dat");
  std::ofstream(outside) << "not a cache file";
  const std::string inside = CacheFile("x.dat");
  // The first two entries name the same file, directly and by climbing out with "..", so a check
  // that a path merely begins with the folder would let the second through.
  const std::vector<std::string> entries = {
      outside, JoinPath(folder, "../keep-me.dat"), folder, JoinPath(folder, ".."), "relative.dat", inside,
  };
  ASSERT_TRUE(SaveMRUList(HKEY_LOCAL_MACHINE, kCacheMRUKey, entries));
  TBrowserClient client;
  EXPECT_TRUE(FileExists(outside));
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_FALSE(FileExists(inside));
  EXPECT_TRUE(Pending().empty());  // entries naming other places are dropped untouched

  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kCacheFileKey, kCacheFileValue, outside));
  client.DeletePendingCacheFiles();
  EXPECT_TRUE(FileExists(outside));
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, kCacheFileKey, kCacheFileValue), "");
  // This file lies outside the folder that SetUp empties, so the test has to remove it itself.
  fs::remove(outside);
}

TEST_F(CacheCleanup, TheFurtherCacheFileIsDeletedOrKeptForTheNextStart) {
  // The client is built before the setting is written, so its constructor finds nothing to do and
  // the explicit calls below do the work.
  TBrowserClient client;
  const std::string file = CacheFile("single.dat");
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kCacheFileKey, kCacheFileValue, file));
  Hold({file});
  client.DeletePendingCacheFiles();
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, kCacheFileKey, kCacheFileValue), file);

  SetCacheDeleteFault({});
  client.DeletePendingCacheFiles();
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, kCacheFileKey, kCacheFileValue), "");
}

TEST_F(CacheCleanup, ClearCacheDeletesEveryCacheFileAndRemembersThoseItCouldNot) {
  TBrowserClient client;
  // Saved after construction, as the constructor would already drop this entry for a file that
  // does not exist, and the replacement of the list would go untested.
  ASSERT_TRUE(SaveMRUList(HKEY_LOCAL_MACHINE, kCacheMRUKey, {JoinPath(folder, "old.dat")}));
  const std::string plain = CacheFile("SRV93{GUID}12bmark.dat");
  const std::string upper = CacheFile("SRV93{GUID}folders.DAT");
  const std::string held = CacheFile("SRV93{GUID}3chat.dat");
  const std::string other = CacheFile("notes.txt");
  // A directory whose name ends in .dat matches by name but is no file, so it must survive and
  // must not be remembered as a failed deletion.
  ASSERT_TRUE(ForceDirectories(JoinPath(folder, "folder.dat")));
  Hold({held});

  client.ClearCache();
  EXPECT_FALSE(FileExists(plain));
  EXPECT_FALSE(FileExists(upper));
  EXPECT_TRUE(FileExists(held));
  EXPECT_TRUE(FileExists(other));
  EXPECT_TRUE(DirectoryExists(JoinPath(folder, "folder.dat")));
  EXPECT_EQ(Pending(), (std::vector<std::string>{held}));  // the old list is replaced

  // The next start deletes what is no longer held.
  SetCacheDeleteFault({});
  TBrowserClient next;
  EXPECT_FALSE(FileExists(held));
  EXPECT_TRUE(Pending().empty());
}

TEST_F(CacheCleanup, ClearingAMissingCacheFolderRemembersNothing) {
  fs::remove_all(folder);
  TBrowserClient client;
  // Even with no folder to search, ClearCache must overwrite the stored list, or this stale entry
  // would remain.
  ASSERT_TRUE(SaveMRUList(HKEY_LOCAL_MACHINE, kCacheMRUKey, {JoinPath(folder, "old.dat")}));
  client.ClearCache();
  EXPECT_TRUE(Pending().empty());
}
