// The exported user list: filled while a project is exported, read and
// resolved to this server's users while one is imported.
#include "server/ExportUsers.h"

#include <mutex>

#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumUser.h"
#include "core/records/UserProjectBlob.h"
#include "server/RecordRows.h"
#include "server/ServerCore.h"
#include "server/RecordBlobs.h"

namespace {

// Smallest entry: id, four empty strings, the time and both GUIDs.
constexpr int64_t kMinEntryBytes = 4 + 4 * 2;

}  // namespace

// Works on a copy: the borrowed user record is read field by field into a new entry and released
// before the list grows. Nothing is added when GetUser fails, so each entry in the list stands for
// a user who could be read here.
void TExportUsers::Add(int32_t userId) {
  if (userId == 0 || !fServer) return;
  // A linear search by old id keeps the list free of repeats, so callers may pass the same id for
  // each record that mentions the user.
  for (const auto& entry : fItems)
    if (entry->OldId == userId) return;
  TEnumUser* user = nullptr;
  if (!fServer->GetUser(userId, user)) return;
  auto entry = std::make_unique<TExportUser>();
  entry->OldId = userId;
  entry->UserName = user->UserName;
  entry->FullName = user->FullName;
  entry->Email = user->Email;
  entry->Description = user->Description;
  entry->ServerId = user->HomeServerId;
  // Our own users may carry no server GUID in older rows: they are ours.
  if (entry->ServerId == TGuid{} && fServer->Config) entry->ServerId = fServer->Config->ServerId;
  entry->UserGuid = user->UserGuid;
  fServer->ReleaseUser(user);
  if (ProjectId != 0) {
    std::string text;
    TUserProjectBlob state;
    // The two timers go into the file as one figure, and a negative or zero Timer2 adds nothing:
    // 0.5 and 0.25 give 0.75, while 0.5 and -1 give 0.5. With no stored state the time stays 0.
    if (fServer->RecordRows().LoadUserProjectBlob(userId, ProjectId, text) && !text.empty() && LoadRecordText(text, state))
      entry->ProjectTime = state.Timer1 + (state.Timer2 > 0 ? state.Timer2 : 0);
  }
  fItems.push_back(std::move(entry));
}

// True means that the id is listed, not that it has a user: an entry Resolve left without one
// gives true with id 0. Call it after Resolve, because NewId is 0 until then.
bool TExportUsers::MapId(int32_t& id) const {
  for (const auto& entry : fItems)
    if (entry->OldId == id) {
      id = entry->NewId;
      return true;
    }
  id = 0;
  return false;
}

bool TExportUsers::MapId(uint32_t& id) const {
  int32_t value = static_cast<int32_t>(id);
  const bool found = MapId(value);
  id = static_cast<uint32_t>(value);
  return found;
}

// Both ids are narrowed to 16 bits, the old one for the comparison and the new one for the result.
// The first entry that matches decides.
bool TExportUsers::MapId16(uint16_t& id) const {
  for (const auto& entry : fItems)
    if (static_cast<uint16_t>(entry->OldId) == id) {
      id = static_cast<uint16_t>(entry->NewId);
      return true;
    }
  id = 0;
  return false;
}

void TExportUsers::SaveToStream(TStream& s, uint16_t version) const {
  WriteU32(s, static_cast<uint32_t>(fItems.size()));
  for (const auto& entry : fItems) {
    WriteI32(s, entry->OldId);
    WriteStr(s, entry->UserName);
    WriteStr(s, entry->FullName);
    WriteStr(s, entry->Email);
    WriteStr(s, entry->Description);
    if (version > 45) WriteF64(s, entry->ProjectTime);
    WriteGuid(s, entry->ServerId);
    WriteGuid(s, entry->UserGuid);
  }
}

void TExportUsers::ReadFromStream(TStream& s, uint16_t version) {
  Clear();
  const uint32_t count = ReadU32(s);
  // The count comes from the stream, so it is checked before any entry is built: a count of 10
  // needs at least 120 bytes left. The product is taken in 64 bits because a large count times 12
  // would overflow 32.
  if (static_cast<int64_t>(count) * kMinEntryBytes > s.Remaining()) {
    s.MarkFailed();
    throw EStreamError("User list longer than the data");
  }
  for (uint32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<TExportUser>();
    entry->OldId = ReadI32(s);
    ReadStr(s, entry->UserName);
    ReadStr(s, entry->FullName);
    ReadStr(s, entry->Email);
    ReadStr(s, entry->Description);
    if (version > 45) entry->ProjectTime = ReadF64(s);
    if (version > 57) {
      entry->ServerId = ReadGuid(s);
      entry->UserGuid = ReadGuid(s);
    }
    fItems.push_back(std::move(entry));
  }
}

// Fails in two ways: a malformed stream throws out of ReadFromStream, while a user who could not
// be stored makes Resolve return false.
bool TExportUsers::LoadFromStream(TStream& s, uint16_t version) {
  ReadFromStream(s, version);
  return Resolve();
}

bool TExportUsers::Resolve() {
  if (!fServer) return false;
  // Held over the whole loop, so finding a user missing and creating it form one step for others
  // who take this lock.
  std::lock_guard<std::recursive_mutex> guard(fServer->ServerLock());
  for (const auto& entry : fItems) {
    // One file may list a user twice; the second entry takes the first's user.
    bool done = false;
    // Looks only at entries before this one and stops on reaching itself. StoodIn is copied along
    // with NewId, so StoreProjectTimes treats both entries alike.
    for (const auto& earlier : fItems) {
      if (earlier.get() == entry.get()) break;
      if (earlier->UserName == entry->UserName && earlier->ServerId == entry->ServerId) {
        entry->NewId = earlier->NewId;
        entry->StoodIn = earlier->StoodIn;
        done = true;
        break;
      }
    }
    if (done) continue;
    TEnumUser* found = nullptr;
    if (fServer->FindUser(entry->UserName, entry->ServerId, found)) {
      entry->NewId = found->Id;
      fServer->ReleaseUser(found);
      continue;
    }
    if (entry->UserName.empty()) continue;  // nobody to create: its records map to 0
    if (StandIn != 0) {
      entry->NewId = StandIn;
      entry->StoodIn = true;
      continue;
    }
    TEnumUser user;
    user.UserName = entry->UserName;
    user.FullName = entry->FullName;
    user.Email = entry->Email;
    user.Description = entry->Description;
    user.HomeServerId = entry->ServerId;
    user.UserGuid = entry->UserGuid;
    // Known by name only: it cannot log on until an administrator sets its
    // password.
    user.Flags = ufDeleted;
    // Stopping here leaves the earlier entries resolved and their new accounts listed in Created.
    if (!fServer->SaveUser(user, false)) return false;
    // The id is read back from the record passed to SaveUser, so this must follow the save.
    entry->NewId = user.Id;
    Created.push_back(user.Id);
  }
  return true;
}

// Needs the NewId values that Resolve sets. Only Timer1 is filled, since Add has already folded
// Timer2 into ProjectTime.
void TExportUsers::StoreProjectTimes() {
  if (!fServer || ProjectId == 0) return;
  for (const auto& entry : fItems) {
    if (entry->NewId == 0 || entry->StoodIn) continue;
    TUserProjectBlob state;
    state.Timer1 = entry->ProjectTime;
    fServer->RecordRows().SaveUserProjectBlob(entry->NewId, ProjectId, RecordText(state));
  }
}

// The list keeps ownership. The pointer stays good while entries are added, but not after Clear or
// another read, which destroy the entries.
const TExportUser* TExportUsers::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return fItems[static_cast<size_t>(index)].get();
}
