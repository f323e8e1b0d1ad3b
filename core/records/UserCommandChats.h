// The stored chat of a project.
//
// TUserCommandChat (record type 28), one line: Id, Kind u32 (the command's,
// 1), Time f64 (UTC), CommandFlags u32, SenderId (user), RecipientIds (u32 n
// and n user ids, ascending, distinct), Payload (a chat payload record in a
// string). The table blob has no Id. No version gates.
//
// TUserCommandChats (list type 55): u32 HeaderValue (the server puts the
// number of stored lines there), u32 count, then every line written bare,
// without an envelope of its own. Lines are held in ascending id order.
// Loading keeps only the lines inside the id window (WindowLow..WindowHigh;
// WindowLow below 0: no window); HighestId is the highest id kept or, while
// TrackHighest is on, merged. Events carry the texts "add", "update",
// "preupdate", "beginupdate", "endupdate".
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/records/GrowArray.h"
#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

class TUserCommandChat {
 public:
  static constexpr uint16_t Tag = rtChatLine;

  int32_t Id = 0;
  uint32_t Kind = 0;
  double Time = 0;
  uint32_t CommandFlags = 0;
  int32_t SenderId = 0;
  TSortedIds<int32_t> RecipientIds;
  std::string Payload;

  bool AddRecipient(int32_t user) { return RecipientIds.Add(user); }
  // The recipient's index, or -1.
  int FindRecipient(int32_t user) const { return RecipientIds.IndexOf(user); }

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  void Assign(const TUserCommandChat& other) { *this = other; }
  friend bool operator==(const TUserCommandChat&, const TUserCommandChat&) = default;

 private:
  void WriteFields(TStream& s) const;
  void ReadFields(TStream& s);
};

class TUserCommandChats : public TRecordCollection<TUserCommandChat> {
 public:
  using Base = TRecordCollection<TUserCommandChat>;
  TUserCommandChats();

  int32_t HeaderValue = 0;
  int32_t HighestId = 0;
  uint8_t TrackHighest = 0;
  int32_t WindowLow = -1;
  int32_t WindowHigh = -1;

  TUserCommandChat* Merge(std::unique_ptr<TUserCommandChat> line);
  // Always bracketed by begin/end update, also for a single id.
  void DeleteIds(std::span<const int32_t> ids) { Base::DeleteIds(ids, TBracket::Always); }

 protected:
  void WriteListHead(TStream& s, uint16_t) const override { WriteU32(s, static_cast<uint32_t>(HeaderValue)); }
  void ReadListHead(TStream& s, uint16_t) override { HeaderValue = static_cast<int32_t>(ReadU32(s)); }
  void WriteListItem(TStream& s, uint16_t version, const TUserCommandChat& line) const override {
    line.WriteToStream(s, version);
  }
  TItemRead ReadListItem(TStream& s, uint16_t version, TUserCommandChat& line) override {
    return ReadBareListItem(s, version, line);
  }
  bool ListItemRead(TUserCommandChat& line, bool loading) override;
  void ResetCounters() override {
    Base::ResetCounters();
    HighestId = 0;
  }

 private:
  void RaiseHighest(int32_t id) {
    if (id > HighestId) HighestId = id;
  }
};
