// Child process of the crash test: table_crash_child TABLE GEN [through]
// opens the table (which holds generation GEN), then applies and flushes
// generation after generation, writing "N\n" to stdout after each completed
// flush, until it is killed. With "through" each flush is written through
// without waiting for the disk, and every eighth generation is synced. Exit codes: 2 bad arguments, 3 open failed, 4 a step
// or flush failed.
//
// table_crash_child TABLE GEN die-at BYTES dies in the middle of one flush
// instead: it applies generation GEN+1, lets the flush write BYTES bytes
// (the write that crosses them is cut short), and kills itself with
// SIGKILL once the flush has failed, its own rollback failing as well. A
// flush that needs no more than BYTES completes: "GEN+1" is printed and
// the exit code is 0.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ErrorRec.h"
#include "storage/TableIO.h"
#include "tests/storage/helper/CrashWorkload.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) return 2;
  bool through = argc == 4 && std::string(argv[3]) == "through";
  const bool dieInFlush = argc == 5 && std::string(argv[3]) == "die-at";
  if (argc == 5 && !dieInFlush) return 2;
  std::string path = argv[1];
  int32_t gen = std::atoi(argv[2]);
  // Only the row count matters for choosing the next operations.
  int32_t rows = 0;
  for (int32_t g = 1; g <= gen; ++g) {
    for (const crashload::TOp& op : crashload::Ops(g, rows))
      rows += op.What == crashload::TOp::Append ? 1 : op.What == crashload::TOp::Delete ? -1 : 0;
  }
  TDWTable table;
  if (!table.Open(path)) {
    std::fprintf(stderr, "open: %s\n", LastErr().Text.c_str());
    return 3;
  }
  if (table.RecordCount() != rows) {
    std::fprintf(stderr, "table has %d rows, generation %d has %d\n", table.RecordCount(), gen, rows);
    return 3;
  }
  if (dieInFlush) {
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
