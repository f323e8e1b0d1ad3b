// Bookmarks: TEnumBookmark (record type 3) with its comments
// (TBookmarkCommentRec, type 79), listed in TEnumBookmarks (list type 10) in
// ascending id order. Times are UTC day numbers (core/TimeUtils.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/TimeUtils.h"
#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

// Comment flags.
constexpr uint8_t bcfChanged = 2;
constexpr uint8_t bcfNew = 4;

struct TBookmarkCommentRec {
  static constexpr uint16_t Tag = rtBookmarkComment;
  uint16_t Id = 0;
  std::string Text;
  uint8_t Flags = 0;  // bcfChanged, bcfNew
  uint32_t UserId = 0;
  double Time = 0;  // last change (UTC)

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  friend bool operator==(const TBookmarkCommentRec&, const TBookmarkCommentRec&) = default;
};

// Status bits of a bookmark row that belong to the server (the others stay
// as the client sent them).
constexpr uint8_t kBookmarked = 0x01;      // a real bookmark, not only a visited link
constexpr uint8_t kBookmarkMarked = 0x40;  // marked for deletion (deleted-pending)

class TEnumBookmark {
 public:
  static constexpr uint16_t Tag = rtBookmark;

  int32_t Id = 0;
  uint8_t Status = 0;     // bits 0 and 6 belong to the server; bit 7 cleared by every visit
  uint8_t PageFlags = 0;  // flags of the navigation entry of the last visit
  std::string Description;
  std::string Url;
  std::string AutoKeywords;  // library keywords found in the page
  std::string Keywords;      // the user's own, comma-separated
  int32_t CreatorId = 0;
  int32_t ModifierId = 0;
  int32_t CategoryId = 0;
  uint8_t Rating = 0;  // 0..100
  uint8_t RatingUnknown = 0;
  int32_t Seconds = 0;
  int32_t Visits = 0;
  double LastModified = 0;
  TRatingMeasures Measures{};
  double FlagTime = 0;     // from 9
  uint32_t FlagValue = 0;  // from 9
  int32_t FlagUserId = 0;  // from 9
  double CreatedTime = 0;  // from 13
  std::string Text1;       // from 38
  std::vector<TBookmarkCommentRec> Comments;  // from 61
  int32_t BookmarkedBy = 0;  // from 95
  uint32_t UserId2 = 0;      // from 104
  std::string Text2;         // from 107

  // The readers take `now` from their caller for the times a layout lacks
  // (the single comment of layouts before 61; in the table form also a
  // creation time of 0), so the same bytes always give the same record.
  // The forms without it stamp 0 ("not known"); the program's own readers
  // pass the current time.
  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version, double now);
  void ReadFromStream(TStream& s, uint16_t version) { ReadFromStream(s, version, 0); }
  // Without Id, Url and LastModified, which the bookmark table keeps in columns.
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version, double now);
  void ReadTableBlob(TStream& s, uint16_t version) { ReadTableBlob(s, version, 0); }
  void Assign(const TEnumBookmark& source) { *this = source; }

  void ClearComments() { Comments.clear(); }
  const TBookmarkCommentRec* GetComment(int index) const;
  // Every comment text joined by one blank, each CR LF turned into a blank.
  std::string GetCommentsText() const;
  // Changes the text of the comment at `index` (when it differs), or appends a
  // new comment when `index` is the comment count and the text is not empty.
  bool EditComment(int index, const std::string& text, uint32_t userId);

  friend bool operator==(const TEnumBookmark&, const TEnumBookmark&) = default;

 private:
  void WriteFields(TStream& s, uint16_t version, bool blob) const;
  void ReadFields(TStream& s, uint16_t version, bool blob, double now);
};

class TEnumBookmarks : public TRecordCollection<TEnumBookmark> {
 public:
  static constexpr uint16_t Tag = rtBookmarks;
  TEnumBookmarks() : TRecordCollection(rtBookmarks, rtBookmark) {
    fTexts.PreClear = "preclear";
    fTexts.Clear = "clear";
  }
  // Index of the first bookmark whose Url equals the text exactly; -1 when none.
  int IndexOfURL(const std::string& url) const;

  // The time each bookmark read from a list stream takes for the times its
  // layout lacks; none: 0.
  TClock Clock;

 protected:
  void ReadItem(TStream& s, uint16_t version, TEnumBookmark& rec) override {
    rec.ReadFromStream(s, version, Clock ? Clock() : 0);
  }
};
