// The table cache on its own: the limit of ten idle tables and which one
// goes, reuse, schema upgrades, damaged files, and the server lock.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <thread>

#include "ServerTestUtil.h"
#include "storage/TableIO.h"
#include "storage/TableUndo.h"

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

  void AddRow(int project, const std::string& text) {
    TTableHold t = Cache->Acquire(TServerTable::Bookmarks, project);
    ASSERT_TRUE(t);
    t->Append();
    t->SetFieldValue("URL", "https://example.org/" + text + std::to_string(t->RecordCount()));
    ASSERT_TRUE(Cache->PostRecord(t.Get()));
  }
  // A table's undo log holds nothing to undo: its last sync covers every write.
  static bool UndoLogEmpty(const std::string& path) { return table::UndoLogIdle(path); }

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

// The once-a-second sync a table a step: each step fsyncs one table, in
// the order the round found them waiting; a table written again before its
// turn is synced with that change too; the round's last step closes the
// idle tables kept past the limit.
TEST_F(TableCache, ASyncRoundSyncsOneTableAStep) {
  Cache->SetLimit(2);
  for (int p = 1; p <= 3; ++p) {
    AddRow(p, "first");
    ASSERT_TRUE(Cache->WriteThroughAll());
  }
  ASSERT_EQ(Cache->OpenCount(), 3u);
  const std::vector<std::string> order = Cache->Paths();  // the round's order: front to back
  for (size_t step = 0; step < order.size(); ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    if (step == 1) {
      AddRow(1, "second");  // the last of the round, changed again before its turn
      ASSERT_TRUE(Cache->WriteThroughAll());
      ASSERT_EQ(order.back(), Path(1));
    }
    TIOFaultPlan::ResetCounts();
    const bool more = Cache->SyncStep();
    EXPECT_EQ(more, step + 1 < order.size());
    EXPECT_EQ(TIOFaultPlan::FsyncCount(), 2) << "one table's fsyncs";
    for (size_t i = 0; i < order.size(); ++i)
      if (Cache->IsOpen(order[i])) EXPECT_EQ(UndoLogEmpty(order[i]), i <= step) << order[i];
  }
  EXPECT_FALSE(Cache->HasUnsynced());
  EXPECT_EQ(Cache->OpenCount(), 2u) << "the idle table past the limit went after the round";
  // Nothing waits: a step has nothing to do.
  TIOFaultPlan::ResetCounts();
  EXPECT_FALSE(Cache->SyncStep());
  EXPECT_EQ(TIOFaultPlan::FsyncCount(), 0);
}

// A step whose fsync fails reports it and leaves that table waiting: the
// next round syncs it. The others of the round are not held up.
TEST_F(TableCache, AFailedSyncStepLeavesItsTableForTheNextRound) {
  for (int p = 1; p <= 2; ++p) AddRow(p, "kept");
  ASSERT_TRUE(Cache->WriteThroughAll());
  const std::vector<std::string> order = Cache->Paths();
  TIOFaultPlan::Arm(-1, 1);
  EXPECT_TRUE(Cache->SyncStep());
  TIOFaultPlan::Disarm();
  EXPECT_FALSE(UndoLogEmpty(order[0]));
  EXPECT_FALSE(Cache->SyncStep());
  EXPECT_TRUE(UndoLogEmpty(order[1]));
  EXPECT_TRUE(Cache->HasUnsynced());
  EXPECT_FALSE(Cache->SyncStep());
  EXPECT_TRUE(UndoLogEmpty(order[0]));
  EXPECT_FALSE(Cache->HasUnsynced());
}

// A power loss in the middle of a round: the tables the round has synced
// keep their changes, the others come back as their last sync left them.
// The process dies after one step (its tables never closed); opening the
// files as after a reboot puts back what the undo logs hold.
TEST_F(TableCache, APowerLossInTheMiddleOfARoundKeepsWhatItsStepsSynced) {
  const pid_t child = fork();
  if (child == 0) {
    // Two tables synced with a row each, a second row written through to
    // both, one step of a round (the most recently used table, 2), and the
    // process is gone without closing anything.
    for (int p = 1; p <= 2; ++p) AddRow(p, "before");
    if (!Cache->WriteThroughAll()) _exit(2);
    Cache->SyncAll();
    for (int p = 1; p <= 2; ++p) AddRow(p, "after");
    if (!Cache->WriteThroughAll() || Cache->Paths().front() != Path(2)) _exit(2);
    _exit(Cache->SyncStep() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  table::SetBootIdForTests("a later boot of the machine");
  std::map<int, int32_t> rows;
  for (int p = 1; p <= 2; ++p) {
    TDWTable t;
    ASSERT_TRUE(t.Open(Path(p))) << LastErr().Text;
    rows[p] = t.RecordCount();
    std::string report;
    EXPECT_TRUE(t.CheckIntegrity(report)) << report;
    t.Close();
  }
  table::SetBootIdForTests("");
  EXPECT_EQ(rows[2], 2) << "synced by the step";
  EXPECT_EQ(rows[1], 1) << "back at its last sync";
}

// A table the cache made and wrote through, its process gone before the
// table's first sync and the machine with it: the next start finds the
// empty table it made, not a damaged file to set aside and report.
TEST_F(TableCache, ATableMadeAndNeverSyncedOpensEmptyAfterAPowerLoss) {
  const pid_t child = fork();
  if (child == 0) {
    AddRow(1, "never synced");
    _exit(Cache->WriteThroughAll() && Cache->HasUnsynced() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  Cache.reset();  // this process's own cache never opened the table
  table::SetBootIdForTests("a later boot of the machine");
  TTableCache restarted(Lock, Folder);
  int32_t rows = -1;
  if (TTableHold t = restarted.Acquire(TServerTable::Bookmarks, 1)) rows = t->RecordCount();
  table::SetBootIdForTests("");
  EXPECT_EQ(rows, 0);
  EXPECT_TRUE(restarted.TakeUntoldReplacements().empty());
  EXPECT_FALSE(FileExists(Path(1) + ".bak"));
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
