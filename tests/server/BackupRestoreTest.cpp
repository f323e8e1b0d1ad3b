// Restoring a backup: the backed-up tables come back row by row, files no
// backup holds are carried across, every session ends and the server keeps
// serving; a backup whose staged table is damaged leaves the old database
// serving with its sessions.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BackupTestUtil.h"
#include "ResourceTestUtil.h"
#include "StreamTestUtil.h"
#include "server/CanonicalDump.h"
#include "server/OBrowserServer.h"
#include "server/ServerErrors.h"
#include "platform/Paths.h"
#include "storage/TableFormat.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"
#include "storage/odwtable.h"
#include "TestFiles.h"

namespace servertest {
namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& data) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << data;
}

class BackupRestoreTest : public StreamTest {
 protected:
  std::string Dump() {
    std::string text;
    OnServer([&] { text = CanonicalDumpText(*Server); });
    return text;
  }
  size_t Sessions() {
    size_t n = 0;
    OnServer([&] { n = Server->SessionCount(); });
    return n;
  }
  std::string Database() { return Server->DatabaseFolder(); }
  // Folders beside the database folder that a restore leaves behind.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> names;
    const fs::path db = fs::path(Database()).parent_path();
    for (const auto& e : fs::directory_iterator(db.parent_path()))
      if (e.path() != db && e.path().filename().string().rfind(db.filename().string(), 0) == 0)
        names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(BackupRestoreTest, ARestoreGivesBackTheBackedUpTablesAndEndsEverySession) {
  std::shared_ptr<TMessageLog> log, otherLog;
  TRecordedSession* admin = LoggedOn(log, true);
  NewSession(&otherLog);
  NewUser("alice");
  OnServer([&] { admin->BackupNow(); });
  ASSERT_TRUE(ErrorsOf(*log).empty());
  const std::string backedUp = Dump();
  ASSERT_NE(backedUp.find("alice"), std::string::npos);

  NewUser("bob");
  // No backup holds these; the restore must not lose them.
  WriteFile(Database() + "Share/shared.txt", "shared");
  WriteFile(Database() + "Billing/2026.log", "billing log");
  ASSERT_NE(Dump(), backedUp);

  int32_t id = 0;
  OnServer([&] {
    ASSERT_EQ(Server->Backups->Count(), 1);
    id = Server->Backups->Items().front()->Id;
  });
  log->Clear();
  OnServer([&] { admin->BackupRestore(id); });
  ASSERT_TRUE(ErrorsOf(*log).empty()) << ErrorsOf(*log)[0].Text;
  // Queued after the restore, so it sees the server after it.
  EXPECT_EQ(Sessions(), 0u);
  const std::string restored = Dump();
  EXPECT_EQ(restored.find("bob"), std::string::npos);
  // Start-up after the restore adds what it adds at every start (the
  // Community project, under folder 1); every other row must be as backed up.
  const auto rows = [](const std::string& dump, bool startupTables) {
    std::vector<std::string> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
      const bool touched = line.rfind("Folders.dat|", 0) == 0 || line.rfind("Projects.dat|", 0) == 0;
      if (touched == startupTables) lines.push_back(line);
    }
    return lines;
  };
  EXPECT_EQ(rows(restored, false), rows(backedUp, false));
  const std::vector<std::string> touched = rows(restored, true);
  for (const std::string& row : rows(backedUp, true))
    if (row.rfind("Folders.dat|FolderID=1|", 0) != 0)
      EXPECT_NE(std::find(touched.begin(), touched.end(), row), touched.end()) << row.substr(0, 60);
  EXPECT_EQ(ReadFile(Database() + "Share/shared.txt"), "shared");
  EXPECT_EQ(ReadFile(Database() + "Billing/2026.log"), "billing log");
  EXPECT_TRUE(Leftovers().empty());

  // Clients reconnect: the server serves the restored database.
  std::shared_ptr<TMessageLog> again;
  TRecordedSession* back = LoggedOn(again, true);
  ASSERT_NE(back, nullptr);
  EXPECT_GT(NewUser("carol"), 0);
  EXPECT_EQ(Sessions(), 1u);
  OnServer([&] { back->BackupNow(); });
  EXPECT_TRUE(ErrorsOf(*again).empty());
}

