// The fixture of the project-property and category tests: one project
// "Field Study" whose owner holds Project Properties [modify], a second
// user without it, a session for each, a recorder that hears every
// broadcast, and a fixed clock.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "SessionTestUtil.h"
#include "core/HookIds.h"
#include "core/records/EnumFolders.h"
#include "core/records/ProjectRecords.h"
#include "server/AsyncStreamSteps.h"
#include "server/CanonicalDump.h"
#include "server/ProjectProperties.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

namespace servertest {

using TCodes = std::vector<std::pair<int32_t, int32_t>>;

class ProjectPropsTest : public SessionTest {
 protected:
  static constexpr double kNow = 46000.25;

  void SetUp() override {
    SessionTest::SetUp();
    SetNow(kNow);
    OwnerId = NewUser("owner");
    OtherId = NewUser("other");
    OnServer([&] { ProjectId = Server->CreateFolder(1, OwnerId, 0, "Field Study", fkProject); });
    ASSERT_NE(ProjectId, 0);
    GrantProperties(OwnerId);
    Owner = NewSession(&OwnerLog);
    SetSessionUser(Owner, OwnerId);
    Other = NewSession(&OtherLog);
    SetSessionUser(Other, OtherId);
    OnServer([&] { AddRecorder(9000); });
    ClearHeard();
  }

  void SetNow(double now) {
    OnServer([&] { Server->Clock.UtcNow = [now] { return now; }; });
  }
  void GrantProperties(int32_t userId) {
    OnServer([&] { Server->StorePermissions({{userId, ProjectId, pcProjectProperties, prModify}}); });
  }
  // The project as its table row holds it (the cache is emptied first).
  void StoredProject(int32_t id, TEnumProject& out) {
    OnServer([&] {
      Server->PurgeProjects(0);
      THeldProject project(*Server, id);
      ASSERT_TRUE(project) << id;
      out.Assign(*project);
    });
  }
  // Key and code of every broadcast since the last ClearHeard, in order.
  TCodes Heard(int32_t onlyKey = -1) {
    std::lock_guard<std::mutex> guard(Log->Lock);
    TCodes out;
    for (const TNotice& n : Log->Notices)
      if (onlyKey < 0 || n.Key == onlyKey) out.emplace_back(n.Key, n.Code);
    return out;
  }
  std::vector<TNotice> Notices(int32_t key) { return NoticesOf(*Log, key); }
  void ClearHeard() {
    std::lock_guard<std::mutex> guard(Log->Lock);
    Log->Notices.clear();
    Log->Messages.clear();
  }
  std::string Dump() {
    std::string text;
    OnServer([&] { text = CanonicalDumpText(*Server); });
    return text;
  }

  int32_t OwnerId = 0, OtherId = 0, ProjectId = 0;
  TRecordedSession *Owner = nullptr, *Other = nullptr;
  std::shared_ptr<TMessageLog> OwnerLog, OtherLog;
};

}  // namespace servertest
