// The statistics a report shows, as the server answers them: the project's
// own record plus one keyed list per reply stream, filled while a request is
// outstanding and complete when every stream has ended.
//
// Every request takes a fresh id; replies carrying another id (a late answer
// to a request that was replaced or forgotten) are ignored. Lists are keyed
// by the decimal text of the user id and compare as text, so "10" sorts
// before "9". GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorRec.h"
#include "core/records/ProjectStats.h"
#include "core/records/UserProjectBlob.h"
#include "core/records/UserStats.h"

class IBrowserClient;
class THooks;

// Reply streams: the channel of each and its bit in Pending.
enum : int32_t {
  chUserProjectStats = 27, chUserStats = 28, chProjectStats = 29, chProjectUserStats = 30,
  chSessionStats = 31, chPersonalTime = 32
};
// Sub-codes (the code's second byte) of the replies.
enum : int32_t { kStatsRecord = 0, kStatsBegin = 4, kStatsEnd = 5, kStatsRecalculated = 6, kStatsFailed = 11 };
enum : uint8_t {
  psProject = 1, psProjectUsers = 2, psFocus = 4, psUserProjectTimes = 8, psPersonal = 16, psUsers = 32
};

template <class T>
using TStatsList = std::map<std::string, std::unique_ptr<T>>;

class TProjectStats2 : public TProjectStats {
 public:
  // `hub` gives the hub the client fires server messages on (null: the main hub).
  TProjectStats2(IBrowserClient& client, std::function<THooks*()> hub);
  ~TProjectStats2() override;
  TProjectStats2(const TProjectStats2&) = delete;
  TProjectStats2& operator=(const TProjectStats2&) = delete;

  // Follows a project's streams (id > 0) or a user's (0).
  void SetProject(int32_t projectId);
  bool HasProject() const { return fProject; }
  // Asks for the project's statistics; nothing without a project.
  void RequestProjectStats();
  // Asks for one user's statistics, focus quotient and personal time over
  // the period.
  void RequestUserStats(int32_t userId, double localOffset);
  // Forgets the outstanding request: its later replies are ignored.
  void Forget() { RequestId = 0; Pending = 0; }

  // The seconds a user spent active / open in a project.
  int32_t ActiveSeconds(int32_t userId, int32_t projectId) const;
  int32_t OpenSeconds(int32_t userId, int32_t projectId) const;
  // Research seconds summed over the per-user list in use.
  int64_t TotalResearchSeconds() const;
  void ClearLists();

  // The per-user list in use: project users with a project, else users.
  std::vector<TUserStats*> PerUserStats() const;
  static std::string Key(int32_t id) { return std::to_string(id); }

  void HookEvent(int32_t code, intptr_t data, const std::string& text);

  TStatsList<TUserStats> UserStatsList;
  TStatsList<TUserProjectStats> ProjectUserStatsList;
  TStatsList<TFocusQuotient> FocusQuotientList;
  TStatsList<TUserPersonalTime> PersonalTimeList;
  TStatsList<TUserProjectStatsBlob> UserProjectTimeList;

  uint32_t RequestId = 0;
  uint8_t Pending = 0;
  double PeriodStart = 0, PeriodEnd = 0;
  // The logged-on user and the client's open project, for the live times.
  std::function<int32_t()> LoggedOnUser, CurrentProject;
  // The logged-on user's (active, open) days in the open project.
  std::function<void(double& active, double& open)> LiveTimes;
  std::function<void()> OnComplete;
  std::function<void(const TDoErrorRec&)> OnError;

 private:
  THooks* Hub() const;
  // (active, open) seconds: the live clock for the logged-on user in the
  // open project, else the first stored record of the user and project.
  std::pair<int32_t, int32_t> Times(int32_t userId, int32_t projectId) const;
  void Unsubscribe();
  void CheckComplete();
  void ProjectRecord(const std::string& text);
  template <class T>
  void StoreRecord(TStatsList<T>& list, int channel, const std::string& text);

  IBrowserClient& fClient;
  std::function<THooks*()> fHub;
  bool fProject = false;
  bool fSubscribed = false;
  std::map<int32_t, bool> fInsideUpdate;
};
