// The navigation history of a project: TEnumUrl (record type 4), one visited
// page, listed in TEnumURLs (list type 11) in ascending id order.
//
// The list stream puts MaxCount after the entries (read from version 55 on),
// and Clear leaves MaxCount as it is, so an older stream keeps the value the
// list had.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

// The marks this program sets in an entry's Flags, shared by the page frames
// that set them and the windows that read them.
inline constexpr uint8_t kEntryResourcePage = 0x04;  // the tab's resource job's local file
inline constexpr uint8_t kEntryLocalFile = 0x08;     // a file URL
inline constexpr uint8_t kEntrySearchPage = 0x10;    // a web-search engine's result page
inline constexpr uint8_t kEntrySnippetPage = 0x20;   // the snippets page of the snippet tab
inline constexpr uint8_t kEntryHasSubFrames = 0x80;  // the document holds frames or inline frames

struct TEnumUrl {
  static constexpr uint16_t Tag = rtUrl;

  uint16_t UserId = 0;
  uint16_t SessionNo = 0;
  double Time = 0;      // of the visit (UTC)
  int32_t Seconds = 0;  // spent on the page
  std::string Url;
  std::string Title;
  uint8_t Flags = 0;       // visit flags; bit 0x40 splits the session counts
  uint8_t FrameLevel = 0;  // 0 = top-level page
  std::string AutoKeywords;
  TRatingMeasures Measures{};
  uint8_t Rating = 0;  // from 57
  int32_t Id = 0;      // from 89
  uint16_t Spare = 0;  // from 114

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  // Without UserId, SessionNo and Id, which the table keeps in columns.
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  void Assign(const TEnumUrl& source) { *this = source; }
  friend bool operator==(const TEnumUrl&, const TEnumUrl&) = default;

 private:
  void WriteBody(TStream& s) const;
  void ReadBody(TStream& s, uint16_t version);
};

class TEnumURLs : public TRecordCollection<TEnumUrl> {
 public:
  static constexpr uint16_t Tag = rtUrls;
  TEnumURLs() : TRecordCollection(rtUrls, rtUrl) {
    fTexts.PreClear = "preclear";
    fTexts.Clear = "clear";
  }

 protected:
  void WriteListHead(TStream& s, uint16_t version) const override {}
  void ReadListHead(TStream& s, uint16_t version) override {}
  void WriteListTail(TStream& s, uint16_t version) const override;
  void ReadListTail(TStream& s, uint16_t version) override;
  void ResetCounters() override {}
  // Entries written before version 89 carry no id; a list of that age is
  // taken as it stands instead of being refused entry by entry.
  TItemRead ReadListItem(TStream& s, uint16_t version, TEnumUrl& rec) override;
};
