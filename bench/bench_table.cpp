// The table engine against SQLite on the same workloads, in one process.
//
// SQLite runs at its best: the C API with prepared statements, one table
// (id INTEGER PRIMARY KEY, name TEXT, payload BLOB) with an index on name,
// WAL, synchronous=OFF (like a table that is flushed now and then), a page
// cache that holds the whole table, each batch inside one transaction. Our
// table: ID autoinc, Name string(32) with an index, Payload blob; it is
// flushed once at the end of each batch (journal and fsyncs included).
//
// Each figure is the best of three runs, on either side, so that a busy
// machine disturbs the comparison less. Prints
// "BENCH <name> ours=<ops/s> peer=<ops/s> ratio=<ours/peer>"; for
// open_large the figures are milliseconds and the ratio is peer/ours, so
// that higher is better everywhere. Names on the command line pick figures.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "platform/Paths.h"
#include "storage/odwtable.h"

namespace {

const int kRecords = benchsmoke::Pick(100000, 1000);
const int kLookups = benchsmoke::Pick(100000, 1000);
const int kUpdates = benchsmoke::Pick(50000, 500);
constexpr int kPayload = 200;
constexpr int kRuns = 3;

using Clock = std::chrono::steady_clock;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_table: %s failed\n", what);
    std::exit(1);
  }
}

double Best(const std::function<void()>& prepare, const std::function<void()>& work) {
  return benchtiming::BestOf(kRuns, prepare, work);
}

void Report(const char* name, double ours, double peer) {
  std::printf("BENCH %s ours=%.1f peer=%.1f ratio=%.3f\n", name, ours, peer, ours / peer);
  std::fflush(stdout);
}

std::string NameOf(int i) {
  // Distinct, in no particular order.
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  char text[24];
  std::snprintf(text, sizeof text, "k%08x-%06d", h, i);
  return text;
}

std::string PayloadOf(int i) { return std::string(kPayload, static_cast<char>('a' + i % 26)); }

void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }

sqlite3* OpenSqlite(const std::string& path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK,
        "sqlite open");
  Exec(db, "PRAGMA journal_mode=WAL");
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "PRAGMA cache_size=-262144");
  return db;
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  Check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK, sql);
  return statement;
}

