// The live counters of the research-status graph: pages, bookmarked pages,
// research seconds and AutoRank of the current session and of the open
// project. The project's counters start from the server's project record
// and grow with every navigation entry added to the open project's list; a
// burst of entries causes one hkResearchStats announcement, posted to the
// GUI thread's loop. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/ErrorRec.h"

class IBrowserClient;
class THooks;
struct TEnumUrl;

struct TUserPerfStatsInfo {
  int32_t AutoRankSum = 0;
  int32_t Pages = 0;
  int32_t BookmarkedPages = 0;
  int32_t ResearchSeconds = 0;
  void Clear() { *this = {}; }
  // The mean AutoRank of the pages, 0 without pages.
  int32_t AverageAutoRank() const;
  void Count(const TEnumUrl& entry);
};

class TUserPerfStats {
 public:
  TUserPerfStats(IBrowserClient& client, std::function<THooks*()> hub);
  ~TUserPerfStats();
  TUserPerfStats(const TUserPerfStats&) = delete;
  TUserPerfStats& operator=(const TUserPerfStats&) = delete;

  // Forgets the outstanding request: its later replies are ignored.
  void Forget() { RequestId = 0; }

  void ProjectChanged(int32_t code, intptr_t data, const std::string& text);
  void ProjectStatsReply(int32_t code, intptr_t data, const std::string& text);
  void NavigationEntry(void* sender, int32_t code, intptr_t data, const std::string& text);

  TUserPerfStatsInfo SessionInfo, ProjectInfo;
  uint32_t RequestId = 0;
  int32_t ProjectId = 0;
  bool Notified = false;

  // Whether a sender is the navigation list of the open project, and
  // whether that list has finished its first download. Entries it loads
  // before are in the project's record already; only later ones count.
  std::function<bool(const void* sender)> IsNavigationList;
  std::function<bool()> NavigationListLoaded;
  // The session number and user of the client's own connection.
  std::function<uint16_t()> OwnSessionNo;
  std::function<int32_t()> LoggedOnUser;
  std::function<void(const TDoErrorRec&)> OnError;

 private:
  THooks* Hub() const;
  void Announce();

  IBrowserClient& fClient;
  std::function<THooks*()> fHub;
  bool fListLoaded = false;
  // Lives as long as this object: queued notices of a freed object do nothing.
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
};
