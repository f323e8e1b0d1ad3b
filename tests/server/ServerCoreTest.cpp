// The server object: its folders, the database lock between processes,
// start and stop, and the backup folder scan.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sys/file.h>

#include "ServerTestUtil.h"
#include "core/FileHeader.h"
#include "server/ServerErrors.h"
#include "testsupport/ProcessorPinning.h"

using namespace servertest;

namespace {

class ServerCore : public ServerTest {};

TEST_F(ServerCore, FoldersLieInTheDataFolderUnlessDbpathMovesTheDatabase) {
  {
    // Only constructed, not started: the constructor alone settles the paths and creates the
    // folders. The block ends this object before the next one is built.
    TBrowserServer server;
    EXPECT_EQ(server.DatabaseFolder(), JoinPath(Home, "Projects.QDL/"));
    EXPECT_EQ(server.BackupFolder(), JoinPath(Home, "Backup.QDL/"));
    EXPECT_EQ(server.ShareFolder(), JoinPath(Home, "Projects.QDL/Share/"));
    EXPECT_TRUE(DirectoryExists(server.DatabaseFolder()));
    EXPECT_TRUE(DirectoryExists(server.BackupFolder()));
  }
  // The key is the settings key followed by the program folder without separators.
  std::string key = TBrowserServer::DatabasePathKey();
  std::string folder = ProgramDir();
  // For example, a program folder /opt/app/ becomes optapp in the key.
  std::erase(folder, '/');
  EXPECT_EQ(key, std::string(kSettingsKey) + "\\" + folder);

  std::string elsewhere = JoinPath(Home, "elsewhere");
  // Must be stored before the next server is constructed, because that is when the path is read.
  // It is given without a final slash, which the server adds.
  SetMachineString(key, "dbpath", elsewhere);
  TBrowserServer moved;
  EXPECT_EQ(moved.DatabaseFolder(), elsewhere + "/");
  EXPECT_TRUE(DirectoryExists(elsewhere));
  // Only the database moves. The backup and share folders stay under the home folder, the share
  // folder even inside the default database folder.
  EXPECT_EQ(moved.BackupFolder(), JoinPath(Home, "Backup.QDL/"));
  EXPECT_EQ(moved.ShareFolder(), JoinPath(Home, "Projects.QDL/Share/"));
}

TEST_F(ServerCore, StopWithoutStartDoesNothingAndStartStopStartWorks) {
  TBrowserServer server;
  server.Stop();
  EXPECT_FALSE(server.Running());
  ASSERT_TRUE(server.Start(false)) << LastErr().Text;
  EXPECT_TRUE(server.Running());
  // A successful Start and Running() do not yet mean that the start-up work is finished, so that
  // is waited for separately before stopping.
  EXPECT_TRUE(WaitFor([&] { return server.StartupDone(); }));
  server.Stop();
  EXPECT_FALSE(server.Running());
  // The same object starts again, which works only if Stop gave back what the first run held, the
  // database lock included.
  ASSERT_TRUE(server.Start(false)) << LastErr().Text;
  EXPECT_TRUE(WaitFor([&] { return server.StartupDone(); }));
}

TEST_F(ServerCore, TheStatusLogOpensWithFourWelcomeLines) {
  TBrowserServer server;
  // Already complete after construction, without a start. The loop below reads exactly four lines,
  // so a different count must stop the test.
  ASSERT_EQ(server.StatusLines.Count(), 4);
  TStatusItemRec line;
  std::vector<std::string> texts;
  for (int i = 0; i < 4; ++i) {
    server.StatusLines.GetItem(i, line);
    EXPECT_EQ(line.Kind, 17u);
    texts.push_back(line.Text);
  }
  EXPECT_EQ(texts[0], "Welcome to Corvallumen Browser");
  EXPECT_EQ(texts[1], "Server started " + server.StartTimeText());
  EXPECT_EQ(texts[3], "Project Database: " + server.DatabaseFolder());
  // "dddd ddMMMyyyy hh:nn:ss"
  EXPECT_TRUE(std::regex_match(server.StartTimeText(), std::regex("[A-Z][a-z]+day \\d\\d[A-Z][a-z]{2}\\d{4} \\d\\d:\\d\\d:\\d\\d")))
      << server.StartTimeText();
}

TEST_F(ServerCore, AFailedThreadStartReleasesTheStarterWithItsErrorAndTheLock) {
  // A folder where the configuration table must be makes the database unusable.
  ForceDirectories(DbFolder() + "Config.dat");
  TBrowserServer server;
  // The failure happens on the server's thread, yet the caller gets false, and LastErr() here
  // holds that thread's error instead of an empty one.
  EXPECT_FALSE(server.Start(false));
  EXPECT_EQ(LastErr().Code, 6002) << LastErr().Text;  // the engine could not create the table
  EXPECT_NE(LastErr().Text.find("Config.dat"), std::string::npos);
  EXPECT_FALSE(server.Running());
  // The lock file is free again.
  int fd = ::open((DbFolder() + "db.lck").c_str(), O_RDWR);
  // Opened without O_CREAT, so the lock file must still exist; a failed start frees the lock but
  // leaves the file.
  ASSERT_GE(fd, 0);
  // This open is separate from the server's, and flock locks conflict between separate opens even
  // within one process, so success proves that the server let go. LOCK_NB makes a held lock fail
  // at once instead of hanging the test.
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST_F(ServerCore, ASecondProcessOnTheDatabaseIsRefusedUntilTheFirstEnds) {
  std::string home = JoinPath(Home, "shared");
  testsupport::TServerProcess first(home);
  ASSERT_TRUE(first.Start()) << first.Err();

  testsupport::TServerProcess second(home);
  // The refused program ends by itself with exit status 2 and names the database folder on its
  // error output.
  EXPECT_EQ(second.RunToEnd(), 2);
  EXPECT_NE(second.Err().find("ERROR 2120: Cannot start server - another server is using project database " +
                              first.DbFolder()),
            std::string::npos)
      << second.Err();

  ASSERT_TRUE(first.Stop());
  testsupport::TServerProcess third(home);
  ASSERT_TRUE(third.Start()) << third.Err();
  third.Kill();  // SIGKILL: the kernel drops the lock with the process

  testsupport::TServerProcess fourth(home);
  // The lock file left by the killed process does not block this start: what counts is the
  // kernel's lock, not the presence of the file.
  ASSERT_TRUE(fourth.Start()) << fourth.Err();
  EXPECT_TRUE(fourth.Stop());
}

// The processors the process `pid` may run on, as the kernel lists them.
std::string AllowedCpus(int64_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  // The label is 18 characters long, so the search for the value begins right after it:
  // "Cpus_allowed_list:", a tab and "0-3" give "0-3". If the file cannot be read, as for a process
  // that has ended, the result is empty.
  while (std::getline(status, line))
    if (line.rfind("Cpus_allowed_list:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 18));
  return "";
}

TEST_F(ServerCore, TheServerProgramRunsOnTheProcessorsTheBenchmarkNames) {
  // Processors of this process's own set, so that the test holds under any taskset.
  cpu_set_t own;
  ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &own)) cpus.push_back(cpu);
  ASSERT_FALSE(cpus.empty());
  const std::string last = std::to_string(cpus.back());
  struct TCase {
    std::string Cpus;      // the variable's value; "" unset
    std::string Expected;  // the server's processors, or a word of the failed start's error
  };
  // Each case expects either a processor list or a phrase from the error text. A trailing comma is
  // accepted, while a word or a falling range such as 3-1 is refused as a list; 1000 is a proper
  // list that fails only when it is applied.
  std::vector<TCase> cases = {
      {"", AllowedCpus(::getpid())},
      {last, last},
      {last + ",", last},
      {"x", "is no list of processors"},
      {"3-1", "is no list of processors"},
      {"1000", "could not be set"},  // a processor no test machine has
  };
  // Two neighbours of this set as a range.
  for (size_t i = 1; i < cpus.size(); ++i)
    if (cpus[i] == cpus[i - 1] + 1) {
      // With processors 0, 2 and 3 the first neighbours are 2 and 3, giving "2-3", which is also
      // how the kernel writes that pair. Without neighbours this case is left out.
      const std::string range = std::to_string(cpus[i - 1]) + "-" + std::to_string(cpus[i]);
      cases.push_back({range, range});
      break;
    }
  for (const TCase& c : cases) {
    SCOPED_TRACE("CV_BENCH_SERVER_CPUS=" + c.Cpus);
    if (c.Cpus.empty())
      ::unsetenv(testsupport::kServerCpusVariable);
    else
      ::setenv(testsupport::kServerCpusVariable, c.Cpus.c_str(), 1);
    testsupport::TServerProcess server(JoinPath(Home, "pinned"));
    // The child takes its environment at the start, so the variable is removed directly
    // afterwards. Doing it before the ASSERT below keeps an early return from leaving it set for
    // later tests.
    const bool started = server.Start();
    ::unsetenv(testsupport::kServerCpusVariable);
    // The space tells the two kinds of expectation apart: the error phrases contain one, while a
    // list such as "0-3" or "0,2" does not. A new case must keep to this.
    const bool fails = c.Expected.find(' ') != std::string::npos;
    ASSERT_EQ(started, !fails) << server.Err();
    if (fails) {
      EXPECT_NE(server.Err().find(c.Expected), std::string::npos) << server.Err();
      // No server is running in this case, so there is no process to inspect or stop.
      continue;
    }
    EXPECT_EQ(AllowedCpus(server.Pid()), c.Expected);
    EXPECT_TRUE(server.Stop());
  }
}

TEST_F(ServerCore, TheBackupScanTakesOurBackupsAndSkipsForeignFiles) {
  std::string folder = JoinPath(Home, "Backup.QDL/");
  ForceDirectories(folder);
  {
    // The block closes the stream, so the file is complete before the server scans the folder.
    TFileStream out(folder + "good.dat", TFileStream::Create);
    WriteFileHeader(out, kFileTypeBackup, 120, 0);
    TServerBackup backup;
    backup.Id = 4;
    backup.UserId = 9;
    backup.Size = 1234;
    ASSERT_TRUE(SaveBlock(out, kRecordVersion, TServerBackup::Tag,
                          [&](TStream& s, uint16_t v) { backup.WriteToStream(s, v); }));
  }
  {
    TFileStream out(folder + "export.dat", TFileStream::Create);
    // Has a proper header, so only the file type can rule it out. The next two have no header at
    // all: a text file, and a folder whose name ends in .dat.
    WriteFileHeader(out, kFileTypeExport, 120, 0);  // another kind of file
  }
  std::ofstream(folder + "x.dat") << "not a data file at all";
  ForceDirectories(folder + "folder.dat");

  StartServer();
  ASSERT_EQ(Server->Backups->Count(), 1);
  const TServerBackup* found = Server->Backups->GetItem(0);
  EXPECT_EQ(found->Id, 4);
  EXPECT_EQ(found->Size, 1234u);
  // The record was written without a file name, so this path must come from the scan itself.
  EXPECT_EQ(found->BackupFile, folder + "good.dat");
  TStatusItemRec line;
  // Foreign files are passed over silently: not one status line may mention an error.
  for (int i = 0; Server->StatusLines.GetItem(i, line); ++i) EXPECT_EQ(line.Text.find("Error"), std::string::npos) << line.Text;
}

TEST_F(ServerCore, DeleteProjectItemsFileRemovesOnlyThatTable) {
  TBrowserServer server;
  // Written after construction, which creates the folder. The temporary stream closes at the end
  // of the statement, so the file is on disk before the delete.
  std::ofstream(server.DatabaseFolder() + "ProjectItems.dat") << "x";
  std::ofstream(server.DatabaseFolder() + "Users.dat") << "x";
  server.DeleteProjectItemsFile();
  EXPECT_FALSE(FileExists(server.DatabaseFolder() + "ProjectItems.dat"));
  EXPECT_TRUE(FileExists(server.DatabaseFolder() + "Users.dat"));
}

}  // namespace

namespace {

TEST_F(ServerCore, ADamagedTableIsReplacedAndTheServerStillStarts) {
  // No server has run yet, so the folder has to be made before the damaged table can be put there.
  ForceDirectories(DbFolder());
  // 9000 bytes of the same value, which cannot be read as a table.
  std::ofstream(DbFolder() + "Folders.dat", std::ios::binary) << std::string(9000, '\x07');
  StartServer();
  bool found = false;
  TStatusItemRec line;
  for (int i = 0; Server->StatusLines.GetItem(i, line); ++i)
    found = found || (line.Kind == skError && line.Text.find("Error loading dataset " + DbFolder() + "Folders.dat") !=
                                                  std::string::npos);
  EXPECT_TRUE(found);
  // The damaged file is kept under a new name instead of being deleted, so its bytes remain for a
  // rescue.
  EXPECT_TRUE(FileExists(DbFolder() + "Folders.dat.bak"));
  // Stopped first, so that the rows are read from a file the server no longer works on.
  StopServer();
  // The first-run content went into the new, empty table.
  EXPECT_EQ(ReadRows(DbFolder() + "Folders.dat").size(), 5u);
}

}  // namespace
