// The snippet manager's requests at a project server in the test process:
// what A's manager sends, B's replica of the project reads.
#include <gtest/gtest.h>

#include "core/OCmdLine.h"
#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"
#include "rpc/ReplicasCached.h"
#include "server/RecordBlobs.h"
#include "snippets/SnippetFields.h"
#include "snippets/SnippetManager.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"

namespace {

class SnippetManagerLive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = testsupport::NewTempFolder("snippets-live");
    ASSERT_TRUE(!folder.empty() && testsupport::UseDataFolder(folder));
    fPort = testsupport::ListenOnFreeLoopbackPort();
    fServer = new TBrowserServer;
    ASSERT_TRUE(testsupport::StartServer(*fServer)) << LastErr().Text;
  }
  static void TearDownTestSuite() {
    delete fServer;
    fServer = nullptr;
    CmdLine().UseProcessArguments();
  }
  static std::string Address() { return "127.0.0.1:" + std::to_string(fPort); }

  // A project with keywords made by the client; its id, 0 when refused.
  static int32_t NewProject(testsupport::TLiveClient& client, const std::string& name, const std::string& keywords) {
    TEnumProject project;
    project.ParentId = testsupport::kWorkFolder;
    project.Name = name;
    project.Kind = fkProject;
    project.Keywords = keywords;
    const size_t before = client.Api.Messages.size();
    client.Api.ProjectCreate(RecordText(project), {}, {}, {}, {}, 0, 0, {});
    int32_t id = 0;
    testsupport::Pump([&] {
      for (size_t i = before; i < client.Api.Messages.size(); ++i)
        if (client.Api.Messages[i].Code == testsupport::kProjectCreated) id = client.Api.Messages[i].Value;
      return id != 0 || client.Closed;
    });
    return id;
  }

  static inline TBrowserServer* fServer = nullptr;
  static inline int fPort = 0;
};

TEST_F(SnippetManagerLive, AnAddedSnippetReachesAnotherUserWithItsNewCategoryAndRating) {
  testsupport::TLiveClient a, b;
  ASSERT_TRUE(a.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
  const int32_t project = NewProject(a, "Lasers", "laser, optics");
  ASSERT_GT(project, 0);
  ASSERT_TRUE(a.NewAccount("bob", "bobpw"));
  ASSERT_TRUE(b.ConnectAndLogon(Address(), "bob", "bobpw"));
  ASSERT_TRUE(a.Grant(b.UserId, project, pcSnippets, prAll));
  a.Api.User.Id = a.UserId;
  SetMainHub(&a.Hub());
  // A's client learns that A is the administrator as the window's does.
  a.Api.Memberships.SetActive(true);
  a.Api.Permissions.SetActive(true);
  ASSERT_TRUE(testsupport::Pump([&] { return a.Api.IsAdministrator(); }));
  a.Api.OpenProject(project, 0x02);
  ASSERT_TRUE(a.Sync());

  TEnumProject* record = nullptr;
  a.Api.Projects.Acquire(project, record);
  ASSERT_TRUE(testsupport::Pump([&] { return record->Name == "Lasers"; }));
  TEnumSnippets2 mine(a.Api.ReplicaContext());
  mine.HookId = hidSnippets;
  mine.SetProject(project, {});
  TEnumSnippets2 theirs(b.Api.ReplicaContext());
  theirs.SetProject(project, {});
  ASSERT_TRUE(testsupport::Pump([&] { return mine.IsComplete() && theirs.IsComplete(); }));

  {
    TSnippetManager manager(testsupport::NewTempFolder("snippet-pages"), &a.Api, {});
    manager.SetData(&mine, nullptr);
    ASSERT_EQ(record, manager.Project());
    manager.AddSnippet(project, -1, "Optics", "Beam", "http://127.0.0.1/beam.htm",
                       "<P>A laser beam through the optics bench: laser light.</P>", "Description: beams", kSnippetWhite,
                       12);
    ASSERT_TRUE(a.Sync());
    ASSERT_TRUE(testsupport::Pump([&] { return theirs.Count() == 1 && mine.Count() == 1; }));
    const TEnumSnippet& seen = *theirs.GetItem(0);
    EXPECT_EQ("Beam", seen.Caption);
    EXPECT_EQ("Description: beams", seen.NoteText);
    EXPECT_EQ(12, SnippetShare(seen));
    EXPECT_EQ(a.UserId, seen.CreatorId);
    EXPECT_GT(seen.CategoryId, 1);  // "Optics", made for it
    EXPECT_NE(std::string::npos, seen.AutoKeywords.find("laser"));
    EXPECT_GT(seen.Measures[0], 0);

    // A is the administrator: the snippet goes for good, not marked deleted.
    manager.DeleteSnippet(seen.Id);
    ASSERT_TRUE(a.Sync());
    ASSERT_TRUE(testsupport::Pump([&] { return theirs.Count() == 0 || (theirs.GetItem(0)->Flags & sfDeletedPending); }));
    EXPECT_EQ(0, theirs.Count());
    EXPECT_TRUE(a.Errors().empty());
  }
  theirs.SetProject(0, {});
  mine.SetProject(0, {});
  a.Api.Projects.Release(record);
  SetMainHub(nullptr);
}

}  // namespace
