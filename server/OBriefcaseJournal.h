// The briefcase journal: the server's briefcase list (its briefcase copies
// of other servers' projects and the users' briefcase folders), the journal
// file of every briefcase copy and the replay of journal files exported from
// another server's briefcase copy of one of our projects.
//
// Journal file "<database folder><project id>log.dat", little-endian:
//   0   16  journal GUID (new when the file is made)
//   16  4   source project id (the project's id on its own server)
//   20  4   local project id (the briefcase copy's id here)
//   24  ... entries: f64 time written (UTC), the request packet as it came
//           (its u32 length first, header included), u32 n, n id records.
// Id record, 16 bytes (also the id map's layout): u8 kind, 3 unused bytes,
// i32 secondary key, i32 id given here, i32 0 in the file / the id the
// replay gave in the id map.
//
// Recording: every operation that changes project data opens a
// TJournalEntry (server/JournalEntry.h); when its project is a briefcase
// copy, the request packet being served is appended, and each object the
// request creates adds an id record to that entry (NoteId). An upload's
// commit is served inside the upload's last chunk: it is recorded as the
// ResourcePutCommit request the server builds, the file included.
//
// Replay: only the operations that are journaled are dispatched, through
// the ordinary stubs on a loop-back connection to a replay session that
// passes the same permission checks as a live one; any other function is
// skipped and reported. Ids a recorded request created are mapped to the ids
// the replay gives (the id map, stored per journal GUID in Briefcase.dat),
// and the position reached in each journal file is kept (Config.dat row 5),
// so a file is replayed once and a longer version only from where the last
// one ended.
//
// Everything runs on the server thread. The virtual operations are the
// seams the server core calls; tests replace them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/Guid.h"
#include "core/Streams.h"
#include "core/records/BriefcaseList.h"

class TBrowserServer;
class TBrowserSClient;
class TRPC;
class TRPCData;
struct TExportProjectInfo;

// One id record of a journal entry and of the id map.
struct TJournalIdRec {
  uint8_t Kind = 0;
  int32_t Secondary = 0;
  int32_t OldId = 0;  // the id the briefcase server gave
  int32_t NewId = 0;  // in the id map: the id the replay gave
};
constexpr size_t kJournalIdRecSize = 16;
constexpr size_t kJournalHeaderSize = 24;
// Smallest entry: time, a packet header, the id count.
constexpr size_t kJournalMinEntrySize = 8 + 10 + 4;

// How far a journal file (by its GUID) has been replayed here.
struct TJournalGuidPos {
  TGuid Guid;
  int32_t Position = 0;
};

// Replay request flags (the import request's).
constexpr uint32_t jfLoginFromRequest = 0x04;
constexpr uint32_t jfExternalUser = 0x08;

// Reads one 16-byte id record (throws EStreamError when short).
TJournalIdRec ReadJournalIdRec(TStream& s);

// Whether a function number is one of the journaled operations, the only
// ones a replay dispatches.
bool IsJournaledOperation(int function);

// The server that owns a journal: the server makes its journal without
// arguments, so the journal looks itself up through these links.
struct TJournalServerLink {
  explicit TJournalServerLink(TBrowserServer* server);
  ~TJournalServerLink();
  TJournalServerLink(const TJournalServerLink&) = delete;
  TJournalServerLink& operator=(const TJournalServerLink&) = delete;
  TBrowserServer* Server;
};

class TBriefcaseJournal : public TBriefcaseList {
 public:
  TBriefcaseJournal();
  ~TBriefcaseJournal() override;

  // The server whose journal this is (found on first use); tests of a
  // journal made outside a server attach it themselves.
  TBrowserServer* Server();
  void Attach(TBrowserServer* server) { fServer = server; }

  // Configuration row 5: the briefcase list and the replay positions.
  // SaveState gives false when there is nothing to store (no row kept yet
  // and nothing to keep).
  virtual bool LoadState(const std::string& blob);
  virtual bool SaveState(std::string& blob);

