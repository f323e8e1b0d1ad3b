/*
 * Streams the notice board and the text pad as bare field sequences; each reader repeats its
 * writer's order, and the version is ignored because both layouts are the same for every version.
 */
#include "core/records/NoticeBoard.h"

#include "core/VersionedRecord.h"

void TServerNoticeBoard::WriteToStream(TStream& s, uint16_t) const {
  WriteStr(s, NoticeText);
  WriteU8(s, NoticeFlags);
  WriteU32(s, AuthorId);
  WriteF64(s, Posted);
}

void TServerNoticeBoard::ReadFromStream(TStream& s, uint16_t) {
  ReadStr(s, NoticeText);
  NoticeFlags = ReadU8(s);
  AuthorId = ReadU32(s);
  Posted = ReadF64(s);
}

void TUserTextPad::WriteToStream(TStream& s, uint16_t) const {
  WriteStr(s, PadText);
  WriteF64(s, Saved);
  WriteU8(s, PadFlags);
}

void TUserTextPad::ReadFromStream(TStream& s, uint16_t) {
  ReadStr(s, PadText);
  Saved = ReadF64(s);
  PadFlags = ReadU8(s);
}
