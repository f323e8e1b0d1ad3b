// Database backups: BackupNow and the backup file, the day's file names,
// retention, the backup list stream, deletion, the schedule and the checks
// of a restore; refusals for non-administrators.
#include <fmt/printf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "BackupTestUtil.h"
#include "ResourceTestUtil.h"
#include "StreamTestUtil.h"
#include "core/Compress.h"
#include "core/FileHeader.h"
#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"
#include "server/TableFileChecks.h"
#include "storage/TableIO.h"
#include "TestFiles.h"

namespace servertest {
namespace {

namespace fs = std::filesystem;

// Creates or truncates the file. The parent folder must already exist, since an ofstream makes no
// folders and nothing here reports a failed open. An empty text still leaves an empty file, which
// is enough to occupy a file name.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Returns a day number with the time of day as its fraction, so std::floor gives that day's
// midnight and 1.0 / 24 is one hour. The default of noon keeps a date well away from either
// midnight. A date that fails to encode is reported as a test failure and comes back as 0.
double LocalDate(int year, int month, int day, int hour = 12) {
  TDateFields f;
  f.Year = year;
  f.Month = month;
  f.Day = day;
  f.Hour = hour;
  double out = 0;
  EXPECT_TRUE(TryEncodeDateTime(f, out));
  return out;
}

// Reads the file front to back from a single stream: file header, summary block, then archive.
// Each step starts where the one before stopped, so the order cannot change. The names come back
// in archive order, which callers rely on, and `summary` is filled on the way.
std::vector<std::string> EntryNames(const std::string& path, TServerBackup& summary) {
  std::vector<std::string> names;
  TFileStream file(path, TFileStream::OpenRead);
  TFileHeader header;
  EXPECT_TRUE(CheckFileHeader(file, "", kFileTypeBackup, 120, header));
  EXPECT_EQ(header.Version, 120);
  EXPECT_TRUE(LoadBlock(file, TServerBackup::Tag, [&](TStream& s, uint16_t v) { summary.ReadFromStream(s, v); }));
  TCompressFiles archive;
  EXPECT_TRUE(archive.Open(file));
  for (int i = 0; i < archive.Count(); ++i) names.push_back(archive.Items(i)->Name);
  return names;
}

// Tests here check two records of a backup side by side: the files in the backup folder and the
// server's own list of them. A backup that fails, or is purged or deleted, has to leave both in
// agreement.
class BackupTest : public StreamTest {
 protected:
  // Ends in a slash, so callers append a file name directly.
  std::string BackupFolder() const { return JoinPath(Home, "Backup.QDL/"); }
  // Clears the log first, so both the returned messages and a later ErrorsOf on the same log cover
  // this call alone. Anything a test still needs from an earlier call must be read before the next
  // Run.
  std::vector<TMessage> Run(TMessageLog& log, const std::function<void()>& call) {
    log.Clear();
    OnServer(call);
    return log.All();
  }
  // Lists whatever is in the folder, not just finished backups, so a forgotten ".part" file breaks
  // an exact comparison. Directory order is unspecified, hence the sort. Within one day it also
  // puts backups in number order, because the number always has two digits.
  std::vector<std::string> BackupFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(BackupFolder())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Counts the entries in the server's list, not the files on disk. The list is read inside
  // OnServer, like other server state in these tests.
  int32_t BackupCount() {
    int32_t n = 0;
    OnServer([&] { n = Server->Backups->Count(); });
    return n;
  }
};

// Plants files that must be taken and files that must be skipped, runs one backup, then checks its
// name, summary, entries and list entry.
TEST_F(BackupTest, BackupNowWritesTheDatabaseFolderIntoTodaysFile) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn(log, true);
  ForceDirectories(DbFolder() + "Project7");
  ForceDirectories(DbFolder() + ".hidden");
  // These bytes are only the letter b, yet the backup is expected to take the file without an
  // error: a .dat file in a project folder is packed even when its content is no table.
  WriteText(DbFolder() + "Project7/Bookmarks.dat", std::string(3000, 'b'));
  WriteText(DbFolder() + ".hidden/Skip.dat", "x");
  WriteText(DbFolder() + "Project7/notes.txt", "not a table");
  WriteText(DbFolder() + "folio.txt", "folio");
  WriteText(DbFolder() + "billing.txt", "billing");

