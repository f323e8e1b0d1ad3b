// The users an export file's records mention (record type 24). Records name
// users by their numeric ids, which mean nothing on another server: the file
// carries each user's name and server GUID, and the importing server maps
// every old id to one of its own users. Only administrators make accounts:
// an administrator's import (or the server's own) creates the users it
// lacks as accounts known by name only, which cannot log on until an
// administrator sets their password; any other user's import creates none
// and credits what those users did to the importing user.
//
// Stream form (the payload of record type 24; v is the record's version):
// u32 count, then per user: i32 old id, four strings (user name, full name,
// e-mail, description), f64 time on the project (v above 45), the server
// GUID and the user GUID (16 bytes each, read when v is above 57; always
// written).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Guid.h"
#include "core/Streams.h"

class TServerCore;

struct TExportUser {
  int32_t OldId = 0;
  int32_t NewId = 0;       // on the importing server; not written
  bool StoodIn = false;    // NewId is the importing user in this user's place; not written
  std::string UserName, FullName, Email, Description;
  double ProjectTime = 0;  // days spent on the project
  TGuid ServerId;
  TGuid UserGuid;
};

class TExportUsers {
 public:
  // `server` may be null for a list that is only read or written.
  explicit TExportUsers(TServerCore* server = nullptr, int32_t projectId = 0)
      : ProjectId(projectId), fServer(server) {}

  int32_t ProjectId;  // the project the list belongs to (0: none)

  // Exporting side: adds the user once (nothing for 0, a listed id or an
  // unknown user), with the time spent on ProjectId.
  void Add(int32_t userId);
  // Replaces the old id by its new one (true); 0 when no entry holds it.
  bool MapId(int32_t& id) const;
  bool MapId16(uint16_t& id) const;
  bool MapId(uint32_t& id) const;

  void SaveToStream(TStream& s, uint16_t version) const;
  // Reads the entries only (throws EStreamError on a short stream).
  void ReadFromStream(TStream& s, uint16_t version);
  // Importing side: ReadFromStream, then every entry resolved to a user of
  // this server by (user name, server GUID). A missing user maps to StandIn
  // when it is set, else it is created known by name only (flags 0x0004,
  // no password). False with the thread's error when a user could not be
  // stored. Created users are listed in Created.
  bool LoadFromStream(TStream& s, uint16_t version);
  bool Resolve();
  // Every entry's time on the project, stored for (new id, ProjectId); a
  // stand-in keeps its own.
  void StoreProjectTimes();

  const TExportUser* GetItem(int index) const;
  int Count() const { return static_cast<int>(fItems.size()); }
  void Clear() { fItems.clear(); }

  // The importing user who stands in for users this server lacks (0: they
  // are created). Set for every import but an administrator's.
  int32_t StandIn = 0;
  std::vector<int32_t> Created;  // users this import created

 private:
  TServerCore* fServer;
  std::vector<std::unique_ptr<TExportUser>> fItems;
};