void RemoveSqlite(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  auto wanted = [&](const char* name) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (std::string(argv[i]) == name) return true;
    return false;
  };
  std::string folder = "/tmp/cvbench-XXXXXX";
  Check(mkdtemp(folder.data()) != nullptr, "mkdtemp");
  const std::string ours = JoinPath(folder, "bench.dat"), peer = JoinPath(folder, "bench.sqlite");
  std::mt19937 rng(42);
  std::vector<int> lookups(kLookups), updates(kUpdates);
  for (int& k : lookups) k = static_cast<int>(rng() % kRecords);
  for (int& k : updates) k = static_cast<int>(rng() % kRecords);

  // append: every run builds the table anew; the last one stays for the rest.
  double oursAppend = Best(nullptr, [&] {
    TDWTable t;
    t.FieldDefs().Add("ID", ftAutoInc);
    t.FieldDefs().Add("Name", ftString, 32);
    t.FieldDefs().Add("Payload", ftBlob);
    t.IndexDefs().Add("ByName", "Name");
    Check(t.CreateTable(ours, 1), "CreateTable");
    for (int i = 0; i < kRecords; ++i) {
      t.Append();
      t.SetFieldValue("Name", NameOf(i));
      t.SetFieldValue("Payload", PayloadOf(i));
      Check(t.Post(), "Post");
    }
    Check(t.Flush(), "Flush");
  });
  double peerAppend = Best([&] { RemoveSqlite(peer); }, [&] {
    sqlite3* db = OpenSqlite(peer);
    Exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, payload BLOB)");
    Exec(db, "CREATE INDEX t_name ON t(name)");
    sqlite3_stmt* insert = Prepare(db, "INSERT INTO t(name, payload) VALUES(?, ?)");
    Exec(db, "BEGIN");
    for (int i = 0; i < kRecords; ++i) {
      std::string name = NameOf(i), payload = PayloadOf(i);
      sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(insert, 2, payload.data(), static_cast<int>(payload.size()), SQLITE_TRANSIENT);
      Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
      sqlite3_reset(insert);
    }
    Exec(db, "COMMIT");
    sqlite3_finalize(insert);
    sqlite3_close(db);
  });
  if (wanted("append")) Report("append", kRecords / oursAppend, kRecords / peerAppend);

  if (wanted("open_large")) {
    double oursOpen = Best(nullptr, [&] {
      TDWTable t;
      Check(t.Open(ours), "Open");
      Check(t.RecordCount() == kRecords, "record count");
    });
    double peerOpen = Best(nullptr, [&] {
      sqlite3* db = OpenSqlite(peer);
      sqlite3_finalize(Prepare(db, "SELECT id FROM t WHERE name = ?"));  // reads the schema
      sqlite3_close(db);
    });
    std::printf("BENCH open_large ours=%.3f peer=%.3f ratio=%.3f\n", oursOpen * 1000, peerOpen * 1000,
                peerOpen / oursOpen);
  }

  if (wanted("find_by_index")) {
    TDWTable t;
    Check(t.Open(ours), "Open");
    t.SetIndexFieldNames("Name");
    double oursFind = Best(nullptr, [&] {
      int64_t sum = 0;
      for (int k : lookups) {
        Check(t.FindKey({TVariant(NameOf(k))}), "FindKey");
        sum += t.GetFieldValue("ID").AsInteger();
      }
      Check(sum > 0, "sum");
    });
    sqlite3* db = OpenSqlite(peer);
    sqlite3_stmt* query = Prepare(db, "SELECT id FROM t WHERE name = ?");
    double peerFind = Best(nullptr, [&] {
      int64_t sum = 0;
      Exec(db, "BEGIN");
      for (int k : lookups) {
        std::string name = NameOf(k);
        sqlite3_bind_text(query, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        Check(sqlite3_step(query) == SQLITE_ROW, "select");
        sum += sqlite3_column_int64(query, 0);
        sqlite3_reset(query);
      }
      Exec(db, "COMMIT");
      Check(sum > 0, "sum");
    });
    sqlite3_finalize(query);
    sqlite3_close(db);
    Report("find_by_index", kLookups / oursFind, kLookups / peerFind);
  }

  // update: random records get a new payload, then one flush or commit.
  if (wanted("update")) {
    TDWTable t;
    Check(t.Open(ours), "Open");
    double oursUpdate = Best(nullptr, [&] {
      for (size_t i = 0; i < updates.size(); ++i) {
        Check(t.SetRecNo(updates[i] + 1), "SetRecNo");
        t.Edit();
        t.SetFieldValue("Payload", PayloadOf(static_cast<int>(i) + 7));
        Check(t.Post(), "Post");
      }
      Check(t.Flush(), "Flush");
    });
    sqlite3* db = OpenSqlite(peer);
    sqlite3_stmt* update = Prepare(db, "UPDATE t SET payload = ? WHERE id = ?");
    double peerUpdate = Best(nullptr, [&] {
      Exec(db, "BEGIN");
      for (size_t i = 0; i < updates.size(); ++i) {
        std::string payload = PayloadOf(static_cast<int>(i) + 7);
        sqlite3_bind_blob(update, 1, payload.data(), static_cast<int>(payload.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, updates[i] + 1);
        Check(sqlite3_step(update) == SQLITE_DONE, "update");
        sqlite3_reset(update);
      }
      Exec(db, "COMMIT");
    });
    sqlite3_finalize(update);
    sqlite3_close(db);
    Report("update", kUpdates / oursUpdate, kUpdates / peerUpdate);
  }

  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
