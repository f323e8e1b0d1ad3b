// Helpers of the backup tests and the backup fuzz target: a backup file
// written by hand, so that tests can give the server archives it would
// never write itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/Compress.h"
#include "core/FileHeader.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/records/ServerBackups.h"

namespace backuptest {

// A backup file holding the given entries, stored, under the given summary.
inline bool WriteBackupFile(const std::string& path, const TServerBackup& summary,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
  TFileStream file(path, TFileStream::Create);
  if (!file.IsOpen()) return false;
  WriteFileHeader(file, kFileTypeBackup, 120, 0);
  if (!SaveBlock(file, 120, TServerBackup::Tag, [&](TStream& s, uint16_t v) { summary.WriteToStream(s, v); }))
    return false;
  for (const auto& [name, data] : entries) {
    TCompressedFileEntry entry;
    entry.Name = name;
    entry.Size = static_cast<int64_t>(data.size());
    entry.CompressedSize = static_cast<int32_t>(data.size() + 5);
    std::string record;
    SaveBlockToStr(120, TCompressedFileEntry::kRecordType, [&](TStream& s, uint16_t) { entry.SaveToStream(s); },
                   record);
    entry.DataOffset = static_cast<int32_t>(file.Position() + static_cast<int64_t>(record.size()));
    record.clear();
    SaveBlockToStr(120, TCompressedFileEntry::kRecordType, [&](TStream& s, uint16_t) { entry.SaveToStream(s); },
                   record);
    file.Write(record.data(), record.size());
    TMemoryStream source(data);
    if (!CompressStream(kCompressStored, source, file)) return false;
  }
  return true;
}

}  // namespace backuptest
