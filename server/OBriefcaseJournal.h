// The briefcase journal of the project database: which projects keep a
// journal of their changes, and the ids each journaled request created.
// The server core calls it at the points below.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>

#include "core/Streams.h"

class TBriefcaseJournal {
 public:
  virtual ~TBriefcaseJournal() = default;

  // Configuration row 5: the journal's state. SaveState gives false when
  // there is nothing to store.
  // Not built yet: the journal keeps no state.
  virtual bool LoadState(const std::string& blob) { return true; }
  // Not built yet: the journal keeps no state.
  virtual bool SaveState(std::string& blob) { return false; }

  // A new id of a kind (1 project, 6 task, 8 user, 11 folder, ...) made by a
  // request of a journaled project.
  // Not built yet: nothing is journaled.
  virtual void NoteId(int kind, int32_t projectId, int32_t secondaryKey, int32_t id) {}
  // Drops the briefcase item of a project; true when there was one.
  // Not built yet: there are no briefcase items.
  virtual bool RemoveProject(int32_t projectId) { return false; }
  // Closes journal files idle for `ageMs` milliseconds.
  // Not built yet: no files are open.
  virtual void CloseIdle(uint32_t ageMs) {}
  // One changing request of a project: during a replay its ids of a kind
  // are translated into this server's ids; the request is recorded in the
  // project's journal when it keeps one; the entry ends on every path.
  // Not built yet: no project keeps a journal and nothing is replayed.
  virtual void MapIds(int kind, int32_t* ids, size_t count) {}
  virtual void MapIds16(int kind, int32_t secondaryKey, uint16_t* ids, size_t count) {}
  virtual void RecordRequest(int32_t projectId) {}
  virtual void EndRequest() {}
  // Replays a journal file's entries (the stream at the journal's start) as
  // the import user; true with the source project's id in `projectId`.
  // Not built yet: journal files are refused.
  virtual bool Replay(TStream& journal, uint16_t version, const std::string& userName, const std::string& password,
                      uint32_t flags, int32_t& projectId, const struct TExportProjectInfo& description) {
    return false;
  }
  // Counts an error text of a replay (one entry per distinct text).
  // Not built yet: there are no replays.
  virtual void CountError(const std::string& text) {}
};
