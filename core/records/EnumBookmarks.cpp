/*
 * Streams bookmarks with their comments and edits or joins the comment texts. The record form and
 * the table blob share WriteFields and ReadFields, where the blob flag leaves out the three column
 * values. Field order is the format, so both methods must change together. The writer puts every
 * field whatever the version, while the reader uses the version to pass over what an older layout
 * lacks and to convert its single comment.
 */
#include "core/records/EnumBookmarks.h"

#include "core/TextUtils.h"
#include "core/TimeUtils.h"
#include "core/records/RecordIO.h"

using namespace recio;

// The version is not consulted: these bytes read back in step only under 114 or later, since the
// reader skips two bytes first for older layouts.
void TBookmarkCommentRec::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, Id);
  Put(s, Text);
  Put(s, Flags);
  Put(s, UserId);
  Put(s, Time);
}

void TBookmarkCommentRec::ReadFromStream(TStream& s, uint16_t version) {
  if (version < 114) Skip(s, 2);  // a value older layouts carried first
  Get(s, Id);
  Get(s, Text);
  Get(s, Flags);
  Get(s, UserId);
  Get(s, Time);
}

void TEnumBookmark::WriteFields(TStream& s, uint16_t version, bool blob) const {
  if (!blob) Put(s, Id);
  Put(s, Status);
  Put(s, PageFlags);
  Put(s, Description);
  if (!blob) Put(s, Url);
  Put(s, AutoKeywords);
  Put(s, Keywords);
  Put(s, CreatorId);
  Put(s, ModifierId);
  Put(s, CategoryId);
  Put(s, Rating);
  Put(s, RatingUnknown);
  Put(s, Seconds);
  Put(s, Visits);
  if (!blob) Put(s, LastModified);
  Put(s, Measures);
  // Must stay even though it is empty: ReadFields reads a string here in every version, and
  // without it all later fields would shift.
  Put(s, std::string());  // the single comment of old layouts; comments follow below
  Put(s, FlagTime);
  Put(s, FlagValue);
  Put(s, FlagUserId);
  Put(s, CreatedTime);
  Put(s, std::string());  // an obsolete text
  Put(s, Text1);
  Put(s, static_cast<uint32_t>(Comments.size()));
  for (const auto& comment : Comments) PutRecord(s, version, TBookmarkCommentRec::Tag, comment);
  Put(s, BookmarkedBy);
  Put(s, UserId2);
  Put(s, Text2);
}

void TEnumBookmark::ReadFields(TStream& s, uint16_t version, bool blob, double now) {
  if (!blob) Get(s, Id);
  Get(s, Status);
  Get(s, PageFlags);
  Get(s, Description);
  if (!blob) Get(s, Url);
  Get(s, AutoKeywords);
  Get(s, Keywords);
  Get(s, CreatorId);
  Get(s, ModifierId);
  Get(s, CategoryId);
  Get(s, Rating);
  Get(s, RatingUnknown);
  Get(s, Seconds);
  Get(s, Visits);
  if (!blob) Get(s, LastModified);
  Get(s, Measures);
  std::string oldComment;
  Get(s, oldComment);
  ReadSince(s, version, 9, FlagTime);
  ReadSince(s, version, 9, FlagValue);
  ReadSince(s, version, 9, FlagUserId);
  ReadSince(s, version, 13, CreatedTime);
  if (version >= 30) SkipStr(s);
  ReadSince(s, version, 38, Text1);
  // The record may be reused; without this the old-layout branch would append to the comments of
  // the previous read.
  Comments.clear();
  if (version >= 61) {
    uint32_t count = GetCount(s, records_detail::MinEntryBytes(version));
    Comments.resize(count);
    for (auto& comment : Comments) GetRecord(s, version, TBookmarkCommentRec::Tag, comment);
  } else {
    // Old layouts held one comment in place of the list; it becomes comment 1.
    TBookmarkCommentRec comment;
    // CreatorId was read above, so it can stand in for the comment's unknown author. An empty old
    // text still makes an entry: a layout below 61 gives exactly one comment.
    comment.Id = 1;
    comment.Text = std::move(oldComment);
    comment.UserId = static_cast<uint32_t>(CreatorId);
    comment.Time = now;
    Comments.push_back(std::move(comment));
  }
  ReadSince(s, version, 95, BookmarkedBy);
  ReadSince(s, version, 104, UserId2);
  ReadSince(s, version, 107, Text2);
}

void TEnumBookmark::WriteToStream(TStream& s, uint16_t version) const { WriteFields(s, version, false); }
void TEnumBookmark::ReadFromStream(TStream& s, uint16_t version, double now) { ReadFields(s, version, false, now); }
void TEnumBookmark::WriteTableBlob(TStream& s, uint16_t version) const { WriteFields(s, version, true); }

void TEnumBookmark::ReadTableBlob(TStream& s, uint16_t version, double now) {
  ReadFields(s, version, true, now);
  // Catches a stored 0 as well as a layout too old to hold the time. Id, Url and LastModified are
  // not touched here; the caller fills them from the columns.
  if (CreatedTime == 0) CreatedTime = now;
}

const TBookmarkCommentRec* TEnumBookmark::GetComment(int index) const {
  return index >= 0 && index < static_cast<int>(Comments.size()) ? &Comments[index] : nullptr;
}

std::string TEnumBookmark::GetCommentsText() const {
  std::string text;
  for (size_t i = 0; i < Comments.size(); ++i) {
    // The blank depends on position, not on content: the texts "a", "" and "b" give "a", two
    // blanks, "b".
    if (i > 0) text += ' ';
    text += CrLfToBlanks(Comments[i].Text);
  }
  return text;
}

bool TEnumBookmark::EditComment(int index, const std::string& text, uint32_t userId) {
  int count = static_cast<int>(Comments.size());
  if (index >= 0 && index < count) {
    TBookmarkCommentRec& comment = Comments[index];
    // Unchanged text returns false and leaves Flags and Time alone, so true means there is
    // something to save.
    if (comment.Text == text) return false;
    comment.Text = text;
    // Or-ed in so that a new comment stays new: 4 becomes 6. UserId keeps the first author; userId
    // serves only for an appended comment.
    comment.Flags |= bcfChanged;
    comment.Time = NowUTC();
    return true;
  }
  // With two comments, index 2 appends, while 3 or -1 is refused. The appended comment keeps Id 0.
  if (index == count && !text.empty()) {
    TBookmarkCommentRec comment;
    comment.Text = text;
    comment.Flags = bcfNew;
    comment.UserId = userId;
    comment.Time = NowUTC();
    Comments.push_back(std::move(comment));
    return true;
  }
  return false;
}

int TEnumBookmarks::IndexOfURL(const std::string& url) const {
  // The comparison is byte for byte, so a difference in case or a trailing slash counts as another
  // address.
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i]->Url == url) return static_cast<int>(i);
  return -1;
}
