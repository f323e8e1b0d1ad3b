#include "rpc/EnumBookmarks2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/TimeUtils.h"
#include "core/records/RecordIO.h"

namespace {

struct TBulkHead {
  int32_t Category = 0;
  uint8_t State = 0;
  int32_t User = 0;
  double Time = 0;
  uint32_t Count = 0;
};

// Reads the leading fields and the count, refusing a count the bytes cannot
// hold (EStreamError) before anything is changed.
TBulkHead ReadHead(TStream& s, bool category, bool state, size_t entryBytes) {
  TBulkHead h;
  if (category) h.Category = ReadI32(s);
  if (state) h.State = ReadU8(s);
  h.User = ReadI32(s);
  h.Time = ReadF64(s);
  const int32_t n = ReadI32(s);
  if (n < 0) throw EStreamError("negative count");
  h.Count = recio::CheckCount(s, static_cast<uint32_t>(n), entryBytes);
  return h;
}

}  // namespace

TReplicaOptions TEnumBookmarks2::DefaultOptions() {
  TReplicaOptions o;
  o.Channel = chBookmarks;
  o.HeaderTag = 260;
  o.WindowName = "TEnumBookmarks";
  o.DownloadText = "Downloading bookmarks";
  o.DeletedDownloadText = "Downloading deleted bookmarks";
  return o;
}

TEnumBookmarks2::TEnumBookmarks2(TReplicaContext context)
    : TReplicatedCollection(std::move(context), DefaultOptions()) {
  // Bookmarks of older layouts arriving from the server or the cache are
  // stamped with the time they arrive.
  Clock = NowUTC;
}

void TEnumBookmarks2::SendEnum() {
  if (Context.Client)
    Context.Client->BookmarkEnum(RequestId, ProjectId, LatestModified, DeletedList, WindowLow, WindowHigh);
}

void TEnumBookmarks2::OtherMessage(int32_t code, const std::string& s) {
  switch (code & 0xFF00) {
    case 0x8000: ApplyFlags(s); break;
    case 0x8100: ApplyVerify(s); break;
    case 0x8200: ApplyCategory(s); break;
    case 0x8300: ApplyDeleteMark(s); break;
    default: break;
  }
}

void TEnumBookmarks2::Changed(TEnumBookmark& rec) {
  CacheWrite(rec);
  Announce(ccUpdate, &rec, fTexts.Update);
}