  auto sent = Run(*log, [&] { admin->BackupNow(); });
  EXPECT_TRUE(ErrorsOf(*log).empty());

  double local = 0;
  OnServer([&] { local = Server->Clock.Local(); });
  // A folder that does not exist holds no names, so this yields the first name of the day, the one
  // the backup just made must have used.
  const std::string name = TBrowserServer::NextBackupFileName("/nonexistent/", local);
  ASSERT_EQ(BackupFiles(), std::vector<std::string>{name}) << "no temporary file is left behind";
  const std::string path = BackupFolder() + name;

  TServerBackup summary;
  std::vector<std::string> names = EntryNames(path, summary);
  EXPECT_EQ(summary.Size, fs::file_size(path)) << "the summary is rewritten with the size";
  EXPECT_EQ(summary.Origin, boUser);
  EXPECT_EQ(summary.UserId, admin->User->Id);
  EXPECT_EQ(summary.Id, 1);
  // Top-level tables first, then the subfolders' tables, then the two lists.
  ASSERT_GE(names.size(), 4u);
  EXPECT_NE(std::find(names.begin(), names.end(), "Users.dat"), names.end());
  // Entries in subfolders are stored with a backslash, whatever separator the platform uses, so a
  // search for "Project7/Bookmarks.dat" would find nothing.
  EXPECT_NE(std::find(names.begin(), names.end(), "Project7\\Bookmarks.dat"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), ".hidden\\Skip.dat"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "Project7\\notes.txt"), names.end());
  EXPECT_EQ(names[names.size() - 2], "folio.txt");
  EXPECT_EQ(names.back(), "billing.txt");
  for (const std::string& n : names) EXPECT_FALSE(n == "db.lck");

  OnServer([&] {
    ASSERT_EQ(Server->Backups->Count(), 1);
    EXPECT_EQ(Server->Backups->GetItem(0)->BackupFile, path);
    EXPECT_EQ(Server->Backups->GetItem(0)->Size, summary.Size);
  });
  // The file the server wrote passes its own restore checks.
  EXPECT_TRUE(TBrowserServer::CheckBackupFile(path)) << LastErr().Text;
  // A second backup the same day takes the next number.
  Run(*log, [&] { admin->BackupNow(); });
  // Only the number of files is checked here; the numbering itself is covered by
  // FileNamesOfTheDay.
  EXPECT_EQ(BackupFiles().size(), 2u);
}

TEST_F(BackupTest, ABackupFileThatCannotBeCreatedLeavesTheServerAbleToBackUp) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn(log, true);
  double local = 0;
  OnServer([&] { local = Server->Clock.Local(); });
  const std::string name = TBrowserServer::NextBackupFileName(BackupFolder(), local);
  // A folder of that name blocks the file, because a directory cannot be opened for writing. The
  // backup is written under the ".part" name first, so this stops it at its first step.
  ForceDirectories(BackupFolder() + name + ".part");  // the temporary file cannot be created
  Run(*log, [&] { admin->BackupNow(); });
  auto errors = ErrorsOf(*log);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, srverr::kBackupFileNotCreated);
  // rfind with position 0 is a prefix test. Only the text up to the carriage return is fixed here;
  // what follows it is left open.
  EXPECT_EQ(errors[0].Text.rfind("Could not create backup file \"" + BackupFolder() + name + "\"\r", 0), 0u)
      << errors[0].Text;
  EXPECT_EQ(BackupCount(), 0);
  EXPECT_FALSE(fs::exists(BackupFolder() + name));

  // fs::remove also deletes an empty directory, which clears the way again.
  fs::remove(BackupFolder() + name + ".part");
  Run(*log, [&] { admin->BackupNow(); });
  EXPECT_TRUE(ErrorsOf(*log).empty());
  // The failed attempt must not use up a number: the retry gets the very name that was refused
  // before. The exact match also shows that no ".part" file remains.
  EXPECT_EQ(BackupFiles(), std::vector<std::string>{name});
  EXPECT_EQ(BackupCount(), 1);
}

