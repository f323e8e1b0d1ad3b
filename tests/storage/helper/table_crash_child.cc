// Child process of the crash test: table_crash_child TABLE GEN [through]
// opens the table (which holds generation GEN), then applies and flushes
// generation after generation, writing "N\n" to stdout after each completed
// flush, until it is killed. With "through" each flush is written through
// without waiting for the disk, and every eighth generation is synced.
//
// table_crash_child TABLE GEN cut K dies in the middle of its first flush
// instead (of generation GEN + 1, written through): its writes stop where
// the last K blocks of the table would have begun, as if it had been killed
// there, and it ends at once with code 0, its journal whole beside a table
// written in part. How many bytes that flush writes comes from a dry run
// on a copy of the table.
//
// table_crash_child TABLE GEN die-at BYTES dies in the middle of one flush
// too: it applies generation GEN+1, lets the flush write BYTES bytes (the
// write that crosses them is cut short), and kills itself with SIGKILL once
// the flush has failed, its own rollback failing as well. A flush that needs
// no more than BYTES completes: "GEN+1" is printed and the exit code is 0.
//
// Exit codes: 2 bad arguments, 3 open failed, 4 a step or flush failed.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ErrorRec.h"
#include "storage/TableIO.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"
#include "tests/storage/helper/CrashWorkload.h"

namespace {

int OpenAt(TDWTable& table, const std::string& path, int32_t rows, int32_t gen) {
  if (!table.Open(path)) {
    std::fprintf(stderr, "open: %s\n", LastErr().Text.c_str());
    return 3;
  }
  if (table.RecordCount() != rows) {
    std::fprintf(stderr, "table has %d rows, generation %d has %d\n", table.RecordCount(), gen, rows);
    return 3;
  }
  return 0;
}

int DieInAFlush(const std::string& path, int32_t gen, int32_t rows, int32_t blocksLeft) {
  const std::string dry = path + ".dry";
  int64_t flushBytes = 0;
  {
    TDWTable t;
    if (!table::CopyWholeFile(path, dry)) return 4;
    if (int failed = OpenAt(t, dry, rows, gen)) return failed;
    if (!crashload::ApplyToTable(t, gen + 1, rows)) return 4;
    TIOFaultPlan::ResetCounts();
    if (!t.WriteThrough()) return 4;
    flushBytes = TIOFaultPlan::BytesWritten();
  }
  for (const std::string& file : {dry, table::JournalPath(dry), table::UndoPath(dry)}) table::RemoveFile(file);
  // The table's blocks go last but for the one byte that commits the journal.
  const int64_t budget = flushBytes - 1 - int64_t{blocksLeft} * 4096;
  TDWTable t;
  if (int failed = OpenAt(t, path, rows, gen)) return failed;
  if (!crashload::ApplyToTable(t, gen + 1, rows)) return 4;
  TIOFaultPlan::Arm(budget, 0);
  if (t.WriteThrough()) return 4;
  _exit(0);  // nothing more of the flush, its rollback or the close reaches the disk
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) return 2;
  const std::string mode = argc >= 4 ? argv[3] : "";
  if ((mode == "cut" || mode == "die-at") != (argc == 5)) return 2;
  bool through = mode == "through";
  std::string path = argv[1];
  int32_t gen = std::atoi(argv[2]);
  // Only the row count matters for choosing the next operations.
  int32_t rows = 0;
  for (int32_t g = 1; g <= gen; ++g) {
    for (const crashload::TOp& op : crashload::Ops(g, rows))
      rows += op.What == crashload::TOp::Append ? 1 : op.What == crashload::TOp::Delete ? -1 : 0;
  }
  if (mode == "cut") return DieInAFlush(path, gen, rows, std::atoi(argv[4]));
  TDWTable table;
  if (int failed = OpenAt(table, path, rows, gen)) return failed;
  if (mode == "die-at") {
    if (!crashload::ApplyToTable(table, gen + 1, rows)) return 4;
    TIOFaultPlan::Arm(std::atoll(argv[4]), 0);
    if (!table.Flush()) raise(SIGKILL);
    std::printf("%d\n", gen + 1);
    return 0;
  }
  for (;;) {
    ++gen;
    bool ok = crashload::ApplyToTable(table, gen, rows);
    if (ok) ok = through ? table.WriteThrough() && (gen % 8 != 0 || table.Sync()) : table.Flush();
    if (!ok) {
      std::fprintf(stderr, "generation %d: %s\n", gen, LastErr().Text.c_str());
      return 4;
    }
    for (const crashload::TOp& op : crashload::Ops(gen, rows))
      rows += op.What == crashload::TOp::Append ? 1 : op.What == crashload::TOp::Delete ? -1 : 0;
    std::printf("%d\n", gen);
    std::fflush(stdout);
  }
}
