// Backups after a crash. A table whose process died in the middle of a
// flush is rolled back to its last completed flush when the server starts,
// so a backup taken before anyone opens it holds that flush and restores
// into a fresh folder; a table that cannot be read fails the backup with a
// status line naming it, never "completed".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ResourceTestUtil.h"
#include "StreamTestUtil.h"
#include "TestFiles.h"
#include "server/OBrowserServer.h"
#include "server/ServerErrors.h"
#include "storage/TableFormat.h"
#include "storage/TableIO.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"
#include "tests/storage/helper/CrashWorkload.h"

namespace servertest {
namespace {

namespace fs = std::filesystem;

void PutFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// The table and whatever a crash or a failed open left beside it.
void RemoveTableFiles(const std::string& path) {
  for (const std::string& file : {path, path + ".bak", table::JournalPath(path), table::UndoPath(path)})
    ::unlink(file.c_str());
}

// A table of the crash workload at `path` holding generations 1 to `gens`.
crashload::TModel MakeCrashTable(const std::string& path, int32_t gens) {
  crashload::TModel model;
  TDWTable t;
  crashload::Define(t);
  EXPECT_TRUE(t.CreateTable(path, 1)) << LastErr().Text;
  for (int32_t g = 1; g <= gens; ++g) {
    EXPECT_TRUE(crashload::ApplyToTable(t, g, static_cast<int32_t>(model.Rows.size())));
    model.Apply(g);
  }
  EXPECT_TRUE(t.Close());
  return model;
}

// Empty when the table at `path` opens, passes the integrity check and
// holds exactly the model's rows; otherwise what is wrong.
std::string TableDiffers(const std::string& path, const crashload::TModel& model) {
  TDWTable t;
  if (!t.Open(path)) return "does not open: " + LastErr().Text;
  std::string report;
  if (!t.CheckIntegrity(report, false)) return "damaged: " + report;
  const std::string diff = crashload::Compare(t, model);
  t.Close();
  return diff;
}

// The crash test's child applying generation `gen` + 1 to the table and
// dying once its flush has written `bytes`; waitpid's status.
int RunChildDyingInFlush(const std::string& path, int32_t gen, int64_t bytes) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string genText = std::to_string(gen), bytesText = std::to_string(bytes);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    execl(CV_TABLE_CRASH_CHILD, CV_TABLE_CRASH_CHILD, path.c_str(), genText.c_str(), "die-at", bytesText.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

class BackupAfterCrashTest : public StreamTest {
 protected:
  static bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }
  int32_t BackupCount() {
    int32_t n = 0;
    OnServer([&] { n = Server->Backups->Count(); });
    return n;
  }
};

TEST_F(BackupAfterCrashTest, ATableKilledInAFlushIsBackedUpAtItsLastFlushAfterARestart) {
  const std::string database = Server->DatabaseFolder();
  const std::string path = database + "900BM.dat";  // a project's table nobody opens
  StopServer();
  const int32_t gens = 6;
  const crashload::TModel lastFlush = MakeCrashTable(path, gens);
  crashload::TModel next = lastFlush;
  next.Apply(gens + 1);
  const std::string base = ReadFile(path);
  ASSERT_FALSE(base.empty());

  // What the flush of the next generation writes in all (a copy, in process).
  int64_t total = 0;
  {
    const std::string copy = Home + "/measure.dat";
    PutFile(copy, base);
    TDWTable t;
    ASSERT_TRUE(t.Open(copy)) << LastErr().Text;
    ASSERT_TRUE(crashload::ApplyToTable(t, gens + 1, static_cast<int32_t>(lastFlush.Rows.size())));
    TIOFaultPlan::ResetCounts();
    ASSERT_TRUE(t.Flush()) << LastErr().Text;
    total = TIOFaultPlan::BytesWritten();
    ASSERT_TRUE(t.Close());
    RemoveTableFiles(copy);
  }
  ASSERT_GT(total, table::kBlockSize);

  // The child dies at points spread over that flush until one leaves the
  // file itself in no completed state: only its journal takes it back.
  bool midFlush = false;
  for (int step = 1; step < 10 && !midFlush; ++step) {
    RemoveTableFiles(path);
    PutFile(path, base);
    const int status = RunChildDyingInFlush(path, gens, total * step / 10);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the child failed before its flush";
      continue;  // the flush needed no more than that
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::string asIs = Home + "/asis.dat";
    RemoveTableFiles(asIs);
    PutFile(asIs, ReadFile(path));
    midFlush = !TableDiffers(asIs, lastFlush).empty() && !TableDiffers(asIs, next).empty();
    RemoveTableFiles(asIs);
  }
  ASSERT_TRUE(midFlush) << "no death in the flush left the file between two flushes";
  ASSERT_TRUE(fs::exists(table::JournalPath(path)));

  // The restart takes the table back before anything can read it.
  StartServer();
  EXPECT_FALSE(fs::exists(table::JournalPath(path)));
  EXPECT_FALSE(fs::exists(table::UndoPath(path)));
  const std::string rolledBack = ReadFile(path);

  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn(log, true);
  OnServer([&] { admin->BackupNow(); });
  ASSERT_TRUE(ErrorsOf(*log).empty()) << ErrorsOf(*log)[0].Text;
  EXPECT_TRUE(AnyContains(StatusTexts(), "completed"));
  std::string backupFile;
  OnServer([&] {
    ASSERT_EQ(Server->Backups->Count(), 1);
    backupFile = Server->Backups->Items().back()->BackupFile;
  });
  EXPECT_EQ(ReadFile(path), rolledBack) << "nobody opened the table since the start";

  // Restored into a fresh folder, the table holds every row of its last flush.
  const std::string fresh = Home + "/fresh/", staging = Home + "/fresh.restore/";
  fs::create_directories(fresh);
  ASSERT_TRUE(TBrowserServer::StageRestore(backupFile, fresh, staging)) << LastErr().Code << " " << LastErr().Text;
  EXPECT_EQ(TableDiffers(staging + "900BM.dat", lastFlush), "");
}

TEST_F(BackupAfterCrashTest, AnUnreadableTableFailsTheBackupNamingIt) {
  const std::string path = Server->DatabaseFolder() + "901BM.dat";
  MakeCrashTable(path, 4);
  const std::string good = ReadFile(path);
  ASSERT_GT(good.size(), 2u * table::kBlockSize);

  std::string wrongCount = good;  // the header counts records the table lacks
  const size_t count = table::kHeaderOffset + table::hdr::NumRecords;
  wrongCount[count] = static_cast<char>(wrongCount[count] + 7);
  std::string emptied = good.substr(0, table::kHeaderOffset + sizeof table::kSignature);
  emptied.resize(good.size(), '\0');
  const struct {
    const char* Name;
    std::string Data;
  } cases[] = {
      {"a wrong record count", wrongCount},
      {"cut to half its blocks", good.substr(0, good.size() / table::kBlockSize / 2 * table::kBlockSize)},
      {"cut inside a block", good.substr(0, good.size() - 100)},
      {"all but its signature zeroed", emptied},
  };

  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn(log, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RemoveTableFiles(path);
    PutFile(path, c.Data);
    OnServer([&] { Server->StatusLines.Clear(); });
    log->Clear();
    OnServer([&] { admin->BackupNow(); });
    const std::vector<TDoErrorRec> errors = ErrorsOf(*log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, srverr::kBackupTableUnreadable);
    EXPECT_NE(errors[0].Text.find("\"901BM.dat\""), std::string::npos) << errors[0].Text;
    const std::vector<std::string> status = StatusTexts();
    EXPECT_TRUE(AnyContains(status, "the table \"901BM.dat\" cannot be read"));
    EXPECT_FALSE(AnyContains(status, "completed"));
    EXPECT_EQ(BackupCount(), 0);
    for (const auto& e : fs::directory_iterator(JoinPath(Home, "Backup.QDL/")))
      ADD_FAILURE() << "left in the backup folder: " << e.path().filename();
  }

  // Put right, the table is backed up again.
  RemoveTableFiles(path);
  PutFile(path, good);
  log->Clear();
  OnServer([&] { admin->BackupNow(); });
  EXPECT_TRUE(ErrorsOf(*log).empty());
  EXPECT_EQ(BackupCount(), 1);
}

// A table left beside a journal that does not open at start is reported
// then, and no backup takes it while it stays so.
TEST_F(BackupAfterCrashTest, ACrashedTableThatDoesNotOpenIsReportedAtStartAndFailsTheBackup) {
  const std::string path = Server->DatabaseFolder() + "902BM.dat";
  StopServer();
  MakeCrashTable(path, 3);
  std::string damaged = ReadFile(path);
  damaged.resize(damaged.size() - 100);
  PutFile(path, damaged);
  PutFile(table::JournalPath(path), "what a crash left of a journal");

  StartServer();
  EXPECT_TRUE(AnyContains(StatusTexts(), "902BM.dat could not be taken back to its last flush"));
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn(log, true);
  OnServer([&] { admin->BackupNow(); });
  const std::vector<TDoErrorRec> errors = ErrorsOf(*log);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, srverr::kBackupTableUnreadable);
  EXPECT_NE(errors[0].Text.find("\"902BM.dat\""), std::string::npos) << errors[0].Text;
  EXPECT_EQ(BackupCount(), 0);
}

// A table held while the backup runs stays open: it is checked through the
// open table (a second open would meet its lock) and taken.
TEST_F(BackupAfterCrashTest, ATableInUseDuringTheBackupIsCheckedAndTaken) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn(log, true);
  OnServer([&] {
    TTableHold users = Server->Table(TServerTable::Users);
    ASSERT_TRUE(users);
    admin->BackupNow();
  });
  EXPECT_TRUE(ErrorsOf(*log).empty()) << ErrorsOf(*log)[0].Text;
  EXPECT_EQ(BackupCount(), 1);
}

}  // namespace
}  // namespace servertest