TEST_F(BackupRestoreTest, ADamagedStagedTableLeavesTheOldDatabaseServing) {
  std::shared_ptr<TMessageLog> log;
  LoggedOn(log, true);
  NewUser("alice");
  OnServer([&] { Server->FlushAllTables(); });
  const std::string users = ReadFile(Database() + "Users.dat");
  ASSERT_GT(users.size(), 200u);

  std::string wrongCount = users;  // the header counts records the table lacks
  const size_t count = table::kHeaderOffset + table::hdr::NumRecords;
  wrongCount[count] = static_cast<char>(wrongCount[count] + 7);
  std::string truncated = users.substr(0, users.size() / 2);
  std::string emptied = users.substr(0, table::kHeaderOffset + sizeof table::kSignature);
  emptied.resize(users.size(), '\0');
  const std::string damaged[] = {wrongCount, truncated, emptied};

  const std::string before = Dump();
  const size_t sessions = Sessions();
  int32_t id = 50;
  for (const std::string& data : damaged) {
    const std::string path = Home + "/crafted" + std::to_string(id) + ".dat";
    TServerBackup summary;
    summary.Id = id;
    ASSERT_TRUE(backuptest::WriteBackupFile(path, summary, {{"Users.dat", data}}));
    bool ok = true;
    TDoErrorRec error;
    OnServer([&] {
      auto backup = std::make_unique<TServerBackup>(summary);
      backup->BackupFile = path;
      Server->Backups->Merge(std::move(backup));
      ok = Server->RestoreDatabase(id);
      error = LastErr();
    });
    EXPECT_FALSE(ok) << id;
    EXPECT_EQ(error.Code, srverr::kRestoreTableDamaged) << error.Text;
    EXPECT_EQ(Sessions(), sessions) << "a refused restore ends no session";
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(Leftovers().empty());
    ++id;
  }
  EXPECT_GT(NewUser("bob"), 0);

  // An unknown backup stops nothing either.
  bool ok = true;
  OnServer([&] {
    ok = Server->RestoreDatabase(99);
    EXPECT_EQ(LastErr().Code, srverr::kBackupUnknown);
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(Sessions(), sessions);
}

// A table the backup puts in place of the copied one takes nothing of the
// crash logs beside the copied one: they describe a later state of the
// same table (here an undo log of a server that died while writing
// through, opened after a reboot), which would be written into the older
// file.
TEST(BackupRestoreStaging, ATableFromTheBackupTakesNoCrashLogOfTheTableItReplaced) {
  const std::string root = JoinPath(TempDir(), "staging-crash-logs");
  fs::remove_all(root);
  const std::string database = root + "/db/", staging = root + "/db.restore/", table = database + "Users.dat";
  fs::create_directories(database);
  auto addRow = [](TDWTable& t, const char* name) {
    t.Append();
    t.SetFieldValue("Name", std::string(name));
    return t.Post();
  };
  {
    TDWTable t;
    t.FieldDefs().Add("ID", ftAutoInc);
    t.FieldDefs().Add("Name", ftString, 20);
    t.IndexDefs().Add("ByName", "Name", ixCaseInsensitive);
    ASSERT_TRUE(t.CreateTable(table, 1));
    ASSERT_TRUE(addRow(t, "backed up one") && addRow(t, "backed up two"));
    ASSERT_TRUE(t.Close());
  }
  const std::string backedUp = ReadFile(table);
  TServerBackup summary;
  summary.Id = 1;
  ASSERT_TRUE(backuptest::WriteBackupFile(root + "/backup.dat", summary, {{"Users.dat", backedUp}}));
  {
    TDWTable t;
    ASSERT_TRUE(t.Open(table));
    ASSERT_TRUE(addRow(t, "synced later"));
    ASSERT_TRUE(t.Close());
  }
  ASSERT_EQ(ReadFile(table).size(), backedUp.size()) << "the later state is meant to be as long";
  // The server dies with a flush written through, not synced.
  pid_t pid = fork();
  if (pid == 0) {
    TDWTable t;
    if (!t.Open(table) || !addRow(t, "written through") || !t.WriteThrough()) _exit(3);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(FileExists(table::UndoPath(table)));

  table::SetBootIdForTests("a later boot of the machine");
  const bool staged = TBackupStore::StageRestore(root + "/backup.dat", database, staging);
  table::SetBootIdForTests("");
  ASSERT_TRUE(staged) << LastErr().Text;
  TDWTable t;
  ASSERT_TRUE(t.Open(staging + "Users.dat")) << LastErr().Text;
  std::string report;
  EXPECT_TRUE(t.CheckIntegrity(report)) << report;
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_TRUE(t.Close());
}

}  // namespace
}  // namespace servertest
