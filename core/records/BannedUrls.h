// Blocked addresses: entries that the browser refuses to open, listed newest
// first (descending id).
//
// TBannedURL (record type 22): Id, UrlPattern, ContentPattern (v >= 70),
// Flags u16, Modified f64 (UTC), ModifierId. The table blob has neither Id
// nor Modified (table columns).
//
// TBannedUrls (list type 25): u32 MaxCount, u32 count, entries (type 22).
// LatestChange is the latest Modified seen: loading always raises it, a
// Merge only while TrackLatest is on; Clear resets it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

constexpr uint16_t kBannedDeleted = 0x0001;  // kept until purged; never matches

class TBannedURL {
 public:
  static constexpr uint16_t Tag = rtBannedUrl;

  int32_t Id = 0;
  std::string UrlPattern;      // text the address contains; empty = every address
  std::string ContentPattern;  // wildcard the address must also match; empty = no test
  uint16_t Flags = 0;
  double Modified = 0;
  int32_t ModifierId = 0;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  void Assign(const TBannedURL& other) { *this = other; }
  // Whether the entry blocks the address (deleted entries never do).
  bool Matches(const std::string& address) const;
  friend bool operator==(const TBannedURL&, const TBannedURL&) = default;
};

class TBannedUrls : public TRecordCollection<TBannedURL, TDescendingById<TBannedURL>> {
 public:
  using Base = TRecordCollection<TBannedURL, TDescendingById<TBannedURL>>;
  TBannedUrls() : Base(rtBannedUrls, rtBannedUrl) {}

  double LatestChange = 0;
  uint8_t TrackLatest = 0;

  TBannedURL* Merge(std::unique_ptr<TBannedURL> entry);
  // Bracketed by begin/end update whenever there is an id.
  void DeleteIds(std::span<const int32_t> ids);
  // The first entry in list order that blocks the address, or null.
  const TBannedURL* FindMatch(const std::string& address) const;

 protected:
  bool ListItemRead(TBannedURL& entry, bool loading) override;
  void ResetCounters() override {
    Base::ResetCounters();
    LatestChange = 0;
  }

 private:
  void NoteChange(const TBannedURL& entry) {
    if (entry.Modified > LatestChange) LatestChange = entry.Modified;
  }
};
