// TJournalEntry: the frame of every request that changes a project's data.
//
// Constructed first in such an operation: it translates the project id
// given by a replayed request into this server's id and records the request
// in the project's briefcase journal; its destructor ends the journal entry,
// so refusals and early returns end it too.
//
//   void TBrowserSClient::SomeChange(int32_t projectId, ...) {
//     if (!IsLoggedOn()) return;
//     TJournalEntry journal(Server(), projectId);
//     journal.MapIds(jkBookmark, ids);
//     ...
//   }
#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "server/ServerCore.h"
#include "server/OBriefcaseJournal.h"

class TJournalEntry {
 public:
  TJournalEntry(TServerCore& server, int32_t& projectId) : fJournal(server.Journal.get()) {
    if (!fJournal) return;
    fJournal->MapIds(jkProject, &projectId, 1);
    fJournal->RecordRequest(projectId);
  }
  // The frame of one project's share of a request that names objects of
  // several projects (their ids already mapped): the packet served is not
  // recorded, the operation records the share it builds (RecordBuilt).
  struct TShare {};
  TJournalEntry(TServerCore& server, TShare) : fJournal(server.Journal.get()) {
    if (fJournal) fJournal->OpenFrame();
  }
  ~TJournalEntry() {
    if (fJournal) fJournal->EndRequest();
  }
  TJournalEntry(const TJournalEntry&) = delete;
  TJournalEntry& operator=(const TJournalEntry&) = delete;

  void MapIds(int kind, std::vector<int32_t>& ids) {
    if (fJournal && !ids.empty()) fJournal->MapIds(kind, ids.data(), ids.size());
  }
  void MapId(int kind, int32_t& id) {
    if (fJournal) fJournal->MapIds(kind, &id, 1);
  }
  // Records the packet `build` makes when the served one was not recorded
  // (see TBriefcaseJournal::WantsBuiltRequest); built only then, since it
  // may carry a whole file. Before the change, so its new ids are noted.
  template <class Build>
  void RecordBuilt(int32_t projectId, Build build) {
    if (!fJournal || !fJournal->WantsBuiltRequest(projectId)) return;
    try {
      fJournal->Record(projectId, *build());
    } catch (const std::exception&) {
      // Too large for one packet or unreadable: the change itself goes on.
    }
  }

 private:
  TBriefcaseJournal* fJournal;
};
