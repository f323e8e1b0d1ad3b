// Opens mutated table files (header, chains, free lists, index arrays,
// records, blobs): the engine must answer with an error or work on, never
// crash or hang. An opened table is checked, read through every order,
// changed, flushed and closed.
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzFiles.h"  // the file-size limit of the run
#include "platform/Paths.h"
#include "storage/TableIO.h"
#include "storage/odwtable.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = JoinPath(TempDir(), "fuzz-table-XXXXXX");
    return std::string(mkdtemp(pattern.data()) ? pattern : TempDir());
  }();
  return folder;
}

void ReadEverything(TDWTable& t) {
  for (int index = -1; index < t.IndexDefs().Count(); ++index) {
    t.SetIndexFieldNames(index < 0 ? std::string() : t.IndexDefs().GetItem(index)->Fields);
    int32_t steps = 0;
    for (bool ok = t.First(); ok && !t.Eof() && steps <= t.RecordCount(); ok = t.Next(), ++steps)
      for (int f = 0; f < t.FieldDefs().Count(); ++f) t.GetFieldValueByIndex(f).AsString();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = JoinPath(Folder(), "t.dat");
  for (const char* suffix : {".journal", ".undo", ".bak", ".new", ".new.journal", ".new.undo"}) table::RemoveFile(path + suffix);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TDWTable t;
  if (!t.Open(path)) return 0;
  std::string report;
  t.CheckIntegrity(report);
  ReadEverything(t);
  if (t.IndexDefs().Count() > 0) {
    t.SetIndexFieldNames(t.IndexDefs().GetItem(0)->Fields);
    t.FindKey({TVariant(std::string(reinterpret_cast<const char*>(data), size < 8 ? size : 8))});
  }
  t.Append();
  for (int f = 0; f < t.FieldDefs().Count(); ++f) t.SetFieldValueByIndex(f, TVariant(std::string(40, 'f')));
  t.Post();
  if (t.First()) {
    t.Edit();
    t.SetFieldValueByIndex(0, TVariant(int64_t{7}));
    t.Post();
  }
  if (t.SetRecNo(1)) t.Delete();
  t.Flush();
  t.CheckIntegrity(report);
  t.Close();
  return 0;
}
