// The rows of Config.dat (key "BlobID") and the decoding of their blobs.
//
//   1 server configuration (record 31)    5 briefcase journal state (75)
//   2 permission entries (7)              6 first start: 8 bytes, local date-time
//   3 workgroups (8)                      7 backup schedule (33)
//   4 workgroup memberships (6)           9 notice board (36)
//
// A decoder changes its object only when the whole blob could be read, so a
// damaged row leaves the defaults (or what was loaded before) in place.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/NoticeBoard.h"
#include "core/records/ServerBackups.h"
#include "core/records/ServerConfig.h"
#include "core/Streams.h"

enum TConfigRow : int32_t {
  crConfig = 1, crPermissions = 2, crWorkgroups = 3, crMemberships = 4, crJournal = 5,
  crFirstStart = 6, crBackupSchedule = 7, crNoticeBoard = 9
};

bool DecodeServerConfig(const std::string& blob, TServerConfig& config);
bool DecodeBackupSchedule(const std::string& blob, TServerBackupConfig& schedule);
bool DecodeNoticeBoard(const std::string& blob, TServerNoticeBoard& board);
bool DecodeFirstStart(const std::string& blob, double& date);
std::string EncodeFirstStart(double date);

// Rows 2, 3 and 4: TPermissions, TPermissionGroups, TPermUserGroups (their
// whole-list form); a loaded list is not changed.
template <class List>
bool DecodeList(const std::string& blob, List& list) {
  TMemoryStream s(blob);
  if (!list.LoadFromStream(s)) return false;
  list.Modified = false;
  return true;
}
template <class List>
std::string EncodeList(const List& list) {
  TMemoryStream s;
  return list.SaveToStream(s) ? s.TakeData() : std::string();
}
