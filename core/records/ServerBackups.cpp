/*
 * Streams the backup schedule and the backup entries field by field, and hands out backup ids.
 * Each reader takes the fields in the order its writer put them. Merge and ListItemRead both raise
 * IdCounter, so the next id given out lies above those seen.
 */
#include "core/records/ServerBackups.h"

#include <algorithm>

#include "core/TextCase.h"

void TServerBackupConfig::WriteToStream(TStream& s, uint16_t) const {
  WriteU8(s, BackupDays);
  WriteF64(s, BackupTime);
  WriteU32(s, KeepDays);
}

void TServerBackupConfig::ReadFromStream(TStream& s, uint16_t) {
  BackupDays = ReadU8(s);
  BackupTime = ReadF64(s);
  KeepDays = ReadU32(s);
}

void TServerBackup::WriteToStream(TStream& s, uint16_t) const {
  WriteI32(s, Id);
  WriteF64(s, Time);
  WriteI32(s, UserId);
  WriteU32(s, Origin);
  WriteU32(s, Size);
}

void TServerBackup::ReadFromStream(TStream& s, uint16_t version) {
  Id = ReadI32(s);
  Time = ReadF64(s);
  UserId = ReadI32(s);
  Origin = ReadU32(s);
  // A stream below 105 holds no Size, so the field keeps its earlier value.
  if (version >= 105) Size = ReadU32(s);
}

TServerBackup* TServerBackups::FindByFileName(const std::string& path, int* index) const {
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (SameText(fItems[i]->BackupFile, path)) {
      if (index) *index = static_cast<int>(i);
      return fItems[i].get();
    }
  }
  if (index) *index = -1;
  return nullptr;
}

TServerBackup* TServerBackups::Merge(std::unique_ptr<TServerBackup> backup) {
  if (backup->Id == 0) {
    const TServerBackup* known = FindByFileName(backup->BackupFile);
    // An unknown file merged while IdCounter is 7 gets id 8; a known one takes the id of its
    // listed entry.
    backup->Id = known ? known->Id : IdCounter + 1;
  }
  TServerBackup* kept = Base::Merge(std::move(backup));
  // Read from kept, since backup was moved away; merging id 5 at counter 9 leaves 9.
  IdCounter = std::max(IdCounter, kept->Id);
  return kept;
}

// Loaded ids count as given, so that a later backup without an id never
// takes the id of one already listed.
bool TServerBackups::ListItemRead(TServerBackup& backup, bool) {
  IdCounter = std::max(IdCounter, backup.Id);
  return true;
}
