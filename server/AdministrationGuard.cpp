/*
 * Tests a proposed change against the current memberships without applying it. One pass gathers
 * the enabled administrators of today and those the change leaves alone; a second adds users whose
 * new packed groups include Administration. Comparing both sets gives the verdict.
 */
#include "server/AdministrationGuard.h"

#include <cstring>
#include <set>

#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/Permissions.h"
#include "server/ServerCore.h"

namespace {

// Ids lie back to back, four bytes each; a shorter tail is ignored, and memcpy avoids relying on
// alignment.
bool HoldsAdministration(const std::string& packed) {
  for (size_t at = 0; at + 4 <= packed.size(); at += 4) {
    int32_t group = 0;
    std::memcpy(&group, packed.data() + at, 4);
    if (group == kAdministrationGroup) return true;
  }
  return false;
}

bool AccountEnabled(TServerCore& server, int32_t id) {
  TEnumUser* user = nullptr;
  if (id <= 0 || !server.GetUser(id, user)) return false;
  const bool enabled = (user->Flags & (ufDisabled | ufDeleted)) == 0;
  server.ReleaseUser(user);
  return enabled;
}

}  // namespace

bool LeavesNoEnabledAdministrator(TServerCore& server, const TAdministrationChange& change) {
  if (!server.Memberships) return false;
  std::set<int32_t> before, after;
  for (int i = 0; i < server.Memberships->Count(); ++i) {
    const TPermUserGroupRec* rec = server.Memberships->GetItem(i);
    if (!rec || !HoldsAdministration(rec->Groups) || !AccountEnabled(server, rec->UserId)) continue;
    before.insert(rec->UserId);
    if (rec->UserId != change.Disabled && !change.Groups.count(rec->UserId)) after.insert(rec->UserId);
  }
  for (const auto& [user, groups] : change.Groups)
    if (user != change.Disabled && HoldsAdministration(groups) && AccountEnabled(server, user)) after.insert(user);
  // With user 7 as sole administrator, disabling 7 gives {7} and {}: true. An already empty group
  // blocks nothing.
  return !before.empty() && after.empty();
}