// A disk that fills (or fails) while the archive is written: not "a file
// that cannot be added" but a backup that fails, its partial file gone, the
// older backups as they were; the next backup holds every table.
TEST_F(BackupTest, ABackupThatCannotBeWrittenWholeFailsAndKeepsTheOlderOnes) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn(log, true);
  Run(*log, [&] { admin->BackupNow(); });
  ASSERT_TRUE(ErrorsOf(*log).empty());
  // Names and bytes of the first backup are kept as the reference that each failed attempt below
  // must leave untouched.
  const std::vector<std::string> older = BackupFiles();
  ASSERT_EQ(older.size(), 1u);
  const std::string olderBytes = ReadFile(BackupFolder() + older[0]);
  std::vector<std::string> tables;
  for (const auto& e : fs::directory_iterator(DbFolder()))
    if (e.path().extension() == ".dat" && tablefiles::IsTableFile(e.path().string()))
      tables.push_back(e.path().filename().string());
  // Guards the last loop of the test, which would pass without checking anything if no table had
  // been found.
  ASSERT_GE(tables.size(), 5u);

  struct TFault {
    int Error;
    const char* Text;
  };
  for (const TFault& fault : {TFault{ENOSPC, "No space left on device"}, TFault{EIO, "Input/output error"}}) {
    SCOPED_TRACE(fault.Text);
    Run(*log, [&] {
      Server->FlushAllTables();  // every table on disk first: what fails is the archive
      // The limit comes from the size of the earlier backup, so the write breaks off partway
      // through the archive: with 40000 bytes before, it would be 20000. Arming and disarming
      // within one server call keeps the fault away from the server's other writes.
      TIOFaultPlan::Arm(static_cast<int64_t>(olderBytes.size() / 2), 0, fault.Error);  // room for half of it
      admin->BackupNow();
      TIOFaultPlan::Disarm();
    });
    const std::vector<TDoErrorRec> errors = ErrorsOf(*log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, srverr::kBackupNotCompleted);
    EXPECT_NE(errors[0].Text.find(fault.Text), std::string::npos) << errors[0].Text;
    EXPECT_EQ(BackupFiles(), older) << "no partial file is left";
    EXPECT_EQ(ReadFile(BackupFolder() + older[0]), olderBytes);
    EXPECT_EQ(BackupCount(), 1);
  }
  // Run clears the session's log but not the status lines, so these cover the whole test so far:
  // one "completed" from the first backup and one error line for each of the two faults.
  const std::vector<std::string> status = StatusTexts();
  EXPECT_EQ(std::count_if(status.begin(), status.end(), [](const std::string& t) { return t.find("completed") != std::string::npos; }), 1);
  EXPECT_EQ(std::count_if(status.begin(), status.end(), [](const std::string& t) { return t.rfind("Error 7921: ", 0) == 0; }), 2);

  Run(*log, [&] { admin->BackupNow(); });
  EXPECT_TRUE(ErrorsOf(*log).empty());
  std::vector<std::string> files = BackupFiles();
  // Both backups are from the same day and the list is sorted, so files[1] is the newer one.
  ASSERT_EQ(files.size(), 2u);
  TServerBackup summary;
  const std::vector<std::string> names = EntryNames(BackupFolder() + files[1], summary);
  for (const std::string& table : tables) EXPECT_NE(std::find(names.begin(), names.end(), table), names.end()) << table;
}

