// What an export request says about who asked for it (record type 59): a
// copy of the logged-on user's record without its password, the time the
// request was made, and where it came from. The export file keeps it, so a
// file can tell which user, project and program produced it.
//
// Payload, in order: the user record as a nested versioned record (type 12,
// password emptied, billing unit cost 0), the creation time (f64, UTC), the
// multi-user client flag (u8, always 1), the project path, the program
// version text and the product name (strings).
#pragma once

#include <cstdint>
#include <string>

#include "core/records/EnumUser.h"
#include "core/records/RecordTags.h"

class TStream;

class TExportProjectAuth {
 public:
  static constexpr uint16_t Tag = rtExportAuth;

  TEnumUser User;
  double Created = 0;     // UTC
  uint8_t MultiUser = 1;  // always 1 from this program
  std::string ProjectPath;
  std::string VersionText;
  std::string ProductName;

  // The record for an export of a project by `user`: the copy of the user
  // loses its password and billing cost; the time is now.
  static TExportProjectAuth For(const TEnumUser& user, const std::string& projectPath);

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  // The versioned record (version 120, type 59) as bytes.
  std::string ToStr() const;
  // False when the bytes are not such a record.
  bool FromStr(const std::string& bytes);
};
