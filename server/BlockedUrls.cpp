// TBrowserServer: the blocked-URL entries (BU.dat).
//
// One entry per URL text: an entry submitted for a URL that is stored
// already takes over that row's id, so the same URL never gets a second
// row. Entries marked deleted (flag 0x0001) stay until deleted for good.
#include "core/TextUtils.h"
#include "core/records/BannedUrls.h"
#include "server/ContentStore.h"

bool TContentStore::UpdateBannedUrl(int32_t userId, int32_t projectId, TBannedURL& entry) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::BannedUrls, projectId);
  if (!t) return false;
  t->SetIndexFieldNames("URL");
  if (t->FindKey({entry.UrlPattern})) entry.Id = static_cast<int32_t>(t->GetFieldValue("Id").AsInteger());
  // An entry with neither text would block every address.
  if (Trim(entry.UrlPattern).empty() && Trim(entry.ContentPattern).empty()) return false;
  entry.Flags &= static_cast<uint16_t>(~kBannedDeleted);
  entry.ModifierId = userId;
  entry.Modified = Clock.Utc();
  return SaveBannedUrl(t.Get(), projectId, true, entry);
}

bool TContentStore::SetBannedUrlsDeleted(int32_t userId, int32_t projectId, const std::vector<int32_t>& ids,
                                          int mode) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (mode < 0 || mode > 2) return false;
  bool ok = true;
  for (int32_t id : ids) {
    if (mode == 2) {
      ok = DeleteBannedUrlRow(projectId, id) && ok;
      continue;
    }
    TTableHold t = Table(TServerTable::BannedUrls, projectId);
    if (!t) return false;
    t->SetIndexFieldNames("Id");
    TBannedURL entry;
    if (!t->FindKey({id}) || !ReadBannedUrlRow(t.Get(), entry)) continue;  // gone meanwhile
    if (mode == 1)
      entry.Flags |= kBannedDeleted;
    else
      entry.Flags &= static_cast<uint16_t>(~kBannedDeleted);
    entry.ModifierId = userId;
    entry.Modified = Clock.Utc();
    ok = SaveBannedUrl(t.Get(), projectId, true, entry) && ok;
  }
  return ok;
}