TEST_F(BackupTest, FileNamesOfTheDay) {
  const std::string folder = JoinPath(Home, "names/");
  ForceDirectories(folder);
  // An empty Expected means that no name is left for that day.
  struct TCase {
    double Local;
    std::vector<std::string> Existing;
    std::string Expected;
  };
  std::vector<std::string> all;
  // Numbers 00 to 99 make 100 names, which is all that two digits allow in a day.
  for (int n = 0; n <= 99; ++n) all.push_back(fmt::sprintf("05Mar2027%02d.dat", n));
  // The lowest free number wins, not the one after the highest: with only 01 present the answer is
  // 00. A later hour stays on the same day, while another day's file or a ".part" file takes up no
  // number.
  const TCase cases[] = {
      {LocalDate(2027, 3, 5), {}, "05Mar202700.dat"},
      {LocalDate(2027, 3, 5, 23), {"05Mar202700.dat", "05Mar202701.dat"}, "05Mar202702.dat"},
      {LocalDate(2027, 3, 5), {"05Mar202701.dat"}, "05Mar202700.dat"},
      {LocalDate(2027, 3, 5), {"04Mar202700.dat", "05Mar202700.dat.part"}, "05Mar202700.dat"},
      {LocalDate(2026, 12, 31), {}, "31Dec202600.dat"},
      {LocalDate(2027, 3, 5), all, ""},  // the 101st of the day
  };
  for (const TCase& c : cases) {
    // Each case starts from an empty folder, or the files of the case before would count as taken
    // names.
    fs::remove_all(folder);
    ForceDirectories(folder);
    for (const std::string& f : c.Existing) WriteText(folder + f, "");
    EXPECT_EQ(TBrowserServer::NextBackupFileName(folder, c.Local), c.Expected) << c.Expected;
  }
}

TEST_F(BackupTest, TheHundredAndFirstBackupOfADayFailsWith2153AndPurgesNothing) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn(log, true);
  double local = 0;
  OnServer([&] {
    local = Server->Clock.Local();
    Server->BackupConfig->KeepDays = 7;
  });
  Run(*log, [&] { admin->BackupNow(); });
  ASSERT_EQ(BackupCount(), 1);
  // Only the entry in the server's list is aged. The file keeps today's name and so still occupies
  // number 00.
  OnServer([&] { Server->Backups->GetItem(0)->Time -= 30; });  // a month old
  // Day, month and year take 2 + 3 + 4 = 9 characters, as in "05Mar2027"; the two-digit number
  // follows.
  const std::string day = TBrowserServer::NextBackupFileName("/nonexistent/", local).substr(0, 9);
  // Starts at 1 because the real backup already holds 00. Together they use up all 100 names of
  // the day.
  for (int n = 1; n <= 99; ++n) WriteText(BackupFolder() + fmt::sprintf("%s%02d.dat", day, n), "");

  Run(*log, [&] { admin->BackupNow(); });
  auto errors = ErrorsOf(*log);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, srverr::kBackupNoFileName);
  EXPECT_EQ(errors[0].Text, "Cannot find a suitable filename for database backup today");
  EXPECT_EQ(BackupCount(), 1) << "a failing backup deletes no old backup";
  EXPECT_TRUE(fs::exists(BackupFolder() + day + "00.dat"));

  // The server can make the next backup once a name is free again.
  fs::remove(BackupFolder() + day + "57.dat");
  // 57 is now the only free name, so the backup has to land there. The count stays at 1 because
  // the new backup is added and the aged one purged.
  Run(*log, [&] { admin->BackupNow(); });
  EXPECT_TRUE(ErrorsOf(*log).empty());
  EXPECT_TRUE(fs::exists(BackupFolder() + day + "57.dat"));
  EXPECT_FALSE(fs::exists(BackupFolder() + day + "00.dat")) << "the month-old backup is purged after success";
  EXPECT_EQ(BackupCount(), 1);
}

