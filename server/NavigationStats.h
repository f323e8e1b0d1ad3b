// The statistics records that the navigation bookkeeping counts into, held
// from the server's caches for one pass and given back at the end of the
// scope, saved first:
//   THeldUserCounters   a user's overall statistics (T) and those of the
//                       user in one project (U);
//   THeldProjectStats   a project's statistics (P);
//   THeldVisit          one session record of a user (S).
// All of them run on the server thread under the server lock.
//
// A "work project" is a project node of kind 3 without the personal flag:
// only its entries and bookmarks count in a user's overall statistics.
#pragma once

#include <cstdint>

#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "server/ServerCore.h"

inline bool IsWorkProject(uint8_t kind, uint8_t flags) { return kind == fkProject && (flags & pfPersonal) == 0; }
inline bool IsWorkProject(const TEnumProject& project) { return IsWorkProject(project.Kind, project.Flags); }

class THeldUserCounters {
 public:
  THeldUserCounters(TServerCore& server, int32_t userId, int32_t projectId) : UserId(userId), fServer(server) {
    fServer.GetUserStats(userId, Overall);
    fServer.GetProjectUserStats(userId, projectId, InProject);
  }
  ~THeldUserCounters() {
    fServer.SaveUserStats(*Overall);
    fServer.SaveProjectUserStats(*InProject);
    fServer.ReleaseUserStats(Overall);
    fServer.ReleaseProjectUserStats(InProject);
  }
  THeldUserCounters(const THeldUserCounters&) = delete;
  THeldUserCounters& operator=(const THeldUserCounters&) = delete;

  const int32_t UserId;
  TUserStats* Overall = nullptr;
  TUserProjectStats* InProject = nullptr;

 private:
  TServerCore& fServer;
};

class THeldProjectStats {
 public:
  THeldProjectStats(TServerCore& server, int32_t projectId) : fServer(server) {
    fServer.GetProjectStats(projectId, fStats);
  }
  ~THeldProjectStats() {
    fServer.SaveProjectStats(*fStats);
    fServer.ReleaseProjectStats(fStats);
  }
  THeldProjectStats(const THeldProjectStats&) = delete;
  THeldProjectStats& operator=(const THeldProjectStats&) = delete;
  TProjectStats* operator->() const { return fStats; }
  TProjectStats& operator*() const { return *fStats; }

 private:
  TServerCore& fServer;
  TProjectStats* fStats = nullptr;
};

class THeldVisit {
 public:
  THeldVisit(TServerCore& server, int32_t userId, int32_t sessionNo)
      : fServer(server), fVisit(server.GetUserSession(userId, sessionNo)) {}
  ~THeldVisit() {
    fServer.SaveUserSession(*fVisit);
    fServer.ReleaseUserSession(fVisit);
  }
  THeldVisit(const THeldVisit&) = delete;
  THeldVisit& operator=(const THeldVisit&) = delete;
  TUserSession* operator->() const { return fVisit; }
  TUserSession& operator*() const { return *fVisit; }

 private:
  TServerCore& fServer;
  TUserSession* fVisit;
};
