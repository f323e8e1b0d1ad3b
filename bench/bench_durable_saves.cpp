// One bookmark save made durable before it is answered, one save at a time,
// against SQLite doing the same.
//
// Ours: the server's bookmark table (its schema), each save appends one row
// (the bookmark as the server stores it) and is written through to
// the file before the next begins, the file is synced once a second: what
// an answer waits for when requests arrive one by one (no group commit to
// share a flush). The peer: SQLite with the same rows in a table of the same
// shape (id INTEGER PRIMARY KEY, last_modified REAL, url BLOB with an index,
// blob BLOB), WAL, synchronous=NORMAL (a commit reaches the file at once,
// the disk at checkpoints), one transaction per save, a prepared statement.
// Both are safe from a crash of the process at every answer and may lose the
// last moments to a power loss.
//
// Each figure is the best of five runs of kSaves saves on a fresh table. The
// runs of the two alternate, so that both meet the same spells of a busy
// machine: ours and the peer's cost differently (ours writes more bytes per
// save, the index arrays with their journal images; the peer fsyncs at its
// checkpoints), and a figure taken while the machine is busy only for one
// of them says nothing about the other.
// "BENCH durable_saves ours=<saves/s> peer=<saves/s> ratio=<ours/peer>".
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "core/records/EnumBookmarks.h"
#include "BenchTiming.h"
#include "platform/Paths.h"
#include "server/RecordBlobs.h"
#include "server/ServerTables.h"
#include "storage/TableUndo.h"
#include "storage/odwtable.h"

namespace {

const int kSaves = benchsmoke::Pick(3000, 50);
const int kRuns = benchsmoke::Rounds(5);
constexpr double kSyncSeconds = 1.0;

using Clock = std::chrono::steady_clock;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::printf("BENCH durable_saves ours=n/a peer=n/a ratio=n/a error=\"%s failed\"\n", what);
    std::exit(1);
  }
}

// A prepared piece of work and the shortest time it took.
struct TContender {
  std::function<void()> Prepare, Work;
  double Best = 1e30;
};

// Runs the two in turn, kRuns times each.
void RunInTurns(TContender& first, TContender& second) {
  for (int run = 0; run < kRuns; ++run)
    for (TContender* c : {&first, &second}) c->Best = std::min(c->Best, benchtiming::BestOf(1, c->Prepare, c->Work));
}

// The i-th save: its URL and the record text the server stores with it.
TEnumBookmark BookmarkOf(int i) {
  TEnumBookmark b;
  b.Id = i + 1;
  b.Url = "https://site" + std::to_string(i) + ".example/article/" + std::to_string(i * 7);
  b.Description = "Saved page " + std::to_string(i);
  b.Keywords = "optics, lens";
  b.Status = 0x01;
  b.CategoryId = 1;
  b.LastModified = 46000.0 + i / 86400.0;
  return b;
}

void Remove(const std::string& path, std::initializer_list<const char*> suffixes) {
  for (const char* suffix : suffixes) std::remove((path + suffix).c_str());
}

void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }

}  // namespace

int main() {
  std::string folder = "/tmp/cvbench-durable-XXXXXX";
  Check(mkdtemp(folder.data()) != nullptr, "mkdtemp");
  const std::string ours = JoinPath(folder, "BM.dat"), peer = JoinPath(folder, "bm.sqlite");
  std::vector<TEnumBookmark> saves;
  std::vector<std::string> texts;
  for (int i = 0; i < kSaves; ++i) {
    saves.push_back(BookmarkOf(i));
    texts.push_back(TableBlobOf(saves.back()));
  }

  TContender oursRun, peerRun;
  oursRun.Prepare = [&] { Remove(ours, {"", ".journal", ".undo"}); };
  oursRun.Work = [&] {
    TDWTable t;
    const TTableSpec& layout = TableSpec(TServerTable::Bookmarks);
    layout.Schema(t.FieldDefs(), t.IndexDefs());
    Check(t.CreateTable(ours, layout.Version), "CreateTable");
    auto lastSync = Clock::now();
    for (int i = 0; i < kSaves; ++i) {
      t.Append();
      t.SetFieldValue("LastModified", saves[i].LastModified);
      t.SetFieldValue("URL", saves[i].Url);
      t.SetFieldValue("Blob", texts[i]);
      Check(t.Post(), "Post");
      Check(t.WriteThrough(), "WriteThrough");
      if (std::chrono::duration<double>(Clock::now() - lastSync).count() >= kSyncSeconds) {
        Check(t.Sync(), "Sync");
        lastSync = Clock::now();
      }
    }
    Check(t.Close(), "Close");
  };

  peerRun.Prepare = [&] { Remove(peer, {"", "-wal", "-shm"}); };
  peerRun.Work = [&] {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(peer.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK,
          "sqlite open");
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=NORMAL");
    Exec(db, "CREATE TABLE bm(id INTEGER PRIMARY KEY, last_modified REAL, url BLOB, blob BLOB)");
    Exec(db, "CREATE INDEX bm_url ON bm(url)");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO bm(last_modified, url, blob) VALUES(?, ?, ?)", -1, &insert, nullptr) ==
              SQLITE_OK,
          "prepare");
    for (int i = 0; i < kSaves; ++i) {
      // Outside BEGIN, each statement is a transaction of its own.
      sqlite3_bind_double(insert, 1, saves[i].LastModified);
      sqlite3_bind_blob(insert, 2, saves[i].Url.data(), static_cast<int>(saves[i].Url.size()), SQLITE_STATIC);
      sqlite3_bind_blob(insert, 3, texts[i].data(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
      Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_close(db) == SQLITE_OK, "sqlite close");
  };

  RunInTurns(oursRun, peerRun);
  const double oursRate = kSaves / oursRun.Best, peerRate = kSaves / peerRun.Best;
  std::printf("BENCH durable_saves ours=%.0f peer=%.0f ratio=%.2f saves=%d sync_every_s=%.0f\n", oursRate, peerRate,
              oursRate / peerRate, kSaves, kSyncSeconds);
  Remove(ours, {"", ".journal", ".undo"});
  Remove(peer, {"", "-wal", "-shm"});
  rmdir(folder.c_str());
  return 0;
}
