// Two small records the server keeps for the windows: the notice board that
// every user reads, and each user's private text pad. No version gates.
//
// TServerNoticeBoard (record type 36): NoticeText, NoticeFlags u8, AuthorId
// u32 and Posted f64 (UTC), both set by the server when it saves the board.
// TUserTextPad (record type 80): PadText, Saved f64, PadFlags u8.
#pragma once

#include <cstdint>
#include <string>

#include "core/Streams.h"
#include "core/records/RecordTags.h"

struct TServerNoticeBoard {
  static constexpr uint16_t Tag = rtNoticeBoard;
  std::string NoticeText;
  uint8_t NoticeFlags = 0;
  uint32_t AuthorId = 0;
  double Posted = 0;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TServerNoticeBoard& other) { *this = other; }
  bool operator==(const TServerNoticeBoard&) const = default;
};

struct TUserTextPad {
  static constexpr uint16_t Tag = rtTextPad;
  std::string PadText;
  double Saved = 0;
  uint8_t PadFlags = 0;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TUserTextPad& other) { *this = other; }
  bool operator==(const TUserTextPad&) const = default;
};
