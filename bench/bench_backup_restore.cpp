// Backup and restore of a large database folder: the backup's MB/s against
// the 30 MB/s target, and the restore's MB/s (staging copy, extraction,
// table checks and the folder swap), both over the database folder's size.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"

namespace fs = std::filesystem;

namespace {

uint64_t FolderBytes(const std::string& folder) {
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int megabytes = benchsmoke::Pick(1024, 16);
  // The variable overrides even the smoke run's size. Text that is no number gives 0 from atoi,
  // which is then raised to the least size of 16.
  if (const char* env = std::getenv("CV_BENCH_BACKUP_MB")) megabytes = std::max(16, std::atoi(env));
  if (!testsupport::PrepareServer("bench-backup_restore")) return 1;
  const std::string home = std::getenv("CORVALLUMEN_HOME");
  int status = 0;
  {
    // The server lives in this block so that it is stopped and destroyed before the folder it
    // works on is removed below.
    TBrowserServer server;
    if (!testsupport::StartServer(server)) {
      std::fprintf(stderr, "server did not start: %s\n", LastErr().Text.c_str());
      return 1;
    }
    // Project files of 64 MB: text-like data, as resources and tables hold.
    const std::string projects = server.DatabaseFolder() + "Project900/";
    fs::create_directories(projects);
    // The fixed seed gives the same sequence of words on each run, so runs of one size back up the
    // same project data.
    std::mt19937 random(7);
    std::string chunk(1 << 20, ' ');
    const char* words[] = {"project ", "bookmark ", "resource ", "navigation ", "http://example.org/ ", "note "};
    for (int i = 0; i < megabytes; ++i) {
      // Every 64th megabyte starts a new, emptied file, and the appends below then fill it. With
      // 100 MB, steps 0 to 63 go to Blob0 and 64 to 99 to Blob1. Without the truncation a leftover
      // file would grow.
      if (i % 64 == 0) {
        std::ofstream(projects + "Blob" + std::to_string(i / 64) + ".dat", std::ios::binary | std::ios::trunc);
      }
      // The last word is cut where the chunk ends, so each chunk is exactly 1 MiB.
      for (size_t at = 0; at < chunk.size();) {
        const char* w = words[random() % 6];
        for (; *w && at < chunk.size(); ++w) chunk[at++] = *w;
      }
      std::ofstream out(projects + "Blob" + std::to_string(i / 64) + ".dat", std::ios::binary | std::ios::app);
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    // Taken once the project files are written and before the backup starts, so both rates divide
    // the same size, which includes the server's own files.
    const double mb = FolderBytes(server.DatabaseFolder()) / 1048576.0;

    auto start = std::chrono::steady_clock::now();
    int32_t ok = server.RunInThread([&] { return server.BackupDatabase("bench", 0, 0) ? 1 : 0; });
    const double backupSeconds = benchtiming::Seconds(start);
    int32_t id = 0;
    // The last entry of the list is taken as the backup just made; an empty list gives id 0.
    server.RunInThread([&] {
      id = server.Backups->Count() ? server.Backups->Items().back()->Id : 0;
      return 1;
    });
    start = std::chrono::steady_clock::now();
    // A failed backup skips the restore and leaves 0 here, so the check below reports both
    // results.
    int32_t restored = ok ? server.RunInThread([&] { return server.RestoreDatabase(id) ? 1 : 0; }) : 0;
    const double restoreSeconds = benchtiming::Seconds(start);
    if (!ok || !restored) {
      std::fprintf(stderr, "backup %d restore %d: %s\n", ok, restored, LastErr().Text.c_str());
      status = 1;
    }
    const double ours = mb / backupSeconds;
    std::printf("BENCH backup_restore ours=%.1f peer=30 ratio=%.2f restore_mb_s=%.1f size_mb=%.0f\n", ours,
                ours / 30.0, mb / restoreSeconds, mb);
    server.Stop();
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  return status;
}
