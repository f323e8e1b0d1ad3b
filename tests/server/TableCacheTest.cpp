// The table cache on its own: the limit of ten idle tables and which one
// goes, reuse, schema upgrades, damaged files, and the server lock.
#include <fstream>
#include <thread>

#include "ServerTestUtil.h"

using namespace servertest;

namespace {

class TableCache : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = JoinPath(FreshDataFolder(), "db/");
    ForceDirectories(Folder);
    Cache = std::make_unique<TTableCache>(Lock, Folder);
  }
  std::string Path(int project) { return TablePath(Folder, TServerTable::Bookmarks, project); }
  bool OtherThreadCanLock() {
    bool got = false;
    std::thread([&] {
      got = Lock.try_lock();
      if (got) Lock.unlock();
    }).join();
    return got;
  }

  std::recursive_mutex Lock;
  std::string Folder;
  std::unique_ptr<TTableCache> Cache;
};

TEST_F(TableCache, TenIdleTablesStayOpenAndTheLeastRecentlyUsedGoesFirst) {
  for (int p = 1; p <= 11; ++p) {
    TTableHold t = Cache->Acquire(TServerTable::Bookmarks, p);
    ASSERT_TRUE(t);
  }
  EXPECT_EQ(Cache->OpenCount(), 10u);
  EXPECT_FALSE(Cache->IsOpen(Path(1)));
  EXPECT_TRUE(Cache->IsOpen(Path(2)));
  EXPECT_EQ(Cache->Paths().front(), Path(11));

  // Taking an open one again moves it to the front without opening a file.
  uint64_t misses = Cache->Misses();
  { TTableHold again = Cache->Acquire(TServerTable::Bookmarks, 2); }
  EXPECT_EQ(Cache->Misses(), misses);
  EXPECT_EQ(Cache->Paths().front(), Path(2));
  { TTableHold next = Cache->Acquire(TServerTable::Bookmarks, 12); }
  EXPECT_FALSE(Cache->IsOpen(Path(3)));  // the oldest idle one now
  EXPECT_TRUE(Cache->IsOpen(Path(2)));
}

TEST_F(TableCache, TablesInUseAreNeverClosed) {
  std::vector<TTableHold> held;
  for (int p = 1; p <= 11; ++p) held.push_back(Cache->Acquire(TServerTable::Bookmarks, p));
  EXPECT_EQ(Cache->OpenCount(), 11u);
  EXPECT_EQ(Cache->UseCountOf(Path(5)), 1);
  held.clear();
  { TTableHold t = Cache->Acquire(TServerTable::Bookmarks, 12); }
  EXPECT_EQ(Cache->OpenCount(), 11u);  // only one went
  EXPECT_FALSE(Cache->IsOpen(Path(1)));
}

// A table whose written-through change waits for its sync is not idle:
// closing it would fsync it while requests wait. It stays open past the
// limit and goes once the sync has run.
TEST_F(TableCache, TablesWaitingForTheirSyncStayOpenUntilItHasRun) {
  for (int p = 1; p <= 10; ++p) {
    TTableHold t = Cache->Acquire(TServerTable::Bookmarks, p);
    ASSERT_TRUE(t);
    t->Append();
    t->SetFieldValue("URL", "https://example.org/" + std::to_string(p));
    ASSERT_TRUE(Cache->PostRecord(t.Get()));
  }
  ASSERT_TRUE(Cache->WriteThroughAll());
  ASSERT_TRUE(Cache->HasUnsynced());
  { TTableHold t = Cache->Acquire(TServerTable::Bookmarks, 11); }
  EXPECT_EQ(Cache->OpenCount(), 11u);
  EXPECT_TRUE(Cache->IsOpen(Path(1)));
  Cache->SyncAll();
  EXPECT_FALSE(Cache->HasUnsynced());
  EXPECT_EQ(Cache->OpenCount(), 10u);
  EXPECT_FALSE(Cache->IsOpen(Path(1))) << "the least recently used goes first";
  // Reopened, it still holds what was written.
  TTableHold t = Cache->Acquire(TServerTable::Bookmarks, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->RecordCount(), 1);
}

TEST_F(TableCache, HoldingATableHoldsTheLockAndNullReleasesNothing) {
  EXPECT_TRUE(OtherThreadCanLock());
  {
    TTableHold outer = Cache->Acquire(TServerTable::Config);
    TTableHold inner = Cache->Acquire(TServerTable::Config);  // nested: counted twice
    EXPECT_EQ(Cache->UseCountOf(Folder + "Config.dat"), 2);
    EXPECT_FALSE(OtherThreadCanLock());
    inner.Release();
    EXPECT_FALSE(OtherThreadCanLock());
  }
  EXPECT_TRUE(OtherThreadCanLock());
  TDWDataSet* none = nullptr;
  Cache->ReleaseTable(none);
  EXPECT_TRUE(OtherThreadCanLock());
  EXPECT_EQ(Cache->UseCountOf(Folder + "Config.dat"), 0);
}

TEST_F(TableCache, OlderSchemasAreRestructuredAndNewerOnesKept) {
  struct Case {
    int32_t Stored;
    int32_t After;
  };
  for (Case c : {Case{5, 6}, Case{7, 7}}) {
    std::string path = Folder + "v" + std::to_string(c.Stored) + ".dat";
    {
      TDWTable t;
      TableSpec(TServerTable::Config).Schema(t.FieldDefs(), t.IndexDefs());
      ASSERT_TRUE(t.CreateTable(path, c.Stored));
      t.Append();
      t.SetFieldValue("BlobID", 3);
      ASSERT_TRUE(t.Post());
    }
    TDWDataSet* table = nullptr;
    ASSERT_TRUE(Cache->OpenTable(path, 6, TableSpec(TServerTable::Config).Schema, table));
    EXPECT_EQ(table->SchemaVersion(), c.After);
    EXPECT_EQ(table->RecordCount(), 1);
    Cache->ReleaseTable(table);
  }
}

TEST_F(TableCache, ADamagedFileIsSetAsideAndReplacedByAnEmptyTable) {
  std::vector<TDoErrorRec> reported;
  SetThreadErrorHandler([&](const TDoErrorRec& rec) { reported.push_back(rec); });
  std::string path = Folder + "Config.dat";
  std::ofstream(path, std::ios::binary) << std::string(5000, 'x');
  {
    TTableHold t = Cache->Acquire(TServerTable::Config);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->RecordCount(), 0);
  }
  SetThreadErrorHandler(nullptr);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported[0].Text.rfind("Error loading dataset " + path + " (", 0), 0u) << reported[0].Text;
  EXPECT_TRUE(FileExists(path + ".bak"));
}

}  // namespace
