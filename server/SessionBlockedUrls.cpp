// TBrowserSClient: blocked URLs stored, marked, restored and deleted.
//
// The blocked URLs are the server's, kept in one table (that of object
// kBannedUrlObject); the project a request names only decides the rights it
// needs (category "Blocked URLs" of that project) and the journal it goes to.
// Deleting for good also needs membership of Administration.
#include "core/debug.h"
#include "core/records/BannedUrls.h"
#include "server/ContentStore.h"
#include "server/JournalEntry.h"
#include "server/OBrowserSClient.h"
#include "server/PackedIds.h"
#include "server/RecordBlobs.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

bool MayAddBannedUrls(TBrowserSClient& session, int32_t projectId) {
  TServerCore& server = session.Server();
  if (server.Permissions && server.Permissions->CanAdd(session.User->Id, projectId, pcBlockedUrls)) return true;
  session.SendError(srverr::kBannedUrlAddRefused, 0, srverr::kBannedUrlAddRefusedText);
  return false;
}

// Stores one submitted entry; its modifier is translated first when the
// request is a replay.
void StoreSubmittedUrl(TBrowserSClient& session, TJournalEntry& journal, TBannedURL& entry) {
  journal.MapId(jkUser, entry.ModifierId);
  session.Server().ContentStore().UpdateBannedUrl(session.User->Id, TContentStore::kBannedUrlObject, entry);
}

// The entries of a submitted list (type 25: u32 MaxCount, u32 count, the
// entries). Read here rather than into a TBannedUrls, which takes no entry
// without an id, while new entries come with id 0.
bool ReadSubmittedList(const std::string& blob, std::vector<TBannedURL>& entries) {
  entries.clear();
  return LoadBlockFromStr(blob, rtBannedUrls, [&entries](TStream& s, uint16_t v) {
    uint32_t maxCount = 0;
    recio::Get(s, maxCount);
    const uint32_t count = recio::GetCount(s, records_detail::MinEntryBytes(v));
    entries.resize(count);
    for (TBannedURL& entry : entries) recio::GetRecord(s, v, TBannedURL::Tag, entry);
  });
}

void RefuseUnreadable(TBrowserSClient& session, const char* what) {
  session.SendError(srverr::kRequestRecordInvalid, 0, fmt::sprintf(srverr::kRequestRecordInvalidText, what));
}

}  // namespace

void TBrowserSClient::BanUrlUpdate(int32_t projectId, const std::string& blob) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.BanUrlUpdate(project=%d,blob=%s)", projectId, SizeText(blob));
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!MayAddBannedUrls(*this, projectId)) return;
  TBannedURL entry;
  if (!LoadRecordText(blob, entry)) return RefuseUnreadable(*this, "the blocked URL cannot be read");
  journal.MapId(jkBlockedUrl, entry.Id);
  StoreSubmittedUrl(*this, journal, entry);
}

void TBrowserSClient::BanUrlAddBlock(int32_t projectId, const std::string& blob) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.BanUrlAddBlock(project=%d,blob=%s)", projectId, SizeText(blob));
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!MayAddBannedUrls(*this, projectId)) return;
  std::vector<TBannedURL> entries;
  if (!ReadSubmittedList(blob, entries)) return RefuseUnreadable(*this, "the blocked URL list cannot be read");
  for (TBannedURL& entry : entries) StoreSubmittedUrl(*this, journal, entry);
}

void TBrowserSClient::BanUrlDelete(int32_t projectId, int32_t banURLId, uint8_t flags, const std::string& ids) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.BanUrlDelete(project=%d,id=%d,mode=%d,ids=%s)", projectId, banURLId, flags,
                   SizeText(ids));
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!fServer.Permissions || !fServer.Permissions->CanDelete(User->Id, projectId, pcBlockedUrls))
    return SendError(srverr::kBannedUrlDeleteRefused, 0, srverr::kBannedUrlDeleteRefusedText);
  if (flags == 2 && !fServer.IsAdministrator(User->Id))
    return SendError(srverr::kBannedUrlPurgeRefused, 0, srverr::kBannedUrlPurgeRefusedText);
  std::vector<int32_t> list;
  if (!UnpackIds(ids, list)) return RefuseUnreadable(*this, "the ids are not made of whole u32 values");
  if (banURLId > 0) list.push_back(banURLId);
  journal.MapIds(jkBlockedUrl, list);
  fServer.ContentStore().SetBannedUrlsDeleted(User->Id, TContentStore::kBannedUrlObject, list, flags);
}
