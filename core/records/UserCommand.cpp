/*
 * Streams user commands and the chat and alert bodies, ignoring the version, so each reader must
 * follow its writer's field order exactly. Payload passes through as an uninterpreted string;
 * decoding it is a separate step.
 */
#include "core/records/UserCommand.h"

#include <cstring>

#include "core/VersionedRecord.h"

std::vector<int32_t> TUserCommandBlob::RecipientList() const {
  // The division drops an incomplete last reference: 10 bytes give 2 sessions.
  std::vector<int32_t> sessions(Recipients.size() / 4);
  // Copied bytewise because the string's data need not be aligned for int32; the values are taken
  // in the machine's own byte order, as SetRecipientList stores them.
  if (!sessions.empty()) std::memcpy(sessions.data(), Recipients.data(), sessions.size() * 4);
  return sessions;
}

void TUserCommandBlob::SetRecipientList(const std::vector<int32_t>& sessions) {
  Recipients.assign(reinterpret_cast<const char*>(sessions.data()), sessions.size() * 4);
}

void TUserCommandBlob::WriteToStream(TStream& s, uint16_t) const {
  WriteU32(s, Kind);
  WriteU32(s, SenderSession);
  WriteStr(s, Recipients);
  WriteF64(s, Time);
  WriteU32(s, CommandFlags);
  WriteStr(s, Payload);
  WriteU32(s, ProjectId);
}

void TUserCommandBlob::ReadFromStream(TStream& s, uint16_t) {
  Kind = ReadU32(s);
  SenderSession = ReadU32(s);
  ReadStr(s, Recipients);
  Time = ReadF64(s);
  CommandFlags = ReadU32(s);
  ReadStr(s, Payload);
  ProjectId = ReadU32(s);
}

void TUserChat::WriteToStream(TStream& s, uint16_t) const {
  WriteStr(s, ChatText);
  WriteU8(s, ChatKind);
}

void TUserChat::ReadFromStream(TStream& s, uint16_t) {
  ReadStr(s, ChatText);
  ChatKind = ReadU8(s);
}

void TUserAlert::WriteToStream(TStream& s, uint16_t) const { WriteU8(s, AlertKind); }
void TUserAlert::ReadFromStream(TStream& s, uint16_t) { AlertKind = ReadU8(s); }
