// The author lock on deleting and restoring items, over loopback: the
// project server in this process, two users logged on through the real
// client API. "ann" makes two projects (so she is their author), one
// author-locked and one not; "admin" is an administrator but not their
// author. Items are stored straight into the projects with their creator;
// the delete-pending requests of the three kinds (bookmarks, snippets,
// resources) go over the wire, and the rows are read back from the server.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ServerTestUtil.h"
#include "core/ErrorRec.h"
#include "core/FileHeader.h"
#include "core/Streams.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/Permissions.h"
#include "server/PackedIds.h"
#include "server/ProjectProperties.h"
#include "server/ServerErrors.h"
#include "testsupport/LiveClient.h"

using namespace servertest;
using testsupport::TLiveClient;

// A namespace of its own: the test files are compiled several to a unit.
namespace authorlockdelete {

// What a row says of its item.
enum class TState { Listed, Marked, Gone };

TState RowState(bool found, bool marked) { return !found ? TState::Gone : marked ? TState::Marked : TState::Listed; }
const char* StateName(TState s) { return s == TState::Listed ? "listed" : s == TState::Marked ? "marked" : "gone"; }

class AuthorLockDelete;

// One kind of item: how the test stores one, reads its state back and how
// a client asks to delete or restore some.
struct TKind {
  const char* Name;  // as the refusal names the kind
  uint16_t RefusalCode;
  std::function<int32_t(AuthorLockDelete&, int32_t project, int32_t creator, bool marked)> Make;
  std::function<TState(AuthorLockDelete&, int32_t project, int32_t id)> Read;
  std::function<void(TBrowserClient&, int32_t project, const std::string& ids, uint8_t mode)> Send;
};

class AuthorLockDelete : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    Address = "127.0.0.1:" + std::to_string(testsupport::ListenOnFreeLoopbackPort());
    StartServer();
    Admin = std::make_unique<TLiveClient>();
    ASSERT_TRUE(Admin->ConnectAndCreateAdministrator(Address, "admin", "secret"));
    ASSERT_TRUE(Admin->NewAccount("ann", "annpw"));
    Ann = std::make_unique<TLiveClient>();
    ASSERT_TRUE(Ann->ConnectAndLogon(Address, "ann", "annpw"));
    // Ann may make projects in the "Work" folder: she is the author of those she makes.
    ASSERT_TRUE(Admin->Grant(Ann->UserId, testsupport::kWorkFolder, pcProjectAccess, prView | prAdd));
    Locked = Ann->NewProject("Laser survey", testsupport::kWorkFolder, pfAuthorLock);
    Open = Ann->NewProject("Optics notes");
    ASSERT_GT(Locked, 0);
    ASSERT_GT(Open, 0);
    OnServer([&] {
      for (int32_t id : {Locked, Open}) {
        THeldProject project(*Server, id);
        ASSERT_TRUE(project);
        EXPECT_EQ(ProjectAuthor(*project), Ann->UserId);
        EXPECT_EQ(project->Flags & pfAuthorLock, id == Locked ? pfAuthorLock : 0);
      }
    });
  }
  void TearDown() override {
    Ann.reset();
    Admin.reset();
    ServerTest::TearDown();
  }

 public:
  // For the kinds' functions (the fixture's server thread).
  void Run(const std::function<void()>& work) { OnServer(work); }
  TBrowserServer& Srv() { return *Server; }

  std::string Address;
  std::unique_ptr<TLiveClient> Admin, Ann;
  int32_t Locked = 0, Open = 0;
  int Made = 0;  // numbers the items' texts
};

const TKind kBookmarks{
    "bookmark", srverr::kBookmarksDeleteAuthorLocked,
    [](AuthorLockDelete& t, int32_t project, int32_t creator, bool marked) {
      TEnumBookmark b;
      b.Url = fmt::format("http://127.0.0.1/page{}", ++t.Made);
      b.Description = "page";
      b.CategoryId = 1;
      b.Status = marked ? kBookmarked | kBookmarkMarked : kBookmarked;
      b.CreatorId = b.BookmarkedBy = creator;
      t.Run([&] {
        bool appended = false;
        ASSERT_TRUE(t.Srv().StoreBookmark(nullptr, project, appended, false, b));
      });
      return b.Id;
    },
    [](AuthorLockDelete& t, int32_t project, int32_t id) {
      TEnumBookmark b;
      bool found = false;
      t.Run([&] { found = t.Srv().GetBookmark(project, id, b); });
      // Removed for good, the row stays as a visited page only.
      return RowState(found && (b.Status & kBookmarked) != 0, (b.Status & kBookmarkMarked) != 0);
    },
    [](TBrowserClient& api, int32_t project, const std::string& ids, uint8_t mode) {
      api.BookmarkDeletePend(project, ids, mode);
    }};

const TKind kSnippets{
    "snippet", srverr::kSnippetsDeleteAuthorLocked,
    [](AuthorLockDelete& t, int32_t project, int32_t creator, bool marked) {
      TEnumSnippet s;
      s.Content = fmt::format("quotation {}", ++t.Made);
      s.Caption = "quote";
      s.CategoryId = 1;
      s.CreatorId = creator;
      t.Run([&] {
        TEnumSnippets list;
        list.AddNew()->Assign(s);
        ASSERT_EQ(t.Srv().AddSnippetBlock(project, creator, false, true, list), 1);
        s.Id = list.GetItem(0)->Id;
        if (!marked) return;
        ASSERT_TRUE(t.Srv().FindSnippet(project, s.Id, s));
        s.Flags |= sfDeletedPending;
        ASSERT_TRUE(t.Srv().SaveSnippet(nullptr, project, false, s));
      });
      return s.Id;
    },
    [](AuthorLockDelete& t, int32_t project, int32_t id) {
      TEnumSnippet s;
      bool found = false;
      t.Run([&] { found = t.Srv().FindSnippet(project, id, s); });
      return RowState(found, (s.Flags & sfDeletedPending) != 0);
    },
    [](TBrowserClient& api, int32_t project, const std::string& ids, uint8_t mode) {
      api.SnippetDelete(project, ids, mode);
    }};

