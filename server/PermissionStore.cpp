// TBrowserServer: changes to the permission entries, the workgroups and the
// memberships, each announced to the sessions as it happens.
//
// Every routine holds the server lock for its whole run, so a client gets a
// change group (0x400 ... 0x500) unbroken. Administration (0x10000001) and
// the Guests workgroup are never changed or deleted here.
#include "server/RecordBlobs.h"
#include "server/UserStore.h"
#include "core/records/Permissions.h"

namespace {

std::string EntryText(const TPermissionRec& entry) {
  TMemoryStream s;
  WritePermissionRec(s, entry);
  return s.TakeData();
}

// Begin and end of a change group of more than one record.
class TChangeGroup {
 public:
  TChangeGroup(TServerCore& server, int32_t key, size_t count) : fServer(server), fKey(key), fOn(count > 1) {
    if (fOn) fServer.Broadcast(fKey, 0, {}, ccBeginUpdate);
  }
  ~TChangeGroup() {
    if (fOn) fServer.Broadcast(fKey, 0, {}, ccEndUpdate);
  }

 private:
  TServerCore& fServer;
  int32_t fKey;
  bool fOn;
};

constexpr uint8_t kRemoveEntry = 255;

}  // namespace

int TUserStore::StorePermissions(const std::vector<TPermissionRec>& entries) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!Permissions) return 0;
  int changed = 0;
  TChangeGroup group(*this, bkPermissions, entries.size());
  for (const TPermissionRec& entry : entries) {
    if (entry.Rights == kRemoveEntry) {
      Permissions->Delete(entry);
      Broadcast(bkPermissions, 0, EntryText(entry), ccDelete);
    } else if (Permissions->Merge(entry)) {
      ++changed;
      Broadcast(bkPermissions, 0, EntryText(entry), ccUpdate);
    }
  }
  return changed;
}

void TUserStore::StoreGroups(std::vector<TGroupRec>& groups) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (Workgroups && Permissions && Memberships) StoreGroupsLocked(groups);
}

void TUserStore::StoreGroupsLocked(std::vector<TGroupRec>& groups) {
  TChangeGroup group(*this, bkWorkgroups, groups.size());
  for (TGroupRec& rec : groups) {
    bool guests = GuestGroupId != 0 && rec.Id == GuestGroupId;
    if (!rec.Name.empty()) {
      // Administration is made once, at the first start, and never renamed.
      bool administration = rec.Id == kAdministrationGroup && Workgroups->FindGroup(kAdministrationGroup);
      if (guests || administration) continue;
      bool isNew = rec.Id == 0;
      const TGroupRec* stored = Workgroups->GetItem(Workgroups->Merge(rec));
      if (!stored) continue;
      rec.Id = stored->Id;
      Broadcast(bkWorkgroups, 0, GroupRecToStr(*stored), ccUpdate);
      if (isNew && stored->Id != kAdministrationGroup)
        Broadcast(bkPermissions, 0, Permissions->Copy(kTemplateGroup, 0, stored->Id, 0), ccNote2);
    } else if (rec.Id != kAdministrationGroup && !guests) {
      std::string id = IdText(rec.Id);
      Workgroups->Delete(rec.Id);
      Broadcast(bkWorkgroups, 0, id, ccDelete);
      Permissions->DeletePrincipal(rec.Id);
      Broadcast(bkPermissions, 0, id, ccNote0);
      Memberships->RemoveGroup(rec.Id);
      Broadcast(bkMemberships, 0, id, ccNote0);
    }
  }
}

void TUserStore::StoreMemberships(const std::vector<TPermUserGroupRec>& records) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!Memberships) return;
  TChangeGroup group(*this, bkMemberships, records.size());
  for (const TPermUserGroupRec& rec : records) {
    if (!rec.Groups.empty()) {
      Memberships->Merge(rec);
      Broadcast(bkMemberships, 0, PermUserGroupRecToStr(rec), ccUpdate);
    } else {
      Memberships->Delete(rec.UserId);
      Broadcast(bkMemberships, 0, IdText(rec.UserId), ccDelete);
    }
  }
}

int TUserStore::GrantOwnerRights(int32_t principal, int32_t object) {
  std::vector<TPermissionRec> entries;
  for (uint8_t category : {pcProjectAccess, pcProjectProperties, pcBookmarks, pcResources, pcSnippets, pcExport})
    entries.push_back({principal, object, category, prAll});
  entries.push_back({principal, object, pcBlockedUrls, kRemoveEntry});
  return StorePermissions(entries);
}

int TUserStore::GrantFolderAccess(int32_t principal, int32_t object) {
  return StorePermissions({{principal, object, pcProjectAccess, prAll}});
}
