// The list of connected sessions: TEnumConnection (record type 2), one per
// session, in TEnumConnections (list type 1) in insertion order, keyed by the
// session handle. The server keeps the list and replicates it to clients
// (hook id 167 on the client).
//
// The list is read by threads other than its owner's: every operation holds
// its re-entrant lock, and Lock/Unlock bracket a caller's walk.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>

#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

struct TEnumConnection {
  static constexpr uint16_t Tag = rtConnection;

  uint32_t Session = 0;     // handle of the session on the server; the key of the list
  uint16_t UserId = 0;      // 0 before logon and after logoff
  uint16_t SessionNo = 0;   // the session's number in the user's statistics
  uint16_t ProjectId = 0;   // low 16 bits of the open project's id; 0 = none
  double LogonTime = 0;     // UTC
  uint16_t StatusFlags = 0;
  uint32_t Traffic1 = 0;    // from 65: traffic counters copied from the session's connection
  uint32_t Traffic2 = 0;    // from 65
  double ClientTime = 0;    // from 114: the client's offset from UTC (days)
  uint32_t ClientBuild = 0; // from 114

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TEnumConnection& source) { *this = source; }
  friend bool operator==(const TEnumConnection&, const TEnumConnection&) = default;
};

struct TConnectionBySession {
  using Key = uint32_t;
  static constexpr bool Sorted = false;
  static Key KeyOf(const TEnumConnection& rec) { return rec.Session; }
  static int Compare(const TEnumConnection& rec, Key key) { return CompareValues(rec.Session, key); }
  static bool Valid(const TEnumConnection& rec) { return rec.Session != 0; }
};

class TEnumConnections
    : public TRecordCollection<TEnumConnection, TConnectionBySession, std::recursive_mutex> {
 public:
  static constexpr uint16_t Tag = rtConnections;
  TEnumConnections() : TRecordCollection(rtConnections, rtConnection) {}

  // The record of a session, or null with index -1.
  TEnumConnection* FindBySession(uint32_t session, int* index = nullptr) const;
  // Position of a record object; true when present.
  bool IndexOf(const TEnumConnection* rec, int& index) const;
  using TRecordCollection::IndexOf;
  // The first session of this user in this project (argument order: project,
  // user); both compare by their low 16 bits, as the record holds them.
  TEnumConnection* FindByUserAndProject(int32_t projectId, int32_t userId, int* index = nullptr) const;
  int CountInProject(int32_t projectId) const;  // by the low 16 bits
  // Removes each listed session with a delete event; no begin/end bracket.
  void DeleteSessions(std::span<const uint32_t> sessions);
};
