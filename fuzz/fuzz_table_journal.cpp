// Opens a table beside a mutated rollback journal (a folder copied from
// elsewhere may hold anything there): the open must roll back, drop the
// journal or fail with an error, never crash, hang or write outside the
// table. The journal's checksum is made right for every input, so that
// mutations reach its runs; an input whose device field starts with a zero
// byte names the table file's own device and inode, so that both the copy
// and the in-place checks are reached. An opened table is checked and read
// through.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "storage/TableFormat.h"
#include "storage/TableIO.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"
#include "storage/odwtable.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = JoinPath(TempDir(), "fuzz-journal-XXXXXX");
    return std::string(mkdtemp(pattern.data()) ? pattern : TempDir());
  }();
  return folder;
}

void WriteBytes(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small table of three rows with a fixed identity, made once.
const std::string& TableBytes() {
  static const std::string bytes = [] {
    const std::string path = JoinPath(Folder(), "template.dat");
    {
      TDWTable t;
      t.FieldDefs().Add("ID", ftAutoInc);
      t.FieldDefs().Add("Name", ftString, 20);
      t.FieldDefs().Add("Notes", ftMemo);
      t.IndexDefs().Add("ByName", "Name", ixCaseInsensitive);
      if (t.CreateTable(path, 1)) {
        for (const char* name : {"one", "two", "three"}) {
          t.Append();
          t.SetFieldValue("Name", std::string(name));
          t.SetFieldValue("Notes", std::string(3000, name[0]));
          t.Post();
        }
        t.Close();
      }
    }
    std::string file = ReadBytes(path);
    const uint64_t id = 0x636F7276616C6C75;
    if (file.size() >= 4096) std::memcpy(file.data() + table::kHeaderOffset + table::hdr::TableId, &id, sizeof id);
    return file;
  }();
  return bytes;
}

template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value) {
  if (at + sizeof value <= bytes.size()) std::memcpy(bytes.data() + at, &value, sizeof value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = JoinPath(Folder(), "t.dat");
  for (const char* suffix : {".journal", ".undo", ".bak"}) table::RemoveFile(path + suffix);
  const std::string& tableBytes = TableBytes();
  WriteBytes(path, tableBytes.data(), tableBytes.size());
  std::vector<uint8_t> journal(data, data + size);
  const bool current = size >= 8 && std::memcmp(data, "CVTBLJR2", 8) == 0;
  const bool earlier = size >= 8 && std::memcmp(data, "CVTBLJR1", 8) == 0;
  if (current || earlier) {
    struct stat info {};
    const size_t deviceAt = current ? 32 : 24, crcAt = current ? 96 : 40;
    if (size > deviceAt && data[deviceAt] == 0 && ::stat(path.c_str(), &info) == 0) {
      Put<uint64_t>(journal, deviceAt, static_cast<uint64_t>(info.st_dev));
      Put<uint64_t>(journal, deviceAt + 8, static_cast<uint64_t>(info.st_ino));
    }
    Put<uint32_t>(journal, crcAt, 0);
    if (journal.size() >= crcAt + 4) Put<uint32_t>(journal, crcAt, table::Crc32(journal.data(), journal.size()));
  }
  WriteBytes(table::JournalPath(path), journal.data(), journal.size());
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
