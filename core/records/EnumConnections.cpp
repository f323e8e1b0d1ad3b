/*
 * Streams session records and answers lookups on the shared session list. The writer puts every
 * field, and the reader takes the later ones only from layouts that have them. The searches hold
 * the lock only until they return, so a caller that goes on using a returned record or index must
 * bracket the whole use with Lock and Unlock.
 */
#include "core/records/EnumConnections.h"

#include "core/records/RecordIO.h"

using namespace recio;

void TEnumConnection::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, Session);
  Put(s, UserId);
  Put(s, SessionNo);
  Put(s, ProjectId);
  Put(s, LogonTime);
  Put(s, StatusFlags);
  Put(s, Traffic1);
  Put(s, Traffic2);
  Put(s, ClientTime);
  Put(s, ClientBuild);
}

void TEnumConnection::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, Session);
  Get(s, UserId);
  Get(s, SessionNo);
  Get(s, ProjectId);
  Get(s, LogonTime);
  Get(s, StatusFlags);
  ReadSince(s, version, 65, Traffic1);
  ReadSince(s, version, 65, Traffic2);
  ReadSince(s, version, 114, ClientTime);
  ReadSince(s, version, 114, ClientBuild);
}

TEnumConnection* TEnumConnections::FindBySession(uint32_t session, int* index) const {
  std::lock_guard guard(fLock);
  int at;
  TEnumConnection* found = Find(session, at);
  // The position from Find is passed on only for a hit; a miss always reports -1.
  if (index) *index = found ? at : -1;
  return found;
}

bool TEnumConnections::IndexOf(const TEnumConnection* rec, int& index) const {
  // The qualified name picks the base overload, which returns the position; when the record is
  // absent, index is left negative.
  index = TRecordCollection::IndexOf(rec);
  return index >= 0;
}

TEnumConnection* TEnumConnections::FindByUserAndProject(int32_t projectId, int32_t userId, int* index) const {
  std::lock_guard guard(fLock);
  // The record keeps the low 16 bits of both ids; compare like with like.
  const auto project = static_cast<uint16_t>(projectId), user = static_cast<uint16_t>(userId);
  for (size_t i = 0; i < fItems.size(); ++i) {
    // Ids that differ only above bit 15 look alike: project 65537 is compared as 1 and matches
    // sessions in project 1.
    if (fItems[i]->ProjectId == project && fItems[i]->UserId == user) {
      if (index) *index = static_cast<int>(i);
      return fItems[i].get();
    }
  }
  if (index) *index = -1;
  return nullptr;
}

// Counts sessions, not users, so a user connected twice counts twice. Project 0 counts the
// sessions with no project open.
int TEnumConnections::CountInProject(int32_t projectId) const {
  std::lock_guard guard(fLock);
  const auto project = static_cast<uint16_t>(projectId);
  int count = 0;
  for (const auto& item : fItems)
    if (item->ProjectId == project) ++count;
  return count;
}

void TEnumConnections::DeleteSessions(std::span<const uint32_t> sessions) {
  DeleteIds(sessions, TBracket::None);
}
