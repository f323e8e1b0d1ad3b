/*
 * Stores chat lines and keeps track of the highest line id. A line's record form is its id
 * followed by the table blob's fields, so both forms go through WriteFields and ReadFields, whose
 * order must stay the same. Merged and listed lines both end in RaiseHighest, which never lowers
 * HighestId.
 */
#include "core/records/UserCommandChats.h"

#include "core/records/IdListIO.h"

void TUserCommandChat::WriteFields(TStream& s) const {
  WriteU32(s, Kind);
  WriteF64(s, Time);
  WriteU32(s, CommandFlags);
  WriteI32(s, SenderId);
  recio::PutIds<uint32_t>(s, RecipientIds);
  WriteStr(s, Payload);
}

void TUserCommandChat::ReadFields(TStream& s) {
  Kind = ReadU32(s);
  Time = ReadF64(s);
  CommandFlags = ReadU32(s);
  SenderId = ReadI32(s);
  recio::GetIds<uint32_t>(s, RecipientIds);
  ReadStr(s, Payload);
}

void TUserCommandChat::WriteToStream(TStream& s, uint16_t) const {
  WriteI32(s, Id);
  WriteFields(s);
}

void TUserCommandChat::ReadFromStream(TStream& s, uint16_t) {
  Id = ReadI32(s);
  ReadFields(s);
}

void TUserCommandChat::WriteTableBlob(TStream& s, uint16_t) const { WriteFields(s); }
void TUserCommandChat::ReadTableBlob(TStream& s, uint16_t) { ReadFields(s); }

TUserCommandChats::TUserCommandChats() : Base(rtChats, rtChatLine) {
  fTexts.Add = "add";
  fTexts.Update = "update";
  fTexts.PreUpdate = "preupdate";
  fTexts.BeginUpdate = "beginupdate";
  fTexts.EndUpdate = "endupdate";
}

TUserCommandChat* TUserCommandChats::Merge(std::unique_ptr<TUserCommandChat> line) {
  TUserCommandChat* kept = Base::Merge(std::move(line));
  // The pointer passed in has been moved from, so the id is taken from the line that Base::Merge
  // returns.
  if (TrackHighest) RaiseHighest(kept->Id);
  return kept;
}

// Loading keeps the lines inside the window; MergeFromStream merges every
// line read here, so tracking the highest id here is the same as in Merge.
bool TUserCommandChats::ListItemRead(TUserCommandChat& line, bool loading) {
  if (loading) {
    // Both ends are inclusive: a window of 10 to 20 keeps 10 and 20 and drops 9 and 21.
    if (WindowLow >= 0 && (line.Id < WindowLow || line.Id > WindowHigh)) return false;
    RaiseHighest(line.Id);
  } else if (TrackHighest) {
    RaiseHighest(line.Id);
  }
  return true;
}
