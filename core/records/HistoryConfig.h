// The history window's settings as they travel inside a user's window
// configuration (TUserGUI): its geometry, its two trees' view options and
// its URL list. The history window fills and applies them; here they are
// only kept, compared and streamed.
//
// Stream form (v = the enclosing record's version):
//   marker u8, bounds 4 x int32 (left, top, right, bottom), top, left, tab index
//   two view options, each: view mode, sort mode, user filter (string),
//     selection int32 and 8 bytes, selection u8 (v > 17), font size (v > 15)
//   URL list selection int32 and 8 bytes, its u8 (v > 17)
//   further int32 of the URL list (v > 17)
//   base panel hidden u8 (v > 62)
// An item the version does not carry keeps its value.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/Streams.h"

struct THistorySelection {
  int32_t Value = 0;
  uint8_t Flag = 0;
  std::array<uint8_t, 8> Data{};
  bool operator==(const THistorySelection&) const = default;
};

struct THistoryViewOptions {
  int32_t ViewMode = 0;
  int32_t SortMode = 0;
  std::string UserFilter;  // the selected users, one a line
  THistorySelection Selection;
  int32_t FontSize = 0;

  void WriteToStream(TStream& s) const;
  void ReadFromStream(TStream& s, uint16_t version);
  bool operator==(const THistoryViewOptions&) const = default;
};

struct THistoryConfig {
  uint8_t Marker = 0;  // 1 once the history window filled it
  std::array<int32_t, 4> Bounds{};  // left, top, right, bottom
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t TabIndex = 0;
  THistoryViewOptions Views[2];
  THistorySelection UrlSelection;
  int32_t UrlValue = 0;
  uint8_t BasePanelHidden = 0;

  void WriteToStream(TStream& s) const;
  void ReadFromStream(TStream& s, uint16_t version);
  bool operator==(const THistoryConfig&) const = default;
};
