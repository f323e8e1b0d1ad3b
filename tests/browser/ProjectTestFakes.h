// Fakes shared by the tests of the project switch, the activity watcher and
// the access-time guard: window timers on a test clock, the client API with
// the calls these classes make recorded (every request still goes through
// the real client, detached, so registries and replicas behave as they do
// in the program), and an error handler that keeps what was reported.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/records/PermUserGroups.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"

namespace projtest {

// Window timers (id, interval, setting a running id restarts it) on a clock
// the test advances; due timers fire in order of their due time.
class TTestTimers {
 public:
  std::function<void(int id)> OnTimer;
  int64_t Now = 0;

  void Set(int id, int intervalMs) { fTimers[id] = {intervalMs, Now + intervalMs}; }
  void Kill(int id) { fTimers.erase(id); }
  bool Running(int id) const { return fTimers.count(id) != 0; }
  // The interval of a running timer; -1 when it does not run.
  int Interval(int id) const {
    auto it = fTimers.find(id);
    return it == fTimers.end() ? -1 : it->second.Interval;
  }
  // Runs the clock on by `ms`, firing what falls due on the way.
  void Advance(int64_t ms) {
    const int64_t end = Now + ms;
    for (;;) {
      auto next = std::min_element(fTimers.begin(), fTimers.end(),
                                   [](const auto& a, const auto& b) { return a.second.Due < b.second.Due; });
      if (next == fTimers.end() || next->second.Due > end) break;
      const int id = next->first;
      Now = next->second.Due;
      next->second.Due += std::max(1, next->second.Interval);
      if (OnTimer) OnTimer(id);
    }
    Now = end;
  }

 private:
  struct TTimer {
    int Interval;
    int64_t Due;
  };
  std::map<int, TTimer> fTimers;
};

struct TApiCall {
  std::string Op;
  int64_t A = 0, B = 0, C = 0;
  double X = 0, Y = 0;
  std::string Text;
};

class TRecordingBrowserClient : public TBrowserClient {
 public:
  TRecordingBrowserClient() { ServerInfo.Build = kClientBuild; }

  void OpenProject(int32_t projectId, uint16_t flags) override {
    Calls.push_back({"OpenProject", projectId, flags});
    TBrowserClient::OpenProject(projectId, flags);
  }
  void UserGetAccessTimes(int32_t userId, int32_t projectId, uint32_t data, uint8_t async) override {
    Calls.push_back({"UserGetAccessTimes", userId, projectId, data, static_cast<double>(async)});
    TBrowserClient::UserGetAccessTimes(userId, projectId, data, async);
  }
  void ConnectionSetFlags(uint32_t session, int32_t flags) override {
    Calls.push_back({"ConnectionSetFlags", session, flags});
    TBrowserClient::ConnectionSetFlags(session, flags);
  }
  void UserActiveTimeUpdate(int32_t userId, int32_t projectId, double active, double paused) override {
    Calls.push_back({"UserActiveTimeUpdate", userId, projectId, 0, active, paused});
    TBrowserClient::UserActiveTimeUpdate(userId, projectId, active, paused);
  }
  void UserProjectSave(int32_t projectId, const std::string& blob) override {
    Calls.push_back({"UserProjectSave", projectId, 0, 0, 0, 0, blob});
    TBrowserClient::UserProjectSave(projectId, blob);
  }
  void UserGUI(int32_t projectId, const std::string& config) override {
    Calls.push_back({"UserGUI", projectId, 0, 0, 0, 0, config});
    TBrowserClient::UserGUI(projectId, config);
  }

  int Count(const std::string& op) const {
    return static_cast<int>(std::count_if(Calls.begin(), Calls.end(), [&](const TApiCall& c) { return c.Op == op; }));
  }
  const TApiCall* Last(const std::string& op) const {
    for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
      if (it->Op == op) return &*it;
    return nullptr;
  }
  std::vector<std::string> Ops() const {
    std::vector<std::string> out;
    for (const TApiCall& c : Calls) out.push_back(c.Op);
    return out;
  }

  std::vector<TApiCall> Calls;
};

// Keeps what is reported through the global error handler while it lives.
class TReportedErrors {
 public:
  TReportedErrors() {
    SetGlobalErrorHandler([this](const TDoErrorRec& rec) { Errors.push_back(rec); });
  }
  ~TReportedErrors() { SetGlobalErrorHandler(nullptr); }
  std::vector<TDoErrorRec> Errors;
};

// Makes the user a member of Administration in the client's memberships.
inline void MakeAdministrationMember(TBrowserClient& client, int32_t userId) {
  TPermUserGroupRec rec;
  rec.UserId = userId;
  rec.AddGroup(kAdministrationGroup);
  client.Memberships.Merge(rec);
}

}  // namespace projtest