namespace {

// The entries of the bulk updates; each names its bookmark by Id.
struct TStatusEntry { int32_t Id; uint8_t Status; };
struct TVerifyEntry { int32_t Id; uint8_t Status; double FlagTime; uint32_t FlagValue; };
struct TIdEntry { int32_t Id; };

void ReadIdEntry(TStream& s, TIdEntry& e) { e.Id = ReadI32(s); }

// Reads a whole bulk payload: the head, then each entry with `readEntry`.
// False (nothing read) when the bytes cannot hold what it announces.
template <class E, class ReadEntry>
bool ReadBulk(const std::string& payload, bool category, bool state, size_t entryBytes, const ReadEntry& readEntry,
              TBulkHead& h, std::vector<E>& entries) {
  try {
    TMemoryStream s;
    s.Write(payload.data(), payload.size());
    s.SetPosition(0);
    h = ReadHead(s, category, state, entryBytes);
    entries.resize(h.Count);
    for (E& e : entries) readEntry(s, e);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

// Applies `update` to each held bookmark an entry names (it returns false to
// leave a bookmark as it is); a changed bookmark takes the user and time of
// the message and is written through and announced. More than one entry
// come inside one begin/end bracket.
template <class E, class Update>
int TEnumBookmarks2::ApplyBulk(int32_t user, double time, const std::vector<E>& entries, const Update& update) {
  const bool bracket = entries.size() > 1;
  if (bracket) BeginUpdate();
  int changed = 0;
  for (const E& e : entries) {
    TEnumBookmark* rec = FindById(e.Id);
    if (!rec || !update(*rec, e)) continue;
    rec->ModifierId = user;
    rec->LastModified = time;
    Changed(*rec);
    ++changed;
  }
  if (bracket) EndUpdate();
  return changed;
}

int TEnumBookmarks2::ApplyFlags(const std::string& payload) {
  TBulkHead h;
  std::vector<TStatusEntry> entries;
  const auto read = [](TStream& s, TStatusEntry& e) {
    e.Id = ReadI32(s);
    e.Status = ReadU8(s);
  };
  if (!ReadBulk(payload, false, false, 5, read, h, entries)) return 0;
  return ApplyBulk(h.User, h.Time, entries, [](TEnumBookmark& rec, const TStatusEntry& e) {
    rec.Status = e.Status;
    return true;
  });
}

int TEnumBookmarks2::ApplyVerify(const std::string& payload) {
  TBulkHead h;
  std::vector<TVerifyEntry> entries;
  const auto read = [](TStream& s, TVerifyEntry& e) {
    e.Id = ReadI32(s);
    e.Status = ReadU8(s);
    e.FlagTime = ReadF64(s);
    e.FlagValue = ReadU32(s);
  };
  if (!ReadBulk(payload, false, false, 17, read, h, entries)) return 0;
  return ApplyBulk(h.User, h.Time, entries, [](TEnumBookmark& rec, const TVerifyEntry& e) {
    rec.Status = e.Status;
    rec.FlagTime = e.FlagTime;
    rec.FlagValue = e.FlagValue;
    return true;
  });
}

int TEnumBookmarks2::ApplyCategory(const std::string& payload) {
  TBulkHead h;
  std::vector<TIdEntry> ids;
  if (!ReadBulk(payload, true, false, 4, ReadIdEntry, h, ids)) return 0;
  return ApplyBulk(h.User, h.Time, ids, [&h](TEnumBookmark& rec, const TIdEntry&) {
    rec.CategoryId = h.Category;
    return true;
  });
}

int TEnumBookmarks2::ApplyDeleteMark(const std::string& payload) {
  TBulkHead h;
  std::vector<TIdEntry> ids;
  if (!ReadBulk(payload, false, true, 4, ReadIdEntry, h, ids)) return 0;
  const bool marked = h.State != 0;
  const bool unseen = std::any_of(ids.begin(), ids.end(), [this](const TIdEntry& e) { return !FindById(e.Id); });
  const double time = h.Time;
  const int changed = ApplyBulk(h.User, h.Time, ids, [marked, time](TEnumBookmark& rec, const TIdEntry&) {
    // A bookmark removed for good comes as a newer copy before its mark;
    // the mark must not bring it back.
    if (rec.LastModified >= time) return false;
    if (((rec.Status & kBookmarkMarked) != 0) == marked) return false;
    rec.Status ^= kBookmarkMarked;
    return true;
  });
  // A restored bookmark this list never held has nothing to leave; a newly
  // marked one has to be fetched to be shown at all.
  if (DeletedList && marked && unseen) FetchMarkedSince(h.Time);
  return changed;
}

// --- side fetches of a deleted list --------------------------------------------

void TEnumBookmarks2::SetProject(int32_t projectId, const std::string& cacheFileName) {
  if (projectId != ProjectId) CancelFetches();
  TReplicatedCollection::SetProject(projectId, cacheFileName);
}

// The ordinary enumeration under a fresh id: the whole id range counts as
// held unchanged up to just before the mark's time, so the server walks the
// table but sends only the bookmarks marked at that time or after (the mark
// stamps them with exactly that time).
void TEnumBookmarks2::FetchMarkedSince(double time) {
  if (!Context.Client || ProjectId == 0) return;
  const uint32_t id = NextRequestId();
  fFetches.push_back(id);
  Context.Client->BookmarkEnum(id, ProjectId, std::nextafter(time, -INFINITY), DeletedList, 1, INT32_MAX);
}

void TEnumBookmarks2::CancelFetches() {
  if (Context.Client)
    for (uint32_t id : fFetches) Context.Client->AsyncCancel(id);
  fFetches.clear();
}

// Only the fetch's records matter: its header, the id gaps it reports (it
// pretends to hold every id) and the changes the finished stream would carry
// are the binding's business. After its last chunk the stream is cancelled,
// so it never carries changes twice.
void TEnumBookmarks2::OtherRequestEvent(int32_t code, uint32_t requestId, const std::string& s) {
  const auto fetch = std::find(fFetches.begin(), fFetches.end(), requestId);
  if (fetch == fFetches.end()) return;
  const int32_t sub = code & 0xFF00;
  if (sub != scChunk && sub != scFailed) return;
  if (sub == scChunk) ReadChunkText(s);
  if (sub == scChunk && (code & mcMoreChunks)) {
    if (Context.Client) Context.Client->AsyncStep(requestId, 1);
    return;
  }
  fFetches.erase(fetch);
  if (Context.Client) Context.Client->AsyncCancel(requestId);
}
