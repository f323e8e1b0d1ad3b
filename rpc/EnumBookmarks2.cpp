#include "rpc/EnumBookmarks2.h"

#include <vector>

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
    : TReplicatedCollection(std::move(context), DefaultOptions()) {}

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

int TEnumBookmarks2::ApplyFlags(const std::string& payload) {
  struct TEntry { int32_t Id; uint8_t Status; };
  TBulkHead h;
  std::vector<TEntry> entries;
  try {
    TMemoryStream s;
    s.Write(payload.data(), payload.size());
    s.SetPosition(0);
    h = ReadHead(s, false, false, 5);
    entries.resize(h.Count);
    for (TEntry& e : entries) {
      e.Id = ReadI32(s);
      e.Status = ReadU8(s);
    }
  } catch (const std::exception&) {
    return 0;
  }
  const bool bracket = entries.size() > 1;
  if (bracket) BeginUpdate();
  int changed = 0;
  for (const TEntry& e : entries) {
    TEnumBookmark* rec = FindById(e.Id);
    if (!rec) continue;
    rec->Status = e.Status;
    rec->ModifierId = h.User;
    rec->LastModified = h.Time;
    Changed(*rec);
    ++changed;
  }
  if (bracket) EndUpdate();
  return changed;
}

int TEnumBookmarks2::ApplyVerify(const std::string& payload) {
  struct TEntry { int32_t Id; uint8_t Status; double FlagTime; uint32_t FlagValue; };
  TBulkHead h;
  std::vector<TEntry> entries;
  try {
    TMemoryStream s;
    s.Write(payload.data(), payload.size());
    s.SetPosition(0);
    h = ReadHead(s, false, false, 17);
    entries.resize(h.Count);
    for (TEntry& e : entries) {
      e.Id = ReadI32(s);
      e.Status = ReadU8(s);
      e.FlagTime = ReadF64(s);
      e.FlagValue = ReadU32(s);
    }
  } catch (const std::exception&) {
    return 0;
  }
  const bool bracket = entries.size() > 1;
  if (bracket) BeginUpdate();
  int changed = 0;
  for (const TEntry& e : entries) {
    TEnumBookmark* rec = FindById(e.Id);
    if (!rec) continue;
    rec->Status = e.Status;
    rec->FlagTime = e.FlagTime;
    rec->FlagValue = e.FlagValue;
    rec->ModifierId = h.User;
    rec->LastModified = h.Time;
    Changed(*rec);
    ++changed;
  }
  if (bracket) EndUpdate();
  return changed;
}

namespace {
// The ids of a category or deletion-mark payload.
bool ReadIdPayload(const std::string& payload, bool category, bool state, TBulkHead& h, std::vector<int32_t>& ids) {
  try {
    TMemoryStream s;
    s.Write(payload.data(), payload.size());
    s.SetPosition(0);
    h = ReadHead(s, category, state, 4);
    ids.resize(h.Count);
    for (int32_t& id : ids) id = ReadI32(s);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}
}  // namespace

int TEnumBookmarks2::ApplyCategory(const std::string& payload) {
  TBulkHead h;
  std::vector<int32_t> ids;
  if (!ReadIdPayload(payload, true, false, h, ids)) return 0;
  const bool bracket = ids.size() > 1;
  if (bracket) BeginUpdate();
  int changed = 0;
  for (int32_t id : ids) {
    TEnumBookmark* rec = FindById(id);
    if (!rec) continue;
    rec->CategoryId = h.Category;
    rec->ModifierId = h.User;
    rec->LastModified = h.Time;
    Changed(*rec);
    ++changed;
  }
  if (bracket) EndUpdate();
  return changed;
}

int TEnumBookmarks2::ApplyDeleteMark(const std::string& payload) {
  TBulkHead h;
  std::vector<int32_t> ids;
  if (!ReadIdPayload(payload, false, true, h, ids)) return 0;
  const bool marked = h.State != 0;
  const bool bracket = ids.size() > 1;
  if (bracket) BeginUpdate();
  int changed = 0;
  for (int32_t id : ids) {
    TEnumBookmark* rec = FindById(id);
    if (!rec || ((rec->Status & kBookmarkDeleteMark) != 0) == marked) continue;
    rec->Status ^= kBookmarkDeleteMark;
    rec->ModifierId = h.User;
    rec->LastModified = h.Time;
    Changed(*rec);
    ++changed;
  }
  if (bracket) EndUpdate();
  return changed;
}
