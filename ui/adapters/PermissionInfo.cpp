/*
 * Edits a row's entries by a linear search on the category, and composes the updates that give or
 * take access. AccessGrantEntries only computes records; GrantAccess and RevokeAccess pass theirs
 * to SendEntries, which writes them into one buffer and sends it with their count. Neither changes
 * the permissions or the row it is given.
 */
#include "ui/adapters/PermissionInfo.h"

#include <algorithm>

#include "core/Streams.h"
#include "rpc/BrowserClientIntf.h"

namespace {

// Rights 255 asks the server to delete the entry.
constexpr uint8_t kDeleteEntry = 255;

void SendEntries(IBrowserClient& client, const std::vector<TPermissionRec>& entries) {
  TMemoryStream s;
  for (const TPermissionRec& entry : entries) WritePermissionRec(s, entry);
  client.PermissionsUpdate(static_cast<int32_t>(entries.size()), s.TakeData());
}

}  // namespace

void TPermissionInfo::SetEntry(const TPermissionRec& entry) {
  for (TPermissionRec& held : Entries)
    if (held.Category == entry.Category) {
      // Only the rights are taken over; the held entry keeps its own principal and object.
      held.Rights = entry.Rights;
      return;
    }
  Entries.push_back(entry);
}

bool TPermissionInfo::RemoveCategory(uint8_t category) {
  auto it = std::find_if(Entries.begin(), Entries.end(),
                         [category](const TPermissionRec& held) { return held.Category == category; });
  if (it == Entries.end()) return false;
  Entries.erase(it);
  return true;
}

uint8_t PrincipalKind(int32_t principal) {
  if (IsWorkgroupId(principal)) return pkWorkgroup;
  // Apart from workgroups, ids of 0 and below or from 0x10000000 up count as pkOther.
  if (principal > 0 && principal < 0x10000000) return pkUser;
  return pkOther;
}

std::vector<TPermissionRec> AccessGrantEntries(const TPermissions& permissions, int32_t principal, int32_t object) {
  std::vector<TPermissionRec> entries;
  for (int i = 0; i < permissions.Count(); ++i) {
    const TPermissionRec* entry = permissions.GetItem(i);
    if (entry->Object != kTemplateProject || entry->Principal != principal) continue;
    TPermissionRec copy = *entry;
    copy.Object = object;
    entries.push_back(copy);
  }
  // A single template entry is enough to rule out this fallback: the grant then covers that
  // entry's category alone.
  if (entries.empty())
    for (uint8_t category = 0; category < pcCategoryCount; ++category)
      entries.push_back({principal, object, category, prAll});
  return entries;
}

void GrantAccess(IBrowserClient& client, const TPermissions& permissions, int32_t principal, int32_t object) {
  SendEntries(client, AccessGrantEntries(permissions, principal, object));
}

void RevokeAccess(IBrowserClient& client, const TPermissionInfo& row) {
  for (auto it = row.Entries.rbegin(); it != row.Entries.rend(); ++it) {
    TPermissionRec entry = *it;
    entry.Rights = kDeleteEntry;
    SendEntries(client, {entry});
  }
}
