// TBrowserServer: the administrator test that every account and
// permission-list change asks first, and an account's deleted mark.
//
// Marking an account deleted keeps its row, folders and projects: the mark
// is user flag 0x0002, and the account's "Search Results", "My Scrapbook"
// and home-folder projects get project flag 0x02 with it. Clients hear of it
// through flag records instead of whole records, so a mark never carries
// anything else of the account.
#include "core/debug.h"
#include "core/records/EnumProject.h"
#include "server/ServerCore.h"
#include "server/UserStore.h"

namespace {


// The users list's flag record: u32 user id, u16 flags.
std::string UserFlagsText(int32_t userId, uint16_t flags) {
  TMemoryStream s;
  WriteI32(s, userId);
  WriteU16(s, flags);
  return s.TakeData();
}

// One record of the projects list's flag records: u32 project id, u8 flags.
void AppendProjectFlags(TStream& s, int32_t projectId, uint8_t flags) {
  WriteI32(s, projectId);
  WriteU8(s, flags);
}

}  // namespace

bool TServerCore::IsAdministrator(int32_t userId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return userId > 0 && Permissions && Permissions->IsAdministrator(userId);
}

bool TUserStore::SetUserDeleted(int32_t userId, bool deleted) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (TraceOn) DSA("TBrowserServer.SetUserDeleted(userid=%d,deleted=%s)", userId, BoolText[deleted]);
  TEnumUser* user = nullptr;
  if (userId <= 0 || !GetUser(userId, user)) return true;
  const uint16_t before = user->Flags;
  const uint16_t after = deleted ? before | ufDisabled : before & ~ufDisabled;
  if (after == before) {
    ReleaseUser(user);
    return true;
  }
  user->Flags = after;
  if (!SaveUser(*user, false)) {
    user->Flags = before;  // the cached account stays what the table holds
    ReleaseUser(user);
    return false;
  }
  const int32_t owned[] = {user->SearchFolderId, user->ScrapbookFolderId, user->HomeFolderId};
  ReleaseUser(user);
  Broadcast(bkUsers, 0, UserFlagsText(userId, after), ccNote0);

  TMemoryStream changed;
  for (int32_t id : owned) {
    TEnumProject* project = nullptr;
    if (id <= 0 || !GetProject(id, project)) continue;
    const uint8_t was = project->Flags;
    project->Flags = deleted ? was | pfDeleted : was & ~pfDeleted;
    if (SaveProject(*project, false)) AppendProjectFlags(changed, id, project->Flags);
    else project->Flags = was;  // not written: not announced either
    ReleaseProject(project);
  }
  if (changed.Size() > 0) Broadcast(bkProjects, 0, changed.TakeData(), ccNote1);
  return true;
}
