// Speed of the project server core. Fixtures are written straight into the
// tables; the server runs on a temporary data folder on a free loopback port.
//
// server_ready: milliseconds from Start to the end of the database start-up,
//   for an empty folder and for one of 10,000 users and 1,000 projects
//   (target for the large one: 2000 ms, printed as peer).
// table_cache: acquire + FindKey + release, round robin over the BM.dat of 5
//   and of 50 projects, on the server thread; operations per second and the
//   cache's hit rate (target for 5 projects: 100,000 ops/s, every acquire
//   after the first round a hit).
// housekeeping_pass: milliseconds of one minute pass with 5,000 cached
//   records and 10 tables changed since the last pass (target 500 ms); the
//   best of several passes.
//
// accounts_10k: milliseconds to create 7,000 accounts (the user, its nine
//   folders, access times and 48 permission entries each; 10,000 would pass
//   the highest folder id clients take, 65535, near account 7,280), the changes
//   written out once for every 100 accounts, as group commit does for the
//   requests queued together; peer: the same 336,000 permission entries
//   stored through the server's permission storage, 48 at a time and written
//   out likewise, without the account around them.
//
// "BENCH <name> ours=<value> peer=<target or n/a> ratio=<ours/peer or n/a> ...".
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "BenchSmoke.h"
#include "core/OCmdLine.h"
#include "core/TimeUtils.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// A fresh data folder for the next server.
std::string FreshHome(const std::string& root, const char* name) {
  std::string home = JoinPath(root, name);
  ForceDirectories(home);
  setenv("CORVALLUMEN_HOME", home.c_str(), 1);
  RegistrySetFolder("");
  CmdLine().SetArguments({"-ports=127.0.0.1:0"});  // any free loopback port
  return JoinPath(home, "Projects.QDL/");
}

bool CreateTable(TDWTable& t, const std::string& path, TServerTable which) {
  TableSpec(which).Schema(t.FieldDefs(), t.IndexDefs());
  return t.CreateTable(path, TableSpec(which).Version);
}

// 10,000 users, 1,000 projects under "Work" (node 1) and "Users" (node 2);
// 200 and 20 in smoke mode.
const int kLargeUsers = benchsmoke::Pick(10000, 200), kLargeProjects = benchsmoke::Pick(1000, 20);

void WriteLargeDatabase(const std::string& db) {
  ForceDirectories(db);
  TDWTable users, folders, projects;
  CreateTable(users, db + "Users.dat", TServerTable::Users);
  for (int i = 1; i <= kLargeUsers; ++i) {
    TEnumUser user;
    user.UserName = "user" + std::to_string(i);
    user.FullName = "User " + std::to_string(i);
    users.Append();
    users.SetFieldValue("UserName", user.UserName);
    users.SetFieldValue("LastModified", TVariant::DateTime(NowUTC()));
    users.SetFieldValue("Blob", TableBlobOf(user));
    users.Post();
  }
  CreateTable(folders, db + "Folders.dat", TServerTable::Folders);
  CreateTable(projects, db + "Projects.dat", TServerTable::Projects);
  auto addFolder = [&](int32_t id, int32_t parent, const std::string& name, uint8_t kind) {
    TEnumFolder f;
    f.ParentId = parent;
    f.Name = name;
    f.Kind = kind;
    folders.Append();
    folders.SetFieldValue("FolderID", id);
    folders.SetFieldValue("Blob", TableBlobOf(f));
    folders.Post();
  };
  addFolder(1, 0, "Work", fkTop0);
  addFolder(2, 0, "Users", fkTop1);
  for (int32_t id = 3; id < 3 + kLargeProjects; ++id) {
    addFolder(id, 1, "Project " + std::to_string(id), fkProject);
    TEnumProject p;
    p.Id = id;
    p.Name = "Project " + std::to_string(id);
    p.Kind = fkProject;
    p.Categories.AddWithId("Unknown", 1);
    projects.Append();
    projects.SetFieldValue("ProjectID", id);
    projects.SetFieldValue("Blob", TableBlobOf(p));
    projects.Post();
  }
}

// Bookmarks tables of `count` projects with 200 rows each.
void WriteBookmarkTables(const std::string& db, int count) {
  ForceDirectories(db);
  for (int p = 1; p <= count; ++p) {
    TDWTable t;
    CreateTable(t, TablePath(db, TServerTable::Bookmarks, p), TServerTable::Bookmarks);
    for (int b = 0; b < 200; ++b) {
      t.Append();
      t.SetFieldValue("URL", "http://example.test/" + std::to_string(b));
      t.SetFieldValue("Blob", std::string(40, 'b'));
      t.Post();
    }
  }
}

