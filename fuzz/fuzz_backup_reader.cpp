// The backup reader over arbitrary bytes: the backup scan of a server's
// backup folder, the restore's check of a backup file (header, summary,
// archive directory, entry names) and, for files the check accepts, the
// restore's staging step on a small database folder of its own. A file that
// passes the check names only entries inside the database folder; the
// database folders never change and staging writes only into its folder.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QCoreApplication>

#include "FuzzFiles.h"  // the file-size limit and the folder of the run
#include "FuzzServer.h"
#include "core/Compress.h"
#include "core/ErrorRec.h"
#include "core/FileHeader.h"
#include "core/VersionedRecord.h"

namespace {

size_t EntriesOf(const std::string& folder) {
  std::error_code ec;
  size_t n = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

// A small database folder beside its staging folder, in a folder of their own.
struct TStagingPlace {
  std::string Root, Database, Staging;
};

TStagingPlace& Place() {
  static TStagingPlace place = [] {
    TStagingPlace p;
    p.Root = fuzzfiles::RunFolder("fuzz_backup_reader") + "/";
    p.Database = p.Root + "db/";
    p.Staging = p.Root + "db.restore/";
    std::filesystem::create_directories(p.Database + "Share");
    std::ofstream(p.Database + "Share/note.txt") << "kept";
    std::ofstream(p.Database + "Users.dat") << "not a table";
    return p;
  }();
  return place;
}

fuzzserver::TFuzzServer& World() {
  static fuzzserver::TFuzzServer world;
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  World() = fuzzserver::StartFuzzServer("backup", true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzserver::TFuzzServer& w = World();
  w.Server->RunInThread([&] {
    const std::string folder = w.Server->BackupFolder();
    const std::string path = folder + "01Jan202000.dat";
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const size_t databaseEntries = EntriesOf(w.Server->DatabaseFolder());
    w.Server->Backups->Clear();
    w.Server->ScanBackups();
    fuzzserver::Check(w.Server->Backups->Count() <= 1, "the scan invented backups");
    // A file the check refuses is refused by the restore too, with its error.
    // (A restore of an acceptable file really replaces the database: that is
    // the restore's own test, too heavy to run for every input.)
    if (w.Server->Backups->Count() == 1 && !TBrowserServer::CheckBackupFile(path)) {
      ClearLastErr();
      fuzzserver::Check(!w.Server->RestoreBackup(w.Server->Backups->GetItem(0)->Id) && LastErr().Code != 0,
                        "a restore without an error");
    }

    ClearLastErr();
    const bool accepted = TBrowserServer::CheckBackupFile(path);
    fuzzserver::Check(accepted || LastErr().Code != 0, "a refused backup without an error");
    if (accepted) {
      // Every entry must resolve below the database folder.
      TFileStream file(path, TFileStream::OpenRead);
      TFileHeader header;
      fuzzserver::Check(CheckFileHeader(file, "", kFileTypeBackup, 120, header), "header");
      TServerBackup summary;
      fuzzserver::Check(LoadBlock(file, TServerBackup::Tag, [&](TStream& s, uint16_t v) { summary.ReadFromStream(s, v); }),
                        "summary");
      TCompressFiles archive;
      fuzzserver::Check(archive.Open(file), "archive");
      for (int i = 0; i < archive.Count(); ++i) {
        std::string target;
        if (!EntryNameToPath(w.Server->DatabaseFolder(), archive.Items(i)->Name, target)) {
          fprintf(stderr, "entry \"%s\"\n", archive.Items(i)->Name.c_str());
          fuzzserver::Check(false, "an accepted entry leaves the database folder");
        }
      }
    }
    if (accepted) {
      const TStagingPlace& p = Place();
      const size_t databaseBefore = EntriesOf(p.Database);
      ClearLastErr();
      const bool staged = TBrowserServer::StageRestore(path, p.Database, p.Staging);
      fuzzserver::Check(staged || LastErr().Code != 0, "a failed staging without an error");
      fuzzserver::Check(EntriesOf(p.Database) == databaseBefore, "staging changed the database folder");
      std::error_code ec;
      const size_t staging = std::filesystem::exists(p.Staging, ec) ? 1 + EntriesOf(p.Staging) : 0;
      fuzzserver::Check(EntriesOf(p.Root) == 1 + databaseBefore + staging, "staging wrote outside its folder");
      std::filesystem::remove_all(p.Staging, ec);
    }
    // Nothing in the database changes.
    w.Server->Backups->Clear();
    fuzzserver::Check(EntriesOf(w.Server->DatabaseFolder()) == databaseEntries, "the database folder changed");
    ::unlink(path.c_str());
    return 1;
  });
  return 0;
}
