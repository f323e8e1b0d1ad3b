// What the table-journal fuzz target makes of an input, shared with the
// unit test that replays the inputs it kept: a small table of three rows
// with a fixed identity, and the input written beside it as its rollback
// journal. The journal's checksum is made right for every input, so that
// mutations reach its runs; an input whose device field starts with a zero
// byte names the table file's own device and inode, so that both the copy
// and the in-place checks are reached.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "storage/TableFormat.h"
#include "storage/TableIO.h"
#include "storage/TableJournal.h"
#include "storage/odwtable.h"

namespace journalinput {

inline void WriteBytes(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The table of three rows (made in `folder` the first time), as bytes.
inline const std::string& TableBytes(const std::string& folder) {
  static const std::string bytes = [&folder] {
    const std::string path = JoinPath(folder, "template.dat");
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

// Writes the table at `path` (folder/t.dat), fresh, and the input beside it
// as its journal, with nothing else left beside it.
inline void Prepare(const std::string& path, const uint8_t* data, size_t size) {
  for (const char* suffix : {".journal", ".undo", ".bak"}) table::RemoveFile(path + suffix);
  const std::string& tableBytes = TableBytes(ExtractFileDir(path));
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
}

}  // namespace journalinput