double ServerReady(TBrowserServer& server) {
  auto start = Clock::now();
  if (!server.Start(false)) {
    std::fprintf(stderr, "start failed: %s\n", LastErr().Text.c_str());
    std::exit(1);
  }
  while (!server.StartupDone()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return Ms(start);
}

void TableCacheRound(const std::string& root, const char* name, int projects, double target) {
  std::string db = FreshHome(root, name);
  WriteBookmarkTables(db, projects);
  TBrowserServer server;
  ServerReady(server);
  const int ops = benchsmoke::Pick(200000, 2000);
  double ms = 0;
  uint64_t hits = 0, misses = 0;
  server.RunInThread([&] {
    uint64_t hits0 = server.Tables->Hits(), misses0 = server.Tables->Misses();
    auto start = Clock::now();
    for (int i = 0; i < ops; ++i) {
      TTableHold t = server.Table(TServerTable::Bookmarks, 1 + i % projects);
      t->SetIndexFieldNames("BookmarkId");
      t->FindKey({1 + i % 200});
    }
    ms = Ms(start);
    hits = server.Tables->Hits() - hits0;
    misses = server.Tables->Misses() - misses0;
    return 0;
  });
  double rate = ops / (ms / 1000.0);
  double hitRate = static_cast<double>(hits) / static_cast<double>(hits + misses);
  if (target > 0)
    std::printf("BENCH %s ours=%.0f peer=%.0f ratio=%.2f hit=%.4f misses=%llu\n", name, rate, target, rate / target,
                hitRate, static_cast<unsigned long long>(misses));
  else
    std::printf("BENCH %s ours=%.0f peer=n/a ratio=n/a hit=%.4f misses=%llu\n", name, rate, hitRate,
                static_cast<unsigned long long>(misses));
}

// Milliseconds for `accounts` accounts made on the server thread, and for
// their permission entries alone; written out every `commitEvery` steps.
void AccountsRound(const std::string& root, int accounts, int commitEvery) {
  FreshHome(root, "accounts");
  TBrowserServer server;
  ServerReady(server);
  double ours = 0, peer = 0;
  size_t entries = 0;
  server.RunInThread([&] {
    size_t before = static_cast<size_t>(server.Permissions->Count());
    auto start = Clock::now();
    for (int i = 1; i <= accounts; ++i) {
      TEnumUser user;
      user.UserName = "member" + std::to_string(i);
      user.FullName = "Member " + std::to_string(i);
      if (!server.UserStore().UpdateUserStored(user, "stored-hash", {}, true)) {
        std::fprintf(stderr, "account %d failed: %s\n", i, LastErr().Text.c_str());
        std::exit(1);
      }
      if (i % commitEvery == 0) server.WriteChanges();
    }
    ours = Ms(start);
    entries = static_cast<size_t>(server.Permissions->Count()) - before;
    return 0;
  });
  size_t perAccount = entries / static_cast<size_t>(accounts);
  server.RunInThread([&] {
    auto start = Clock::now();
    for (int i = 1; i <= accounts; ++i) {
      std::vector<TPermissionRec> rows;
      for (size_t r = 0; r < perAccount; ++r)
        rows.push_back({0x01000000 + i, 0x00100000 + i * 8 + static_cast<int32_t>(r / pcCategoryCount),
                        static_cast<uint8_t>(r % pcCategoryCount), prAll});
      server.UserStore().StorePermissions(rows);
      if (i % commitEvery == 0) server.WriteChanges();
    }
    peer = Ms(start);
    return 0;
  });
  std::printf("BENCH accounts_10k ours=%.0f peer=%.0f ratio=%.2f accounts=%d entries=%zu writes_every=%d\n", ours, peer,
              ours / peer, accounts, entries, commitEvery);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string root = "/tmp/cvbench-server-XXXXXX";
  if (!mkdtemp(root.data())) return 1;

  {
    FreshHome(root, "empty");
    TBrowserServer server;
    std::printf("BENCH server_ready_empty ours=%.1f peer=n/a ratio=n/a\n", ServerReady(server));
  }
  {
    WriteLargeDatabase(FreshHome(root, "large"));
    TBrowserServer server;
    double ms = ServerReady(server);
    std::printf("BENCH server_ready_large ours=%.1f peer=2000 ratio=%.3f users=%d projects=%d\n", ms, ms / 2000,
                kLargeUsers, kLargeProjects);
  }

  AccountsRound(root, argc > 1 ? std::atoi(argv[1]) : benchsmoke::Pick(7000, 50), argc > 2 ? std::atoi(argv[2]) : 100);
  TableCacheRound(root, "table_cache_5", 5, 100000);
  TableCacheRound(root, "table_cache_50", 50, 0);

  {
    std::string db = FreshHome(root, "housekeeping");
    WriteLargeDatabase(db);
    WriteBookmarkTables(db, 10);
    TBrowserServer server;
    ServerReady(server);
    double best = 1e9;
    server.RunInThread([&] {
      for (int id = 1; id <= benchsmoke::Pick(5000, 100); ++id) {
        TEnumUser* user = nullptr;
        if (server.GetUser(id, user)) server.ReleaseUser(user);
      }
      return 0;
    });
    for (int round = 0; round < benchsmoke::Rounds(5); ++round) {
      double ms = 0;
      server.RunInThread([&] {
        for (int p = 1; p <= 10; ++p) {
          TTableHold t = server.Table(TServerTable::Bookmarks, p);
          t->Append();
          t->SetFieldValue("URL", "http://example.test/new" + std::to_string(round));
          t->SetFieldValue("Blob", std::string(40, 'n'));
          server.PostRecord(t.Get());
        }
        auto start = Clock::now();
        server.TimerEvent(1);
        ms = Ms(start);
        return 0;
      });
      best = std::min(best, ms);
    }
    size_t cached = 0;
    server.RunInThread([&] {
      cached = server.CacheSizes()[0];
      return 0;
    });
    std::printf("BENCH housekeeping_pass ours=%.1f peer=500 ratio=%.3f cached=%zu dirty_tables=10\n", best, best / 500,
                cached);
  }
  std::system(("rm -rf '" + root + "'").c_str());
  return 0;
}