const TKind kResources{
    "resource", srverr::kResourcesDeleteAuthorLocked,
    [](AuthorLockDelete& t, int32_t project, int32_t creator, bool marked) {
      TEnumResource r;
      r.Description = fmt::format("scan {}", ++t.Made);
      r.CategoryId = 1;
      r.CreatorId = creator;
      t.Run([&] {
        THeldProject held(t.Srv(), project);
        ASSERT_TRUE(held);
        TMemoryStream file;
        WriteFileHeader(file, kFileTypeResource, 120, 0);
        WriteBuffer(file, r.Description.data(), r.Description.size());
        ASSERT_TRUE(t.Srv().StoreResourceFile(*held, creator, file, 0, {}, r)) << LastErr().Text;
        t.Srv().SaveProject(*held, false);
        if (!marked) return;
        r.Flags |= rfMarked;
        ASSERT_TRUE(t.Srv().SaveResource(nullptr, project, false, r));
      });
      return r.Id;
    },
    [](AuthorLockDelete& t, int32_t project, int32_t id) {
      TEnumResource r;
      bool found = false;
      t.Run([&] { found = t.Srv().FindResource(project, id, r); });
      return RowState(found, (r.Flags & rfMarked) != 0);
    },
    [](TBrowserClient& api, int32_t project, const std::string& ids, uint8_t mode) {
      api.ResourceDeletePend(project, ids, mode);
    }};

enum TWho { kAdmin, kAnn };

struct TItem {
  TWho Creator;
  TState Before, After;
};

struct TCase {
  const char* Name;
  bool InLocked;  // the author-locked project, else the other one
  TWho Caller;
  uint8_t Mode;  // 0 restore, 1 mark deleted, 2 delete for good (as the window sends for administrators)
  std::vector<TItem> Items;
  int Refused;  // items the refusal counts; 0: no refusal
};

TEST_F(AuthorLockDelete, OnlyTheCreatorAndTheProjectsAuthorDeleteOrRestoreAnItemOfALockedProject) {
  const TCase cases[] = {
      {"own item in the locked project", true, kAdmin, 2, {{kAdmin, TState::Listed, TState::Gone}}, 0},
      {"another creator's item, administrator not the author", true, kAdmin, 2,
       {{kAnn, TState::Listed, TState::Listed}}, 1},
      {"own and another's in one request: the own one goes", true, kAdmin, 2,
       {{kAdmin, TState::Listed, TState::Gone}, {kAnn, TState::Listed, TState::Listed}}, 1},
      {"another creator's item, marked for deletion", true, kAdmin, 1, {{kAnn, TState::Listed, TState::Listed}}, 1},
      {"restoring another's item", true, kAdmin, 0, {{kAnn, TState::Marked, TState::Marked}}, 1},
      {"the project's author, another creator's item", true, kAnn, 1, {{kAdmin, TState::Listed, TState::Marked}}, 0},
      {"the project's author restores another's item", true, kAnn, 0, {{kAdmin, TState::Marked, TState::Listed}}, 0},
      {"project not locked: another creator's item", false, kAdmin, 2, {{kAnn, TState::Listed, TState::Gone}}, 0},
  };
  for (const TKind* kind : {&kBookmarks, &kSnippets, &kResources}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(fmt::format("{}: {}", kind->Name, c.Name));
      const int32_t project = c.InLocked ? Locked : Open;
      std::vector<int32_t> ids;
      for (const TItem& item : c.Items) {
        const int32_t creator = item.Creator == kAdmin ? Admin->UserId : Ann->UserId;
        ids.push_back(kind->Make(*this, project, creator, item.Before == TState::Marked));
        ASSERT_GT(ids.back(), 0);
      }
      TLiveClient& caller = c.Caller == kAdmin ? *Admin : *Ann;
      const size_t before = caller.Api.Messages.size();
      kind->Send(caller.Api, project, PackIds(ids), c.Mode);
      ASSERT_TRUE(caller.Sync());

      for (size_t i = 0; i < ids.size(); ++i) {
        const TState now = kind->Read(*this, project, ids[i]);
        EXPECT_EQ(now, c.Items[i].After) << "item " << i << " is " << StateName(now) << ", expected "
                                         << StateName(c.Items[i].After);
      }
      std::vector<TDoErrorRec> errors;
      for (size_t i = before; i < caller.Api.Messages.size(); ++i) {
        const testsupport::TLiveMsg& m = caller.Api.Messages[i];
        if ((m.Code & 0xFF) != chError) continue;
        TDoErrorRec rec;
        EXPECT_TRUE(StrToErrorRec(m.Text, rec));
        errors.push_back(rec);
      }
      if (c.Refused == 0) {
        EXPECT_TRUE(errors.empty()) << errors.front().Code << " " << errors.front().Text;
        continue;
      }
      EXPECT_EQ(errors.size(), 1u);
      if (errors.empty()) continue;
      EXPECT_EQ(errors[0].Code, kind->RefusalCode);
      EXPECT_EQ(errors[0].Text, fmt::format("{} {}(s) could not be {} due to author lock", c.Refused, kind->Name,
                                            c.Mode == 0 ? "restored" : "deleted"));
    }
  }
}

}  // namespace authorlockdelete
