/*
 * Streams forum posts in a record form and a table form and finds topics in the post list. Both
 * forms share one writer and one reader, which must keep the same field order; the version is
 * ignored, so each form has a single layout.
 */
#include "core/records/ForumPosts.h"

#include "core/TextCase.h"
#include "core/records/IdListIO.h"

void TForumPost::WriteFields(TStream& s, bool withIds) const {
  if (withIds) WriteI32(s, Id);
  WriteI32(s, ParentId);
  WriteU8(s, Flags);
  WriteStr(s, Title);
  WriteI32(s, AuthorId);
  WriteF64(s, Created);
  WriteI32(s, ModifierId);
  // The withIds argument governs Modified as well as Id, so reading the table form leaves both as
  // they were.
  if (withIds) WriteF64(s, Modified);
  recio::PutIds<uint16_t>(s, Replies);
}

void TForumPost::ReadFields(TStream& s, bool withIds) {
  if (withIds) Id = ReadI32(s);
  ParentId = ReadI32(s);
  Flags = ReadU8(s);
  ReadStr(s, Title);
  AuthorId = ReadI32(s);
  Created = ReadF64(s);
  ModifierId = ReadI32(s);
  if (withIds) Modified = ReadF64(s);
  recio::GetIds<uint16_t>(s, Replies);
}

void TForumPost::WriteToStream(TStream& s, uint16_t) const { WriteFields(s, true); }
void TForumPost::ReadFromStream(TStream& s, uint16_t) { ReadFields(s, true); }
void TForumPost::WriteTableBlob(TStream& s, uint16_t) const { WriteFields(s, false); }
void TForumPost::ReadTableBlob(TStream& s, uint16_t) { ReadFields(s, false); }

std::vector<TForumPost*> TForumPosts::Topics() const {
  // The list keeps ownership of the posts, so these pointers must not outlive their removal from
  // it.
  std::vector<TForumPost*> topics;
  for (const auto& post : fItems)
    if (post->IsTopic()) topics.push_back(post.get());
  return topics;
}

TForumPost* TForumPosts::FindTopicByTitle(const std::string& title) const {
  for (const auto& post : fItems)
    if (post->IsTopic() && SameText(post->Title, title)) return post.get();
  return nullptr;
}
