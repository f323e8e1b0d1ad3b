/*
 * Stores blocked-address entries in two layouts, a full record and a shorter table blob, and tests
 * addresses against them. FindMatch asks the entries in list order and returns the first that
 * matches. Merging and loading also feed NoteChange, which keeps the latest modification time.
 */
#include "core/records/BannedUrls.h"

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/records/RecordIO.h"

void TBannedURL::WriteToStream(TStream& s, uint16_t) const {
  WriteI32(s, Id);
  WriteStr(s, UrlPattern);
  WriteStr(s, ContentPattern);
  WriteU16(s, Flags);
  WriteF64(s, Modified);
  WriteI32(s, ModifierId);
}

void TBannedURL::ReadFromStream(TStream& s, uint16_t version) {
  Id = ReadI32(s);
  ReadStr(s, UrlPattern);
  // Older streams lack this field, and it must be skipped or the fields after it would be read
  // from the wrong bytes.
  if (version >= 70) ReadStr(s, ContentPattern);
  Flags = ReadU16(s);
  Modified = ReadF64(s);
  ModifierId = ReadI32(s);
}

void TBannedURL::WriteTableBlob(TStream& s, uint16_t) const {
  WriteStr(s, UrlPattern);
  WriteStr(s, ContentPattern);
  WriteU16(s, Flags);
  WriteI32(s, ModifierId);
}

void TBannedURL::ReadTableBlob(TStream& s, uint16_t version) {
  ReadStr(s, UrlPattern);
  if (version >= 70) ReadStr(s, ContentPattern);
  Flags = ReadU16(s);
  ModifierId = ReadI32(s);
}

bool TBannedURL::Matches(const std::string& address) const {
  if (Flags & kBannedDeleted) return false;
  // Both sides are upper-cased, so "ads" is found in "MyAds". An entry with both patterns empty
  // blocks every address.
  if (!UrlPattern.empty() && UpperCase(address).find(UpperCase(UrlPattern)) == std::string::npos) return false;
  return ContentPattern.empty() || MatchWildcard(address, "*" + ContentPattern + "*");
}

TBannedURL* TBannedUrls::Merge(std::unique_ptr<TBannedURL> entry) {
  TBannedURL* kept = Base::Merge(std::move(entry));
  // The entry was moved away above, so the object the list kept is the one to note.
  if (TrackLatest) NoteChange(*kept);
  return kept;
}

void TBannedUrls::DeleteIds(std::span<const int32_t> ids) {
  Base::DeleteIds(ids, ids.empty() ? TBracket::None : TBracket::Always);
}

const TBannedURL* TBannedUrls::FindMatch(const std::string& address) const {
  for (const auto& entry : fItems)
    if (entry->Matches(address)) return entry.get();
  return nullptr;
}

// Loading notes every entry; MergeFromStream merges what is read here, and
// the kept entry takes the incoming Modified, so noting it here is the same.
bool TBannedUrls::ListItemRead(TBannedURL& entry, bool loading) {
  if (loading || TrackLatest) NoteChange(entry);
  return true;
}
