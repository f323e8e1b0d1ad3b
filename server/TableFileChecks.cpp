/*
 * Judges table files straight from disk, from the cheapest test to the dearest: the name, the
 * signature in the head, then a full open with an integrity check. The crash pass walks a folder
 * tree and opens and closes each table that has a journal or undo file beside it. Both routines
 * that open tables hand failures back as text and leave the thread's last error cleared.
 */
#include "server/TableFileChecks.h"

#include <strings.h>

#include <filesystem>

#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "platform/Paths.h"
#include "storage/TableFormat.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"
#include "storage/odwtable.h"

namespace fs = std::filesystem;

namespace tablefiles {

bool IsDatName(const std::string& name) {
  // Something must precede the extension: "a.DAT" passes, a bare ".dat" (size 4) does not.
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".dat") == 0;
}

bool IsTableFile(const std::string& path) {
  uint8_t head[table::kHeaderOffset + sizeof table::kSignature] = {};
  TFileStream file(path, TFileStream::OpenRead);
  if (!file.IsOpen()) return false;
  try {
    if (file.Size() < static_cast<int64_t>(sizeof head)) return false;
    ReadBuffer(file, head, sizeof head);
  } catch (const std::exception&) {
    return false;
  }
  return table::SignatureMatches(head + table::kHeaderOffset);
}

bool CheckTableFile(const std::string& path, std::string& report) {
  TDWTable table;
  if (!table.Open(path)) {
    report = LastErr().Text;
  } else if (!table.CheckIntegrity(report, false)) {
    if (report.empty()) report = "the integrity check failed";
  } else {
    // A failed close fails the check too.
    if (table.Close()) return true;
    report = LastErr().Text;
  }
  table.Close();
  ClearLastErr();
  return false;
}

std::vector<std::pair<std::string, std::string>> RollBackCrashedTables(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> failures;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from `ec`, so one unreadable entry is skipped without ending the walk.
    std::error_code statEc;
    if (!it->is_regular_file(statEc) || !IsDatName(it->path().filename().string())) continue;
    const std::string path = it->path().string();
    // Only a table has these beside it; its head may be what the crash tore.
    if (!FileExists(table::JournalPath(path)) && !FileExists(table::UndoPath(path))) continue;
    TDWTable table;
    if (table.Open(path) && table.Close()) continue;
    // The text is copied before the second Close, which may set another error.
    failures.emplace_back(path, LastErr().Text);
    table.Close();
    ClearLastErr();
  }
  return failures;
}

}  // namespace tablefiles