TEST_F(BackupTest, RetentionComparesInOneTimeBase) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn(log, true);
  // Local time runs 10 hours ahead of UTC: the local midnight is what counts.
  const double localNow = LocalDate(2027, 3, 12, 5);  // 05:00 local
  OnServer([&] {
    // The lambdas stay in the server's clock after this call returns, so they capture the time by
    // value.
    Server->Clock.LocalNow = [=] { return localNow; };
    Server->Clock.UtcNow = [=] { return localNow - 10.0 / 24; };
    Server->BackupConfig->KeepDays = 7;
  });
  for (int i = 0; i < 3; ++i) Run(*log, [&] { admin->BackupNow(); });
  ASSERT_EQ(BackupCount(), 3);
  // Local midnight of 12 March is 14:00 UTC on 11 March, and seven days earlier is 14:00 UTC on 4
  // March. Mixing the time bases would show: a cutoff at UTC midnight (4 March 00:00) would keep
  // all three backups, and an unconverted local midnight (5 March 00:00) would purge all three.
  const double localMidnightUtc = std::floor(localNow) - 10.0 / 24;
  OnServer([&] {
    Server->Backups->GetItem(0)->Time = localMidnightUtc - 7 - 1.0 / 1440;  // just before: purged
    Server->Backups->GetItem(1)->Time = localMidnightUtc - 7;               // "not later than": purged
    Server->Backups->GetItem(2)->Time = localMidnightUtc - 7 + 1.0 / 1440;  // kept
  });
  Run(*log, [&] { admin->BackupNow(); });
  OnServer([&] {
    ASSERT_EQ(Server->Backups->Count(), 2);
    EXPECT_EQ(Server->Backups->GetItem(0)->Id, 3);
    EXPECT_EQ(Server->Backups->GetItem(1)->Id, 4);
  });
  // The new file is number 03 although 00 and 01 are gone in the end: its name was chosen while
  // they were still there, before the purge.
  EXPECT_EQ(BackupFiles(), (std::vector<std::string>{"12Mar202702.dat", "12Mar202703.dat"}));
}

TEST_F(BackupTest, BackupEnumSendsTheListTwentyAStep) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn(log, true);
  OnServer([&] {
    for (int i = 1; i <= 45; ++i) {
      // Leaves a hole in the ids: 44 backups with ids from 1 to 45.
      if (i == 7) continue;
      auto b = std::make_unique<TServerBackup>();
      b->Id = i;
      b->Time = 46000 + i;
      Server->Backups->Merge(std::move(b));
    }
  });
  log->Clear();
  OnServer([&] { admin->BackupEnum(9); });
  auto all = Drive(admin, *log, 9, chBackups);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].Code, 0x1400 | chBackups);
  // The header gives the range of ids, 1 to 45, not the number of backups, which is 44.
  EXPECT_EQ(HeaderOf(all[0].Text), std::make_pair(1, 45));
  auto chunks = Chunks(all, chBackups);
  ASSERT_EQ(chunks.size(), 3u);
  std::vector<int32_t> ids;
  std::vector<size_t> sizes;
  for (const TMessage& c : chunks) {
    auto list = ListOf<TServerBackups>(c.Text);
    sizes.push_back(list->Count());
    for (int i = 0; i < list->Count(); ++i) ids.push_back(list->GetItem(i)->Id);
  }
  // Steps are filled by backups, not by id ranges: 20 + 20 + 4 = 44. Counting ids instead would
  // put only 19 in the first step, because 7 is missing.
  EXPECT_EQ(sizes, (std::vector<size_t>{20, 20, 4}));
  EXPECT_EQ(ids.size(), 44u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 7), 0);
  bool gapSent = false;
  // The missing id has to be announced in a message of its own as the range 7 to 7; just leaving
  // it out of the chunks is not enough.
  for (const TMessage& m : all)
    if ((m.Code & 0xFF00) == 0x1500 && RangesOf(m.Text) == TRanges{{7, 7}}) gapSent = true;
  EXPECT_TRUE(gapSent);
}

