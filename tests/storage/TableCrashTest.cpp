// Crash consistency of the table engine: a child process that flushes in a
// loop is killed with SIGKILL at random moments, and the I/O layer fails
// writes after N bytes or the Nth fsync. Every time the table must reopen,
// pass the integrity check and hold exactly the rows of a completed flush.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "storage/TableIO.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"
#include "tests/storage/CrashChildRun.h"
#include "tests/storage/TableTestUtil.h"
#include "tests/storage/helper/CrashWorkload.h"

using namespace tabletest;

namespace {

// A table of `generations` kept in a copy `base`; `after` is one more.
void MakeBaseCopy(const std::string& path, const std::string& base, crashload::TModel& model,
                  crashload::TModel& after, int32_t generations) {
  MakeBase(path, model, generations);
  WriteFileBytes(base, ReadFileBytes(path));
  after = model;
  after.Apply(generations + 1);
}

}  // namespace

// Kills children that flush in `mode` at random moments; every time the
// table must hold the last flush the child reported, or the one after it.
void KillAtRandomMoments(const char* mode) {

  std::string path = TablePath(), errFile = TablePath(".stderr");
  crashload::TModel model;
  MakeBase(path, model, 0);
  std::mt19937 rng(20240611);
  int kills = 0;
  for (int round = 0; round < 80 && kills < 60; ++round) {
    // Mostly kill while it works through its loop; now and then already
    // while it opens (and perhaps rolls back a journal).
    int status = 0;
    int32_t reported = KillChildAtRandom(path, model.Gen, errFile, mode, round % 5 == 0, rng, status);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, code " << WEXITSTATUS(status) << ": "
                                     << ReadFileBytes(errFile);
    ++kills;
    while (model.Gen < reported) model.Apply(model.Gen + 1);
    ExpectCompletedFlush(path, model);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GE(kills, 50);
  EXPECT_GT(model.Gen, 50) << "the children should have completed many flushes";
}

TEST(TableCrash, SigkillAtRandomMomentsLeavesTheLastCompletedFlush) { KillAtRandomMoments(""); }

// Flushes written through without waiting for the disk are just as safe
// from the death of the process.
TEST(TableCrash, SigkillLeavesTheLastFlushWrittenThrough) { KillAtRandomMoments("through"); }

// A power loss may leave any mixture of what was written since the last
// sync; the open after the restart brings back exactly the synced state.
// With `syncMidway` the process syncs after two of its four generations and
// goes on: the undo log it emptied at that sync takes the new period's
// images, and nothing of the period before may come back from it.
void PowerLossRounds(bool syncMidway) {
  std::string path = TablePath(), atSyncCopy = TablePath(".atsync");
  std::mt19937 rng(7201);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    crashload::TModel synced;
    MakeBase(path, synced, 3);
    WriteFileBytes(atSyncCopy, ReadFileBytes(path));
    // The process writes four more generations through and dies.
    pid_t pid = fork();
    if (pid == 0) {
      TDWTable t;
      int32_t rows = static_cast<int32_t>(synced.Rows.size());
      crashload::TModel model = synced;
      if (!t.Open(path)) _exit(3);
      for (int32_t g = 4; g <= 7; ++g) {
        if (!crashload::ApplyToTable(t, g, rows) || !t.WriteThrough()) _exit(4);
        model.Apply(g);
        rows = static_cast<int32_t>(model.Rows.size());
        if (syncMidway && g == 5) {
          if (!t.Sync()) _exit(5);
          WriteFileBytes(atSyncCopy, ReadFileBytes(path));
        }
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (syncMidway)
      for (int32_t g = 4; g <= 5; ++g) synced.Apply(g);
    std::string atSync = ReadFileBytes(atSyncCopy);
    ASSERT_TRUE(FileExists(table::UndoPath(path)));
    std::string written = ReadFileBytes(path);
    ASSERT_NE(written, atSync);
    // Round 0 loses nothing; the others keep a random choice of blocks.
    std::string disk = written;
    if (round > 0) {
      size_t blocks = written.size() / table::kBlockSize, syncedBlocks = atSync.size() / table::kBlockSize;
      size_t kept = syncedBlocks + rng() % (blocks - syncedBlocks + 1);
      disk.resize(kept * table::kBlockSize);
      for (size_t b = 0; b < kept; ++b) {
        if (rng() % 2) continue;
        if (b < syncedBlocks)
          disk.replace(b * table::kBlockSize, table::kBlockSize, atSync, b * table::kBlockSize, table::kBlockSize);
        else
          disk.replace(b * table::kBlockSize, table::kBlockSize, std::string(table::kBlockSize, '\0'));
      }
    }
    {
      // In place: the undo log names the file it belongs to.
      int fd = open(path.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(pwrite(fd, disk.data(), disk.size(), 0), static_cast<ssize_t>(disk.size()));
      ASSERT_EQ(ftruncate(fd, static_cast<off_t>(disk.size())), 0);
      close(fd);
    }
    crashload::TModel expected = synced;
    if (round == 0) {
      for (int32_t g = expected.Gen + 1; g <= 7; ++g) expected.Apply(g);
    } else {
      table::SetBootIdForTests("a later boot of the machine");
    }
    TDWTable t;
    bool opened = t.Open(path);
    table::SetBootIdForTests("");
    ASSERT_TRUE(opened) << LastErr().Text;
    EXPECT_EQ(Integrity(t), "");
    EXPECT_EQ(crashload::Compare(t, expected), "");
    EXPECT_FALSE(FileExists(table::UndoPath(path)));
    ASSERT_TRUE(t.Close());
  }
}

TEST(TableCrash, PowerLossBringsBackTheLastSync) { PowerLossRounds(false); }
TEST(TableCrash, PowerLossAfterASyncBringsBackThatSyncNotTheOneBefore) { PowerLossRounds(true); }

// A table made and never synced since: whatever its process had written
// through, after the death of the process (or a power loss on top of it)
// it opens as a table, never as a damaged file set aside as ".bak".
TEST(TableCrash, ATableNeverSyncedSinceItWasMadeOpensAfterACrash) {
  enum TDisk { kAsWritten, kFirstBlockOnly };
  struct TCase {
    const char* Name;
    int32_t Generations;  // written through by the process before it dies
    bool PowerLoss;
    TDisk Disk;           // what of the unsynced writes reached the disk
  } cases[] = {
      {"made, nothing written, the process killed", 0, false, kAsWritten},
      {"written through, the process killed", 3, false, kAsWritten},
      {"written through, then a power loss", 3, true, kAsWritten},
      {"written through, a power loss that kept only the first block", 3, true, kFirstBlockOnly},
  };
  const std::string path = TablePath();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::string& left : {path, path + ".bak", table::UndoPath(path), table::JournalPath(path)})
      ::unlink(left.c_str());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      TDWTable t;
      crashload::Define(t);
      if (!t.CreateTable(path, 1)) _exit(3);
      int32_t rows = 0;
      for (int32_t g = 1; g <= c.Generations; ++g) {
        if (!crashload::ApplyToTable(t, g, rows) || !t.WriteThrough()) _exit(4);
        rows = t.RecordCount();
      }
      if (write(ready[1], "r", 1) != 1) _exit(5);
      for (;;) pause();  // killed before any sync
    }
    close(ready[1]);
    char signal = 0;
    const bool readied = read(ready[0], &signal, 1) == 1;
    close(ready[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(readied) << "the child failed, status " << status;
    if (c.Disk == kFirstBlockOnly) {
      ASSERT_EQ(truncate(path.c_str(), table::kBlockSize), 0);
    }

    crashload::TModel expected;
    if (c.PowerLoss) {
      table::SetBootIdForTests("a later boot of the machine");
    } else {
      for (int32_t g = 1; g <= c.Generations; ++g) expected.Apply(g);
    }
    ClearLastErr();
    TDWTable t;
    const bool opened = t.Open(path);
    table::SetBootIdForTests("");
    EXPECT_TRUE(opened) << LastErr().Text;
    if (!opened) continue;
    EXPECT_EQ(LastErr().Code, 0) << LastErr().Text;
    EXPECT_EQ(t.FieldDefs().Count(), 3) << "the definitions it was made with";
    EXPECT_EQ(Integrity(t), "");
    EXPECT_EQ(crashload::Compare(t, expected), "");
    EXPECT_FALSE(FileExists(path + ".bak"));
    EXPECT_FALSE(FileExists(table::UndoPath(path)));
    ASSERT_TRUE(t.Close());
  }
}

// A sync of a busy table whose logging ahead fails (a full disk) has made
// the table durable all the same: it succeeds with the log emptied, and
// the next flush logs what it overwrites itself, so a power loss after it
// still brings back exactly that sync.
TEST(TableCrash, ASyncThatCannotLogAheadLeavesTheNextFlushSafe) {
  const std::string path = TablePath();
  pid_t pid = fork();
  if (pid == 0) {
    TDWTable t;
    DefineSample(t);
    if (!t.CreateTable(path, 1)) _exit(3);
    for (const char* name : {"synced one", "synced two"})
      if (!AddRow(t, name) || !t.WriteThrough()) _exit(4);
    TIOFaultPlan::Arm(0, 0);
    const bool synced = t.Sync();
    TIOFaultPlan::Disarm();
    if (!synced) _exit(5);
    if (ReadFileBytes(table::UndoPath(path)).size() != 0) _exit(6);
    if (!AddRow(t, "lost") || !t.WriteThrough()) _exit(7);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  table::SetBootIdForTests("a later boot of the machine");
  TDWTable t;
  const bool opened = t.Open(path);
  table::SetBootIdForTests("");
  ASSERT_TRUE(opened) << LastErr().Text;
  EXPECT_EQ(Integrity(t), "");
  EXPECT_EQ(t.RecordCount(), 2);
  ASSERT_TRUE(t.Close());
}

// Every point of a flush at which a write can fail: the flush (`flush`, of
// a table `prepare` opened and changed) reports it, and the table reopens
// holding `before`; every other time the flush is retried once the fault is
// gone and completes, holding `after`. `points` are write budgets to try
// beside a spread over the flush's whole size.
void SweepWriteFailures(const std::string& path, const std::function<void(TDWTable&)>& prepare,
                        bool (TDWTable::*flush)(), std::vector<int64_t> points, int spread,
                        const crashload::TModel& before, const crashload::TModel& after) {
  int64_t total = 0;
  {
    TDWTable t;
    prepare(t);
    TIOFaultPlan::ResetCounts();
    ASSERT_TRUE((t.*flush)());
    total = TIOFaultPlan::BytesWritten();
  }
  ASSERT_GT(total, 4096);
  for (int64_t& p : points) p = p < 0 ? total + p : p;
  for (int64_t p = 0; p < total; p += total / spread + 1) points.push_back(p);
  for (size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE("write budget " + std::to_string(points[i]));
    bool retry = i % 2 == 1;
    {
      TDWTable t;
      prepare(t);
      TIOFaultPlan::Arm(points[i], 0);
      EXPECT_FALSE((t.*flush)());
      uint16_t code = LastErr().Code;
      EXPECT_TRUE(code == 6010 || code == 6011 || code == 6013 || code == 6014) << code;
      if (retry) {
        TIOFaultPlan::Disarm();
        EXPECT_TRUE((t.*flush)()) << LastErr().Text;
      }
      EXPECT_EQ(t.Close(), retry);  // without the retry the closing flush fails too
      TIOFaultPlan::Disarm();
    }
    TDWTable t;
    ASSERT_TRUE(t.Open(path)) << LastErr().Text;
    EXPECT_EQ(Integrity(t), "");
    EXPECT_EQ(crashload::Compare(t, retry ? after : before), "");
  }
}

// Both for a table's first flush and for one that reuses the journal an
// earlier flush of the open table left in place (committed by zeroing a
// byte of its head, cut or grown to the new flush's size).
TEST(TableCrashIO, WriteFailureAtAnyByteRollsBack) {
  std::string path = TablePath(), base = TablePath(".base");
  crashload::TModel model, after;
  MakeBaseCopy(path, base, model, after, 6);
  crashload::TModel second = after;
  second.Apply(8);
  for (bool reuse : {false, true}) {
    SCOPED_TRACE(reuse ? "a flush reusing the journal" : "the first flush");
    auto prepare = [&](TDWTable& t) {
      WriteFileBytes(path, ReadFileBytes(base));
      ASSERT_TRUE(t.Open(path));
      ASSERT_TRUE(crashload::ApplyToTable(t, 7, static_cast<int32_t>(model.Rows.size())));
      if (!reuse) return;
      ASSERT_TRUE(t.WriteThrough());
      ASSERT_TRUE(FileExists(table::JournalPath(path)));
      ASSERT_TRUE(crashload::ApplyToTable(t, 8, static_cast<int32_t>(after.Rows.size())));
    };
    if (reuse)
      SweepWriteFailures(path, prepare, &TDWTable::WriteThrough, {0, 1, 47, 48, -49, -48, -1}, 29, after, second);
    else
      SweepWriteFailures(path, prepare, &TDWTable::Flush, {0, 1, 47, 48, 4095, 4096, 4104, -4097, -1}, 23, model,
                         after);
  }
}

TEST(TableCrashIO, FsyncFailureRollsBack) {
  std::string path = TablePath(), base = TablePath(".base");
  crashload::TModel model, after;
  MakeBaseCopy(path, base, model, after, 4);
  int fsyncs = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("failing fsync " + std::to_string(nth));
    WriteFileBytes(path, ReadFileBytes(base));
    {
      TDWTable t;
      ASSERT_TRUE(t.Open(path));
      ASSERT_TRUE(crashload::ApplyToTable(t, 5, static_cast<int32_t>(model.Rows.size())));
      TIOFaultPlan::ResetCounts();
      TIOFaultPlan::Arm(-1, nth);
      bool flushed = t.Flush();
      fsyncs = TIOFaultPlan::FsyncCount();
      if (flushed) {
        // Past the last fsync of a flush: every one has been tried.
        TIOFaultPlan::Disarm();
        EXPECT_GT(nth, 3);
        break;
      }
      EXPECT_EQ(LastErr().Code, 6010);
      TIOFaultPlan::Arm(-1, 1);  // the closing flush fails as well
      t.Close();
      TIOFaultPlan::Disarm();
    }
    TDWTable t;
    ASSERT_TRUE(t.Open(path)) << LastErr().Text;
    EXPECT_EQ(Integrity(t), "");
    std::string diff = crashload::Compare(t, model);
    // Once the journal is gone the flush has happened; only the folder's
    // fsync after it failed.
    if (!diff.empty()) {
      EXPECT_EQ(crashload::Compare(t, after), "") << diff;
    }
  }
  EXPECT_GE(fsyncs, 4);
}
