// Helpers of the task, bookmark-flag, statistics and billing tests: a
// project with users in it, visits opened without the opening checks,
// bookmark rows written straight into the project, and a fixed clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "StreamTestUtil.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "core/records/UserProjectBlob.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

namespace servertest {

class TasksStatsTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    AdminId = NewUser("root", "pw", true);
    OlgaId = NewUser("olga");
    PeteId = NewUser("pete");
    Olga = NewSession(&OlgaLog);
    SetSessionUser(Olga, OlgaId);
    Pete = NewSession(&PeteLog);
    SetSessionUser(Pete, PeteId);
    Admin = NewSession(&AdminLog);
    SetSessionUser(Admin, AdminId);
    P = NewProject("Gearbox");
  }
  // A shared project under the top; Olga gets `rights` in every category.
  int32_t NewProject(const std::string& name, uint8_t rights = 15, int32_t parent = 1, uint8_t flags = 0) {
    int32_t id = 0;
    OnServer([&] {
      id = Server->CreateFolder(parent, 0, flags, name, fkProject);
      ASSERT_NE(id, 0) << LastErr().Text;
      std::vector<TPermissionRec> entries;
      for (uint8_t category = 0; category < pcCategoryCount; ++category)
        entries.push_back({OlgaId, id, category, rights});
      Server->StorePermissions(entries);
    });
    return id;
  }
  // A visit of the project on the session, as OpenProject leaves it.
  void StartVisit(TRecordedSession* session, int32_t projectId) {
    OnServer([&] {
      ASSERT_TRUE(Server->GetProject(projectId, session->Project));
      session->UserSession = Server->OpenUserSession(session->User->Id, projectId);
      ASSERT_NE(session->UserSession, nullptr);
    });
  }
  void SetUtc(double utc) {
    OnServer([&, utc] { Server->Clock.UtcNow = [utc] { return utc; }; });
  }
  // A bookmark row of the project (status 1: bookmarked, 0: link summary); its id.
  int32_t AddLink(int32_t projectId, const std::string& url, uint8_t status, double modified = 45000) {
    TEnumBookmark b;
    b.Url = url;
    b.Description = url;
    b.Status = status;
    b.LastModified = modified;
    OnServer([&] {
      bool appended = false;
      ASSERT_TRUE(Server->StoreBookmark(nullptr, projectId, appended, false, b)) << LastErr().Text;
    });
    return b.Id;
  }
  bool GetLink(int32_t projectId, int32_t id, TEnumBookmark& b) {
    bool found = false;
    OnServer([&] { found = Server->GetBookmark(projectId, id, b); });
    return found;
  }
  // A recorder of the broadcasts, standing in for every stream of the server.
  TRecordingSession* Listen() {
    TRecordingSession* r = nullptr;
    OnServer([&] { r = AddRecorder(0x7F000001); });
    return r;
  }
  std::vector<TNotice> Notices(int32_t key, int32_t code = -1) { return NoticesOf(*Log, key, code); }
  // The error codes a session heard on the error channel.
  static std::vector<int32_t> Errors(const TMessageLog& log) {
    std::vector<int32_t> out;
    for (const TMessage& m : log.WithCode(chError)) out.push_back(m.Value);
    return out;
  }
  void SaveState(int32_t userId, int32_t projectId, const TUserProjectBlob& state) {
    OnServer([&] { ASSERT_TRUE(Server->SaveUserProjectBlob(userId, projectId, RecordText(state))); });
  }
  TUserProjectBlob LoadState(int32_t userId, int32_t projectId) {
    TUserProjectBlob state;
    OnServer([&] {
      std::string text;
      ASSERT_TRUE(Server->LoadUserProjectBlob(userId, projectId, text));
      ASSERT_TRUE(LoadRecordText(text, state));
    });
    return state;
  }

  int32_t AdminId = 0, OlgaId = 0, PeteId = 0, P = 0;
  TRecordedSession *Olga = nullptr, *Pete = nullptr, *Admin = nullptr;
  std::shared_ptr<TMessageLog> OlgaLog, PeteLog, AdminLog;
};

}  // namespace servertest
