// Opens a table beside a mutated rollback journal (a folder copied from
// elsewhere may hold anything there): the open must roll back, drop the
// journal or fail with an error, never crash, hang or write outside the
// table (fuzz/FuzzFiles.h limits the size of a file the run may write).
// How the input becomes the journal is fuzz/TableJournalInput.h. An opened
// table is checked and read through.
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "TableJournalInput.h"
#include "platform/Paths.h"
#include "storage/odwtable.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = JoinPath(TempDir(), "fuzz-journal-XXXXXX");
    return std::string(mkdtemp(pattern.data()) ? pattern : TempDir());
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = JoinPath(Folder(), "t.dat");
  journalinput::Prepare(path, data, size);
  TDWTable t;
  if (!t.Open(path)) return 0;
  std::string report;
  t.CheckIntegrity(report);
  t.SetIndexFieldNames("Name");
  int32_t steps = 0;
  for (bool ok = t.First(); ok && !t.Eof() && steps <= t.RecordCount(); ok = t.Next(), ++steps)
    for (int f = 0; f < t.FieldDefs().Count(); ++f) t.GetFieldValueByIndex(f).AsString();
  t.Close();
  return 0;
}
