// Config.dat rows as the server reads them at start-up: the configuration
// (record 31), permissions (7), workgroups (8), memberships (6), the first
// start date (8 bytes), the backup schedule (33) and the notice board (36).
// Input: rows one after another, each a u8 row id, a u16 length and the
// blob. A row either loads completely or leaves its object as it was; what
// loaded must store and load again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"
#include "server/ConfigRows.h"
#include "server/RecordBlobs.h"

namespace {

template <class List>
void RoundTrip(const List& list) {
  std::string again = EncodeList(list);
  List copy;
  if (again.empty() || !DecodeList(again, copy)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TServerConfig config;
  config.ServerPorts = "5423";
  TServerBackupConfig schedule;
  TServerNoticeBoard board;
  TPermUserGroups memberships;
  TPermissions permissions;
  permissions.Groups = &memberships;
  TPermissionGroups groups;
  double firstStart = 0;

  size_t at = 0;
  while (at + 3 <= size) {
    uint8_t row = data[at];
    size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
    at += 3;
    if (length > size - at) length = size - at;
    std::string blob(reinterpret_cast<const char*>(data + at), length);
    at += length;
    switch (row % 10) {
      case crConfig:
        if (DecodeServerConfig(blob, config) && !DecodeServerConfig(RecordText(config), config)) std::abort();
        break;
      case crPermissions:
        if (DecodeList(blob, permissions)) RoundTrip(permissions);
        break;
      case crWorkgroups:
        if (DecodeList(blob, groups)) RoundTrip(groups);
        break;
      case crMemberships:
        if (DecodeList(blob, memberships)) RoundTrip(memberships);
        break;
      case crFirstStart:
        DecodeFirstStart(blob, firstStart);
        break;
      case crBackupSchedule:
        DecodeBackupSchedule(blob, schedule);
        break;
      case crNoticeBoard:
        DecodeNoticeBoard(blob, board);
        break;
      default:
        break;
    }
  }
  // The loaded lists answer the questions the server asks of them.
  permissions.HasRight(1, 4, pcBookmarks, prView);
  permissions.IsAdministrator(1);
  groups.IndexOfName("Guests");
  memberships.GetMembers(kAdministrationGroup, nullptr);
  return 0;
}
