// The forum of a project: topics and the posts that answer them.
//
// TForumPost (record type 81), no version gates: Id, ParentId, Flags u8,
// Title, AuthorId, Created f64, ModifierId, Modified f64, then u16 n and n
// reply ids (ascending, distinct). The table blob has neither Id nor Modified.
//
// TForumPosts (list type 82): u32 MaxCount, u32 count, posts (type 81), held
// in ascending id order. Topics are the posts with flag 0x01, in list order
// (which is the stored order right after a load).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records/GrowArray.h"
#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

// Post flags.
constexpr uint8_t fpTopic = 0x01;
constexpr uint8_t fpDeleted = 0x04;     // the server toggles it and notes who and when
constexpr uint8_t fpNotify1 = 0x08;     // with fpNotify2: the author hears of replies
constexpr uint8_t fpNotify2 = 0x20;
constexpr uint8_t fpNote = 0x10;        // the post holds the text of the message it answers

class TForumPost {
 public:
  static constexpr uint16_t Tag = rtForumPost;

  int32_t Id = 0;
  int32_t ParentId = 0;  // the post this one answers; 0 for a topic
  uint8_t Flags = 0;
  std::string Title;
  int32_t AuthorId = 0;
  double Created = 0;  // UTC
  int32_t ModifierId = 0;
  double Modified = 0;  // UTC
  TSortedIds<int32_t> Replies;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  void Assign(const TForumPost& other) { *this = other; }
  bool AddReply(int32_t id) { return Replies.Add(id); }
  bool RemoveReply(int32_t id) { return Replies.Remove(id); }
  bool IsTopic() const { return Flags & fpTopic; }
  friend bool operator==(const TForumPost&, const TForumPost&) = default;

 private:
  void WriteFields(TStream& s, bool withIds) const;
  void ReadFields(TStream& s, bool withIds);
};

class TForumPosts : public TRecordCollection<TForumPost> {
 public:
  TForumPosts() : TRecordCollection(rtForumPosts, rtForumPost) {}

  std::vector<TForumPost*> Topics() const;
  // The first topic whose title equals the text, ignoring case; null when none.
  TForumPost* FindTopicByTitle(const std::string& title) const;
};