TEST_F(BackupTest, DeleteAndRestoreOfUnknownBackupsAndDeleteOfAKnownOne) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn(log, true);
  Run(*log, [&] { admin->BackupNow(); });
  ASSERT_EQ(BackupFiles().size(), 1u);
  const std::string path = BackupFolder() + BackupFiles()[0];
  size_t sessions = 0;
  OnServer([&] { sessions = Server->SessionCount(); });

  struct TCase {
    std::function<void()> Call;
    uint16_t Code;
    std::string Text;
  };
  // Both calls answer with the same text, so only the error code tells a refused restore from a
  // refused deletion.
  const TCase cases[] = {
      {[&] { admin->BackupRestore(99); }, srverr::kBackupUnknown, "This backup does not exist"},
      {[&] { admin->BackupDelete(99); }, srverr::kBackupDeleteUnknown, "This backup does not exist"},
  };
  for (const TCase& c : cases) {
    Run(*log, c.Call);
    auto errors = ErrorsOf(*log);
    ASSERT_EQ(errors.size(), 1u) << c.Text;
    EXPECT_EQ(errors[0].Code, c.Code);
    EXPECT_EQ(errors[0].Text, c.Text);
  }
  OnServer([&] { EXPECT_EQ(Server->SessionCount(), sessions) << "a refused restore ends no session"; });
  EXPECT_TRUE(fs::exists(path));

  // The first backup on a fresh server has id 1, as the first test checks. Deleting it must remove
  // both the file and the list entry.
  Run(*log, [&] { admin->BackupDelete(1); });
  EXPECT_TRUE(ErrorsOf(*log).empty());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(BackupCount(), 0);
}

TEST_F(BackupTest, TheRestoreCheckRefusesEntriesThatLeaveTheDatabaseFolder) {
  const std::string folder = JoinPath(Home, "crafted/");
  ForceDirectories(folder);
  struct TCase {
    std::string Entry;
    bool Accepted;
  };
  // What counts is a whole path component of "..", with either slash: "a..b.dat" passes because
  // its dots are inside a name. A leading slash or a drive letter is refused too, and so is
  // "Project3\..", even though it leads no further than the database folder itself.
  const TCase cases[] = {
      {"Users.dat", true},         {"Project3\\Bookmarks.dat", true}, {"a..b.dat", true},
      {"..\\Users.dat", false},    {"../Users.dat", false},           {"Project3\\..\\..\\x.dat", false},
      {"\\etc\\passwd", false},    {"/etc/passwd", false},            {"C:\\x.dat", false},
      {"Project3\\..", false},     {"", false},
  };
  TServerBackup summary;
  summary.Id = 4;
  for (const TCase& c : cases) {
    const std::string path = folder + "b.dat";
    // A harmless entry comes first, so a check that stopped after the first entry would wrongly
    // accept the refused cases.
    ASSERT_TRUE(backuptest::WriteBackupFile(path, summary, {{"Groups.dat", "g"}, {c.Entry, "data"}}));
    EXPECT_EQ(TBrowserServer::CheckBackupFile(path), c.Accepted) << c.Entry;
    // The empty name must be refused as well, but its error code is left open.
    if (!c.Accepted && !c.Entry.empty()) EXPECT_EQ(LastErr().Code, srverr::kBackupEntryUnsafe) << c.Entry;
  }
}

TEST_F(BackupTest, ScheduleUpdateReachesEverySessionAndMovesTheNextTime) {
  std::shared_ptr<TMessageLog> adminLog, otherLog;
  TRecordedSession* admin = LoggedOn(adminLog, true);
  LoggedOn(otherLog, false);
  TServerBackupConfig schedule;
  schedule.BackupDays = 0x7F;
  // A time of day is a fraction of a day: 3.0 / 24 = 0.125 is 03:00.
  schedule.BackupTime = 3.0 / 24;
  schedule.KeepDays = 12;
  double before = 0;
  OnServer([&] { before = Server->NextBackupTime; });
  OnServer([&] { admin->BackupConfigUpdate(RecordText(schedule)); });
  // The administrator who made the change gets the schedule back as well, exactly once, like the
  // ordinary user's session.
  for (auto* log : {adminLog.get(), otherLog.get()}) {
    auto sent = log->WithCode(chBackupConfig);
    ASSERT_EQ(sent.size(), 1u);
    TServerBackupConfig got;
    ASSERT_TRUE(LoadRecordText(sent[0].Text, got));
    EXPECT_EQ(got, schedule);
  }
  OnServer([&] {
    EXPECT_EQ(*Server->BackupConfig, schedule);
    EXPECT_EQ(Server->NextBackupTime, TBrowserServer::ComputeNextBackupTime(schedule, Server->Clock.Local()));
    EXPECT_NE(Server->NextBackupTime, before);
  });
  // The stored schedule survives a restart.
  StopServer();
  StartServer();
  OnServer([&] { EXPECT_EQ(*Server->BackupConfig, schedule); });
}