  // A new id of a kind made by a request. While a briefcase copy's request
  // is recorded it becomes an id record of the entry; while replaying, it
  // takes the next recorded id record of that kind into the id map.
  virtual void NoteId(int kind, int32_t projectId, int32_t secondaryKey, int32_t id);
  // Deletes the project's journal file and drops its briefcase item; true
  // when there was an item.
  virtual bool RemoveProject(int32_t projectId);
  // Closes journal files idle for `ageMs` milliseconds.
  virtual void CloseIdle(uint32_t ageMs);
  // While replaying: translates ids of a request in place (the briefcase
  // copy's project id becomes the source project's; ids the replay has
  // mapped become the new ones); the number translated. Otherwise nothing.
  virtual size_t MapIds(int kind, int32_t* ids, size_t count) { return MapIdsEx(kind, 0, ids, count); }
  virtual size_t MapIds16(int kind, int32_t secondaryKey, uint16_t* ids, size_t count);
  size_t MapIdsEx(int kind, int32_t secondaryKey, int32_t* ids, size_t count);
  // The frame of a changing request (TJournalEntry): records the request
  // being served when the project is a briefcase copy; EndRequest ends the
  // entry. Nested frames of one request record it once.
  virtual void RecordRequest(int32_t projectId);
  virtual void EndRequest();
  // A frame that records nothing of the packet being served: a request
  // naming objects of several projects records each project's share with
  // Record (TJournalEntry::RecordBuilt). True for the outermost frame.
  bool OpenFrame();
  // Appends one entry holding the packet to the project's journal; false
  // when the project is no briefcase copy or the file cannot be written
  // (recording never fails the operation).
  bool Record(int32_t projectId, const TRPCData& packet);
  // Whether a request the server builds itself is to be recorded in place
  // of the packet being served (an upload's commit arrives with the
  // upload's last chunk, which a replay cannot dispatch): the project is a
  // briefcase copy and the outermost frame has recorded nothing.
  bool WantsBuiltRequest(int32_t projectId);
  void StopRecording() { fRecording = false; }

  // Replays a journal file's entries (the stream at the journal's start)
  // for the importing user or, with jfLoginFromRequest, the request's user
  // (password checked against its hash); true with the source project's id
  // in `projectId`. False with the thread's error: 2400 to 2409, or 798x.
  // A step that needs a password worker (the request's user logging on, a
  // new external account) stops the replay with `step` saying what to ask
  // (server/ReplayPassword.h), or, without `step`, refuses it busy (7103).
  virtual bool Replay(TStream& journal, uint16_t version, const std::string& userName, const std::string& password,
                      uint32_t flags, int32_t& projectId, const TExportProjectInfo& description,
                      struct TReplayPassword* step = nullptr);
  // The status lines that end a replay.
  void LogReplayEnd(bool ok, const TDoErrorRec& failure);
  // The user a replay acts as when the request names none: set by the
  // import before Replay; 0 takes the user of the session being served.
  int32_t ReplayUserId = 0;

  // Counts an error text of a replay (a serialised error record; one entry
  // per distinct text).
  virtual void CountError(const std::string& text) { AddError(text); }
  void AddError(const std::string& text);
  const TErrorList& Errors() const { return fErrors; }

  // The journal export body: the project's journal file copied whole.
  // False with 2403 (no briefcase copy), 2406 (nothing recorded), 2402.
  bool CopyJournal(int32_t projectId, TStream& out);
  // Closes and deletes the project's journal file.
  void DeleteJournal(int32_t projectId);
  std::string JournalFileName(int32_t projectId);

  bool Replaying() const { return fReplaying; }
  bool Recording() const { return fRecording; }
  const std::vector<TJournalGuidPos>& ReplayPositions() const { return fPositions; }
  const std::vector<TJournalIdRec>& IdMap() const { return fIdMap; }

 protected:
  void Deleted(const TBriefcaseItem& item) override;

 private:
  bool OpenJournal(TBriefcaseItem& item);
  bool AppendEntry(TBriefcaseItem& item, const TRPCData& packet);
  uint32_t Ticks();
  TJournalGuidPos& PositionOf(const TGuid& guid);
  bool HasPosition(const TGuid& guid) const;
  void ForgetPosition(const TGuid& guid);
  void LoadIdMap(const TGuid& guid);
  void SaveIdMap(const TGuid& guid);
  void InsertMapping(const TJournalIdRec& rec);
  const TJournalIdRec* FindMapping(int kind, int32_t secondary, int32_t oldId) const;
  bool ReplayEntries(TStream& journal, int64_t base, TJournalGuidPos& position, TRPC& loop, TBrowserSClient& session);
  bool PersistState();

  TBrowserServer* fServer = nullptr;
  TBriefcaseItem* fCurrent = nullptr;
  bool fRecording = false;
  int fDepth = 0;
  bool fStateLoaded = false;

  bool fReplaying = false;
  std::vector<TJournalIdRec> fEntryIds;
  size_t fNextEntryId = 0;
  int32_t fLocalProjectId = 0;
  int32_t fSourceProjectId = 0;
  TErrorList fErrors;
  std::vector<TJournalIdRec> fIdMap;  // by kind, secondary key, old id
  std::vector<TJournalGuidPos> fPositions;
};
