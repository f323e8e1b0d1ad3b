#include "core/records/ServerBackups.h"

#include <algorithm>
#include <vector>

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
    backup->Id = known ? known->Id : IdCounter + 1;
  }
  TServerBackup* kept = Base::Merge(std::move(backup));
  IdCounter = std::max(IdCounter, kept->Id);
  return kept;
}

// The backup leaves the list between its delete and after-delete events and
// is freed after both.
bool TServerBackups::DeleteId(int32_t id) {
  int index;
  if (!Find(id, index)) return false;
  std::unique_ptr<TServerBackup> gone = std::move(fItems[index]);
  Announce(ccDelete, gone.get(), {});
  fItems.erase(fItems.begin() + index);
  Announce(ccAfterDelete, gone.get(), {});
  return true;
}

void TServerBackups::DeleteIds(std::span<const int32_t> ids) {
  bool bracketed = ids.size() > 1;
  if (bracketed) BeginUpdate();
  for (int32_t id : ids) DeleteId(id);
  if (bracketed) EndUpdate();
}

void TServerBackups::DeleteIdRanges(std::span<const TIdRange> ranges) {
  BeginUpdate();
  for (const TIdRange& range : ranges) {
    if (range.High < range.Low) continue;
    std::vector<int32_t> ids;
    for (const auto& backup : fItems)
      if (backup->Id >= range.Low && backup->Id <= range.High) ids.push_back(backup->Id);
    for (int32_t id : ids) DeleteId(id);
  }
  EndUpdate();
}

// Loaded ids count as given, so that a later backup without an id never
// takes the id of one already listed.
TItemRead TServerBackups::ReadListItem(TStream& s, uint16_t version, TServerBackup& backup) {
  TItemRead read = Base::ReadListItem(s, version, backup);
  if (read == TItemRead::Taken) IdCounter = std::max(IdCounter, backup.Id);
  return read;
}