TEST_F(BackupTest, TheScheduledBackupWritesAScheduledSummary) {
  OnServer([&] {
    // Runs the backup object directly instead of waiting for the scheduled time. No session is
    // involved, which is why the summary's user id is 0.
    TServerDatabaseBackup scheduled(*Server);
    EXPECT_TRUE(scheduled.BackupDatabase("Scheduled database backup started")) << LastErr().Text;
    ASSERT_EQ(Server->Backups->Count(), 1);
    EXPECT_EQ(Server->Backups->GetItem(0)->Origin, boScheduled);
    EXPECT_EQ(Server->Backups->GetItem(0)->UserId, 0);
  });
  // A restarted server finds it again in the backup folder.
  StopServer();
  StartServer();
  EXPECT_EQ(BackupCount(), 1);
}

TEST_F(BackupTest, NonAdministratorsAreRefused) {
  std::shared_ptr<TMessageLog> adminLog, log;
  TRecordedSession* admin = LoggedOn(adminLog, true);
  // Makes backup 1 exist, so that the restore and deletion below are refused for the missing
  // privilege and not because the backup is unknown.
  Run(*adminLog, [&] { admin->BackupNow(); });
  TRecordedSession* user = LoggedOn(log, false);
  const std::string tail = ".\r\n\r\nIf required, contact your Administrator with above details.";
  TServerBackupConfig schedule;
  schedule.KeepDays = 1;
  struct TCase {
    std::function<void()> Call;
    std::string Text;
  };
  const TCase cases[] = {
      {[&] { user->BackupNow(); }, "Administrator [add] privilege required for database backups"},
      {[&] { user->BackupConfigUpdate(RecordText(schedule)); },
       "Administrator [modify] privilege required for the backup schedule"},
      {[&] { user->BackupRestore(1); }, "Administrator [modify] privilege required for restoring the database"},
      {[&] { user->BackupDelete(1); }, "Administrator [delete] privilege required for database backups"},
  };
  for (const TCase& c : cases) {
    auto sent = Run(*log, c.Call);
    // Exactly one message: the refusal goes out and nothing else with it.
    ASSERT_EQ(sent.size(), 1u) << c.Text;
    EXPECT_EQ(sent[0].Code, chError);
    EXPECT_EQ(sent[0].Value, srverr::kAdministratorRequired);
    EXPECT_EQ(ErrorIn(sent[0]).Text, c.Text + tail);
  }
  // Listing is refused differently: no error message, but an empty reply on the backups channel
  // that carries the number of the request, here 5.
  auto sent = Run(*log, [&] { user->BackupEnum(5); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, 0x0700 | chBackups);
  EXPECT_EQ(sent[0].Value, 5);
  EXPECT_TRUE(sent[0].Text.empty());
  EXPECT_EQ(BackupCount(), 1);
  // The refused calls must also have changed nothing: the schedule did not take the user's
  // KeepDays of 1, and the administrator's backup is still there, in the list and on disk.
  OnServer([&] { EXPECT_NE(Server->BackupConfig->KeepDays, 1u); });
  EXPECT_EQ(BackupFiles().size(), 1u);
}

}  // namespace
}  // namespace servertest
