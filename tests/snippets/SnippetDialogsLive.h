// A project server in the test process for the snippet dialogs: the
// administrator and "ann", and projects:
//   Lasers  - ann: snippets view, add, modify; categories "Optics", "Claims"
//   Archive - ann: snippets view, modify (no add)
//   Shut    - ann: snippets view only
//   the administrator's own first project (in his home folder) - ann: all
//             snippet rights, still never offered to her
// Each test logs a client on as the main window has it, Lasers open.
#pragma once

#include <gtest/gtest.h>

#include "core/Streams.h"
#include "core/records/ProjectCategories.h"
#include "rpc/ReplicasProject.h"
#include "workspace/BookmarkLiveFixture.h"

namespace snippetlive {

using bookmarklive::TErrorCatcher;
using testsupport::Pump;
using testsupport::TLiveClient;

struct TSnippetServer {
  TBrowserServer* Server = nullptr;
  int Port = 0;
  int32_t AdminId = 0, AnnId = 0;
  int32_t Lasers = 0, Archive = 0, Shut = 0, AdminHomeProject = 0;
  int32_t Optics = 0, Claims = 0;  // category ids in Lasers

  std::string Address() const { return "127.0.0.1:" + std::to_string(Port); }
  bool Ready() const { return Claims > 0; }
};

inline TSnippetServer SetUpSnippetServer(const std::string& name) {
  TSnippetServer s;
  TLiveClient admin;
  if (!bookmarklive::StartServerWithAdministrator(name, s.Server, s.Port, admin)) return s;
  s.AdminId = admin.UserId;
  const TEnumUser adminUser = bookmarklive::LoggedOnUser(admin);
  s.AdminHomeProject = (adminUser.PersonalFolderId ? adminUser.PersonalFolderId : adminUser.HomeFolderId + 3) + 4;
  s.Lasers = admin.NewProject("Lasers");
  s.Archive = admin.NewProject("Archive");
  s.Shut = admin.NewProject("Shut");
  if (!admin.NewAccount("ann", "annpw")) return s;
  {
    TLiveClient ann;
    if (!ann.ConnectAndLogon(s.Address(), "ann", "annpw")) return s;
    s.AnnId = ann.UserId;
  }
  for (int32_t project : {s.Lasers, s.Archive, s.Shut, s.AdminHomeProject})
    admin.Grant(s.AnnId, project, pcProjectAccess, prView);
  admin.Grant(s.AnnId, s.Lasers, pcSnippets, prView | prAdd | prModify);
  admin.Grant(s.AnnId, s.Archive, pcSnippets, prView | prModify);
  admin.Grant(s.AnnId, s.Shut, pcSnippets, prView);
  admin.Grant(s.AnnId, s.AdminHomeProject, pcSnippets, prAll);
  admin.Grant(s.AnnId, s.Lasers, pcBookmarks, prView | prAdd | prModify);
  admin.Grant(s.AnnId, s.Archive, pcBookmarks, prView | prAdd | prModify);

  TProjectCategories categories;
  int32_t optics = 0, claims = 0;
  categories.FindOrAdd("Optics", optics);
  categories.FindOrAdd("Claims", claims);
  TMemoryStream stream;
  categories.SaveToStream(stream);
  admin.Api.ProjectCategoriesUpdate(s.Lasers, stream.TakeData());
  if (!admin.Sync() || !admin.Errors().empty()) return s;
  s.Optics = optics;
  s.Claims = claims;
  return s;
}

// Logged on as the main window has it, `project` open, the folder tree
// holding every project the server set up.
inline bool LogOnForSnippets(TLiveClient& client, const TSnippetServer& s, const std::string& user,
                             const std::string& password, int32_t project) {
  return bookmarklive::LogOnClientAsWindow(client, s.Address(), user, password, project, [&] {
    return client.Api.Folders.FindById(s.Lasers) && client.Api.Folders.FindById(s.Shut) &&
           client.Api.Permissions.HasRight(client.Api.GetUserId(), s.Lasers, pcSnippets, prView);
  });
}

// The dialogs' fixture: one server for the suite, ann logged on with Lasers
// open and her user record kept as the window keeps it.
class TSnippetDialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { S = SetUpSnippetServer("snippet-dialogs"); }
  static void TearDownTestSuite() {
    delete S.Server;
    S.Server = nullptr;
  }
  void SetUp() override {
    if (!S.Ready()) GTEST_SKIP() << "no in-process server";
    ASSERT_TRUE(LogOnForSnippets(A, S, "ann", "annpw", S.Lasers));
    A.Api.User = bookmarklive::LoggedOnUser(A);
    // Lasers' categories are held, as the window holds its open project's.
    TProjectCategories2* categories = nullptr;
    A.Api.Categories.Acquire(S.Lasers, categories);
    ASSERT_TRUE(Pump([&] { return categories->FindByName("Claims") != nullptr; }));
    A.Api.Categories.Release(categories);
  }
  void TearDown() override {
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
    A.Disconnect();
    SetMainHub(nullptr);
  }

  static inline TSnippetServer S;
  TLiveClient A;
};

}  // namespace snippetlive
