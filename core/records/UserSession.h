// TUserSession (table blob, record type 76): the statistics of one session
// of a user in a project. UserId and SessionNo are the key columns of the
// session table and not part of the blob. Seconds of frame entries are not
// counted; every counting operation stamps LastChange with the UTC time.
#pragma once

#include <cstdint>
#include <string>

#include "core/Streams.h"
#include "core/records/RecordTags.h"

struct TEnumUrl;

struct TUserSession {
  static constexpr uint16_t Tag = rtUserSession;
  static constexpr uint8_t kFlaggedEntry = 0x40;  // navigation flag that splits the counts

  uint16_t UserId = 0;     // key column
  uint16_t SessionNo = 0;  // key column
  uint16_t ProjectId = 0;  // low 16 bits
  double StartTime = 0;    // UTC
  double EndTime = 0;
  std::string Note;
  int32_t EntryCount = 0;
  int32_t EntrySeconds = 0;  // top-level pages only
  int32_t FlaggedCount = 0;
  int32_t FlaggedSeconds = 0;
  int32_t OtherCount = 0;
  int32_t OtherSeconds = 0;
  int32_t BookmarkCount = 0;  // from 64: added less removed
  uint8_t SessionFlags = 0;   // from 77
  double LastChange = 0;      // from 79
  int32_t ActiveSeconds = 0;  // from 100
  uint32_t Extra = 0;         // from 101

  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  void Assign(const TUserSession& source) { *this = source; }

  void AddUrl(const TEnumUrl& entry) { CountUrl(entry, 1); }
  void RemoveUrl(const TEnumUrl& entry) { CountUrl(entry, -1); }
  void AddBookmark();
  void RemoveBookmark();
  // A span in days, added as whole seconds (rounded to the nearest).
  void AddDuration(double days);
  void SubtractDuration(double days);

  friend bool operator==(const TUserSession&, const TUserSession&) = default;

 private:
  void CountUrl(const TEnumUrl& entry, int sign);
};
